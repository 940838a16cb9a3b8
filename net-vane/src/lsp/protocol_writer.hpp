#pragma once

// The protocol records written as JSON text, straight into the message being built. Each writes
// what `to_json` and the library's `dump()` write together, members in the same (sorted) order;
// the big answers (document symbols, locations, diagnostics, whole-document edits) no longer
// pass through a tree of the library's values on their way out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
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

// A result written straight from the data it is made of, with no protocol records built first:
// for the answers whose records alone would take several times the document (the outline of a
// large netlist). `write` may be called more than once (an answer is measured, then sent) and
// must write the same text each time; it is called on the serving loop, during the request.
struct DirectResult {
    std::function<void(JsonWriter&)> write;
};
inline void write_json(JsonWriter& out, const DirectResult& value) { value.write(out); }

// A long list makes room for the rest once its first few elements have shown their size: twice
// the smallest of them for each element still to come. The smallest, because one element may
// hold a long list of its own (a subcircuit's children) that says nothing of its siblings: made
// from such an element, the guess for a long list could exceed any memory. Room a guess leaves
// short is grown as usual. Between elements a drained writer hands on what it holds.
inline constexpr std::size_t LIST_SIZE_SAMPLES = 4;

template <typename T, typename WriteElement>
void write_list(JsonWriter& out, const std::vector<T>& values, WriteElement write_element) {
    out.raw("[");
    std::size_t smallest = SIZE_MAX;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const std::size_t before = out.size();
        if (k != 0) {
            out.raw(",");
        }
        write_element(out, values[k]);
        smallest = std::min(smallest, out.size() - before + 1);
        if (k + 1 == LIST_SIZE_SAMPLES && values.size() > LIST_SIZE_SAMPLES) {
            const std::size_t rest = values.size() - LIST_SIZE_SAMPLES;
            out.reserve_more(smallest > JsonWriter::RESERVE_CEILING / (2 * rest) ? JsonWriter::RESERVE_CEILING
                                                                                 : smallest * rest * 2);
        }
        out.settle();
    }
    out.raw("]");
}

template <typename T>
void write_json(JsonWriter& out, const std::vector<T>& values) {
    write_list(out, values, [](JsonWriter& element_out, const T& value) { write_json(element_out, value); });
}

// What write_json writes for a DocumentSymbol, from its parts: for an answer written straight
// from data of its own, with no records made first. `write_children(out)` writes the list of
// children and is called only when `has_children`.
template <typename WriteChildren>
void write_document_symbol(JsonWriter& out, std::string_view name, SymbolKind kind, const Range& range,
                           const Range& selection_range, bool has_children, WriteChildren write_children) {
    out.raw("{");
    if (has_children) {
        out.raw("\"children\":");
        write_children(out);
        out.raw(",");
    }
    out.raw("\"kind\":");
    out.number(kind);
    out.raw(",\"name\":");
    out.string(name);
    out.raw(",\"range\":");
    write_json(out, range);
    out.raw(",\"selectionRange\":");
    write_json(out, selection_range);
    out.raw("}");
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
