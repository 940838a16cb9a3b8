#include "lsp/protocol_writer.hpp"

namespace net_vane::lsp {

void write_json(JsonWriter& out, const Position& value) {
    out.raw("{\"character\":");
    out.number(value.character);
    out.raw(",\"line\":");
    out.number(value.line);
    out.raw("}");
}

void write_json(JsonWriter& out, const Range& value) {
    out.raw("{\"end\":");
    write_json(out, value.end);
    out.raw(",\"start\":");
    write_json(out, value.start);
    out.raw("}");
}

void write_json(JsonWriter& out, const Location& value) {
    out.raw("{\"range\":");
    write_json(out, value.range);
    out.raw(",\"uri\":");
    out.string(value.uri);
    out.raw("}");
}

void write_json(JsonWriter& out, const Diagnostic& value) {
    out.raw("{");
    if (value.code) {
        out.raw("\"code\":");
        out.string(*value.code);
        out.raw(",");
    }
    out.raw("\"message\":");
    out.string(value.message);
    out.raw(",\"range\":");
    write_json(out, value.range);
    out.raw(",\"severity\":");
    out.number(value.severity);
    out.raw("}");
}

void write_json(JsonWriter& out, const DocumentSymbol& value) {
    out.raw("{");
    if (!value.children.empty()) {
        out.raw("\"children\":");
        write_json(out, value.children);
        out.raw(",");
    }
    out.raw("\"kind\":");
    out.number(value.kind);
    out.raw(",\"name\":");
    out.string(value.name);
    out.raw(",\"range\":");
    write_json(out, value.range);
    out.raw(",\"selectionRange\":");
    write_json(out, value.selection_range);
    out.raw("}");
}

void write_json(JsonWriter& out, const MarkupContent& value) {
    out.raw("{\"kind\":");
    out.string(value.kind);
    out.raw(",\"value\":");
    out.string(value.value);
    out.raw("}");
}

void write_json(JsonWriter& out, const Hover& value) {
    out.raw("{\"contents\":");
    write_json(out, value.contents);
    if (value.range) {
        out.raw(",\"range\":");
        write_json(out, *value.range);
    }
    out.raw("}");
}

void write_json(JsonWriter& out, const TextEdit& value) {
    out.raw("{\"newText\":");
    out.string(value.new_text);
    out.raw(",\"range\":");
    write_json(out, value.range);
    out.raw("}");
}

void write_json(JsonWriter& out, const TextDocumentSyncOptions& value) {
    out.raw("{\"change\":");
    out.number(value.change);
    out.raw(",\"openClose\":");
    out.boolean(value.open_close);
    out.raw("}");
}

void write_json(JsonWriter& out, const ServerCapabilities& value) {
    out.raw("{\"definitionProvider\":");
    out.boolean(value.definition_provider);
    out.raw(",\"documentFormattingProvider\":");
    out.boolean(value.document_formatting_provider);
    out.raw(",\"documentRangeFormattingProvider\":");
    out.boolean(value.document_range_formatting_provider);
    out.raw(",\"documentSymbolProvider\":");
    out.boolean(value.document_symbol_provider);
    out.raw(",\"hoverProvider\":");
    out.boolean(value.hover_provider);
    out.raw(",\"referencesProvider\":");
    out.boolean(value.references_provider);
    out.raw(",\"textDocumentSync\":");
    write_json(out, value.text_document_sync);
    out.raw("}");
}

void write_json(JsonWriter& out, const ServerInfo& value) {
    out.raw("{\"name\":");
    out.string(value.name);
    if (value.version) {
        out.raw(",\"version\":");
        out.string(*value.version);
    }
    out.raw("}");
}

void write_json(JsonWriter& out, const InitializeResult& value) {
    out.raw("{\"capabilities\":");
    write_json(out, value.capabilities);
    out.raw(",\"serverInfo\":");
    write_json(out, value.server_info);
    out.raw("}");
}

void write_json(JsonWriter& out, const PublishDiagnosticsParams& value) {
    out.raw("{\"diagnostics\":");
    write_json(out, value.diagnostics);
    out.raw(",\"uri\":");
    out.string(value.uri);
    if (value.version) {
        out.raw(",\"version\":");
        out.number(*value.version);
    }
    out.raw("}");
}

void write_json(JsonWriter& out, const LogMessageParams& value) {
    out.raw("{\"message\":");
    out.string(value.message);
    out.raw(",\"type\":");
    out.number(value.type);
    out.raw("}");
}

}  // namespace net_vane::lsp
