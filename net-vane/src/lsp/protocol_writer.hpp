#pragma once

// The protocol records written as JSON text, straight into the message being built. Each writes
// what `to_json` and the library's `dump()` write together, members in the same (sorted) order;
// the big answers (document symbols, locations, diagnostics, whole-document edits) no longer
// pass through a tree of the library's values on their way out.

#include <cstddef>
#include <optional>
#include <vector>

#include "lsp/json_writer.hpp"
#include "lsp/protocol.hpp"

namespace net_vane::lsp {

void write_json(JsonWriter& out, const Position& value);
void write_json(JsonWriter& out, const Range& value);
void write_json(JsonWriter& out, const Location& value);
void write_json(JsonWriter& out, const Diagnostic& value);
void write_json(JsonWriter& out, const DocumentSymbol& value);
void write_json(JsonWriter& out, const MarkupContent& value);
void write_json(JsonWriter& out, const Hover& value);
void write_json(JsonWriter& out, const TextEdit& value);
void write_json(JsonWriter& out, const TextDocumentSyncOptions& value);
void write_json(JsonWriter& out, const ServerCapabilities& value);
void write_json(JsonWriter& out, const ServerInfo& value);
void write_json(JsonWriter& out, const InitializeResult& value);
void write_json(JsonWriter& out, const PublishDiagnosticsParams& value);
void write_json(JsonWriter& out, const LogMessageParams& value);

inline void write_json(JsonWriter& out, std::nullptr_t) { out.null(); }

// A long list makes room, after its first element, for twice what that element promises for
// the rest.
template <typename T>
void write_json(JsonWriter& out, const std::vector<T>& values) {
    out.raw("[");
    const std::size_t start = out.size();
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k != 0) {
            out.raw(",");
        }
        write_json(out, values[k]);
        if (k == 0 && values.size() > 1) {
            out.reserve_more((out.size() - start + 1) * (values.size() - 1) * 2);
        }
    }
    out.raw("]");
}

// An absent value is null, as an answer of "nothing found".
template <typename T>
void write_json(JsonWriter& out, const std::optional<T>& value) {
    if (value) {
        write_json(out, *value);
    } else {
        out.null();
    }
}

}  // namespace net_vane::lsp
