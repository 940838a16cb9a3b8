#include "lsp/protocol_writer.hpp"

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace net_vane::lsp {
namespace {

// A member's value: booleans, numbers and protocol enumerations, and strings as such; records
// and lists through their own writers.
template <typename T>
void write_value(JsonWriter& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out.boolean(value);
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        out.number(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out.string(value);
    } else {
        write_json(out, value);
    }
}

// A member's name with the punctuation around it, put together at compile time: `{"name":` to
// open an object, `,"name":` to follow another member. Each member then costs one append, as
// it did when every record wrote its punctuation by hand.
template <std::size_t N>
struct MemberName {
    // Not explicit: made from the literal that names the member at the call.
    consteval MemberName(const char (&name)[N]) {
        opening[0] = '{';
        following[0] = ',';
        opening[1] = following[1] = '"';
        for (std::size_t k = 0; k + 1 < N; ++k) {
            opening[k + 2] = following[k + 2] = name[k];
        }
        opening[N + 1] = following[N + 1] = '"';
        opening[N + 2] = following[N + 2] = ':';
    }

    [[nodiscard]] constexpr std::string_view text(bool first) const noexcept {
        return {first ? opening : following, N + 3};
    }

    char opening[N + 3]{};
    char following[N + 3]{};
};

// One object, member by member in the order given, which must be the library's (sorted) order;
// the separators are its business. A record's optional member is written only when present, as
// its `to_json` writes it.
class ObjectWriter {
public:
    explicit ObjectWriter(JsonWriter& out) noexcept : out_(out) {}

    template <MemberName name, typename T>
    ObjectWriter& member(const T& value) {
        out_.raw(name.text(first_));
        first_ = false;
        write_value(out_, value);
        return *this;
    }

    template <MemberName name, typename T>
    ObjectWriter& present_member(const std::optional<T>& value) {
        return value ? member<name>(*value) : *this;
    }

    void end() { out_.raw(first_ ? "{}" : "}"); }

private:
    JsonWriter& out_;
    bool first_ = true;
};

}  // namespace

void write_json(JsonWriter& out, const Position& value) {
    ObjectWriter(out).member<"character">(value.character).member<"line">(value.line).end();
}

void write_json(JsonWriter& out, const Range& value) {
    ObjectWriter(out).member<"end">(value.end).member<"start">(value.start).end();
}

void write_json(JsonWriter& out, const Location& value) {
    ObjectWriter(out).member<"range">(value.range).member<"uri">(value.uri).end();
}

void write_json(JsonWriter& out, const Diagnostic& value) {
    ObjectWriter(out)
        .present_member<"code">(value.code)
        .member<"message">(value.message)
        .member<"range">(value.range)
        .member<"severity">(value.severity)
        .end();
}

void write_json(JsonWriter& out, const DocumentSymbol& value) {
    write_document_symbol(out, value.name, value.kind, value.range, value.selection_range, !value.children.empty(),
                          [&value](JsonWriter& children_out) { write_json(children_out, value.children); });
}

void write_json(JsonWriter& out, const MarkupContent& value) {
    ObjectWriter(out).member<"kind">(value.kind).member<"value">(value.value).end();
}

void write_json(JsonWriter& out, const Hover& value) {
    ObjectWriter(out).member<"contents">(value.contents).present_member<"range">(value.range).end();
}

void write_json(JsonWriter& out, const TextEdit& value) {
    ObjectWriter(out).member<"newText">(value.new_text).member<"range">(value.range).end();
}

void write_json(JsonWriter& out, const TextDocumentSyncOptions& value) {
    ObjectWriter(out).member<"change">(value.change).member<"openClose">(value.open_close).end();
}

void write_json(JsonWriter& out, const ServerCapabilities& value) {
    ObjectWriter(out)
        .member<"definitionProvider">(value.definition_provider)
        .member<"documentFormattingProvider">(value.document_formatting_provider)
        .member<"documentRangeFormattingProvider">(value.document_range_formatting_provider)
        .member<"documentSymbolProvider">(value.document_symbol_provider)
        .member<"hoverProvider">(value.hover_provider)
        .member<"referencesProvider">(value.references_provider)
        .member<"textDocumentSync">(value.text_document_sync)
        .end();
}

void write_json(JsonWriter& out, const ServerInfo& value) {
    ObjectWriter(out).member<"name">(value.name).present_member<"version">(value.version).end();
}

void write_json(JsonWriter& out, const InitializeResult& value) {
    ObjectWriter(out).member<"capabilities">(value.capabilities).member<"serverInfo">(value.server_info).end();
}

void write_json(JsonWriter& out, const PublishDiagnosticsParams& value) {
    ObjectWriter(out)
        .member<"diagnostics">(value.diagnostics)
        .member<"uri">(value.uri)
        .present_member<"version">(value.version)
        .end();
}

void write_json(JsonWriter& out, const LogMessageParams& value) {
    ObjectWriter(out).member<"message">(value.message).member<"type">(value.type).end();
}

}  // namespace net_vane::lsp
