#pragma once

// Ctrl-C or a kill during `format --write` must not leave the half-written temporary file
// beside the file being rewritten. SIGTERM, SIGINT and SIGHUP get a handler that removes the
// registered temporary file, if there is one, and then ends the process by that signal, as it
// would have ended without the handler. The runtime's workers are made with these signals
// blocked, so that while the main thread holds them back around the temporary file's creation
// and its rename, no other thread of `format` can take them.

#include <csignal>

namespace net_vane {

// Installs the handler for each of SIGTERM, SIGINT and SIGHUP that the process did not inherit
// as ignored: under nohup, or as a background job, an ignored signal stays ignored. With no
// file registered the handler only ends the process. Call once, from the main thread.
void install_temporary_file_signal_handlers();

// Holds SIGTERM, SIGINT and SIGHUP back in the calling thread while it lives; one that comes
// meanwhile waits, and is handled when the thread's previous mask comes back. A thread started
// meanwhile keeps them blocked for good.
class TemporaryFileSignalsBlocked {
public:
    TemporaryFileSignalsBlocked() noexcept;
    TemporaryFileSignalsBlocked(const TemporaryFileSignalsBlocked&) = delete;
    TemporaryFileSignalsBlocked& operator=(const TemporaryFileSignalsBlocked&) = delete;
    ~TemporaryFileSignalsBlocked();

private:
    sigset_t previous_{};
};

// Names the temporary file that the handler removes, for as long as it lives; `path` must
// outlive it. One at a time. Create it in the same blocked stretch as the file, and end it in
// the same blocked stretch as the rename or removal of the file: a signal then finds either no
// file or a registered one, and never removes a name that the file no longer has.
class TemporaryFileRegistration {
public:
    explicit TemporaryFileRegistration(const char* path) noexcept;
    TemporaryFileRegistration(const TemporaryFileRegistration&) = delete;
    TemporaryFileRegistration& operator=(const TemporaryFileRegistration&) = delete;
    ~TemporaryFileRegistration();
};

}  // namespace net_vane
