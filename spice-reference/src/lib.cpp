// Reference documentation store; filled in with the embedded entries.
