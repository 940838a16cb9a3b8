/*
 * Converts the protocol records to and from nlohmann::json. Each to_json builds an object from a
 * record's members, and the library calls it whenever a record is assigned into a json value,
 * which is how Range nests its two Positions. Each from_json first checks with expect_struct that
 * the input is an object of the named record, then fills the record member by member with the
 * helpers of json_fields.hpp. The steps are chained with &&, so the first failing step ends
 * decoding with its message in error, and members decoded before it may already have been written
 * to out.
 */
#include "lsp/protocol.hpp"

#include "lsp/json_fields.hpp"

namespace net_vane::lsp {

using nlohmann::json;

// The library's objects keep their members sorted by name, so the text comes out as character then
// line whatever order the initializer lists them in.
void to_json(json& out, const Position& value) { out = json{{"line", value.line}, {"character", value.character}}; }

void to_json(json& out, const Range& value) { out = json{{"start", value.start}, {"end", value.end}}; }

void to_json(json& out, const Location& value) { out = json{{"uri", value.uri}, {"range", value.range}}; }

void to_json(json& out, const Diagnostic& value) {
    out = json{{"range", value.range}, {"severity", value.severity}};
    // An absent code is left out of the object rather than written as null, so it is added after
    // the initializer and only when set.
    if (value.code) {
        out["code"] = *value.code;
    }
    out["message"] = value.message;
}

void to_json(json& out, const DocumentSymbol& value) {
    out = json{
        {"name", value.name}, {"kind", value.kind}, {"range", value.range}, {"selectionRange", value.selection_range}};
    // Children appear only when there are some; assigning the vector calls this same function for
    // each child, so an outline of any depth nests recursively.
    if (!value.children.empty()) {
        out["children"] = value.children;
    }
}

void to_json(json& out, const MarkupContent& value) { out = json{{"kind", value.kind}, {"value", value.value}}; }

void to_json(json& out, const Hover& value) {
    out = json{{"contents", value.contents}};
    // Without a range the member is omitted, not written as null.
    if (value.range) {
        out["range"] = *value.range;
    }
}

void to_json(json& out, const TextEdit& value) { out = json{{"range", value.range}, {"newText", value.new_text}}; }

void to_json(json& out, const TextDocumentSyncOptions& value) {
    out = json{{"openClose", value.open_close}, {"change", value.change}};
}

// All seven capabilities are written every time, false ones included, so a client sees an explicit
// false rather than a missing member.
void to_json(json& out, const ServerCapabilities& value) {
    out = json{{"textDocumentSync", value.text_document_sync},
               {"hoverProvider", value.hover_provider},
               {"definitionProvider", value.definition_provider},
               {"referencesProvider", value.references_provider},
               {"documentSymbolProvider", value.document_symbol_provider},
               {"documentFormattingProvider", value.document_formatting_provider},
               {"documentRangeFormattingProvider", value.document_range_formatting_provider}};
}

void to_json(json& out, const ServerInfo& value) {
    out = json{{"name", value.name}};
    // The version member appears only when set.
    if (value.version) {
        out["version"] = *value.version;
    }
}

void to_json(json& out, const InitializeResult& value) {
    out = json{{"capabilities", value.capabilities}, {"serverInfo", value.server_info}};
}

void to_json(json& out, const PublishDiagnosticsParams& value) {
    out = json{{"uri", value.uri}, {"diagnostics", value.diagnostics}};
    // An absent version is omitted; present, it is written as its number.
    if (value.version) {
        out["version"] = *value.version;
    }
}

void to_json(json& out, const LogMessageParams& value) { out = json{{"type", value.type}, {"message", value.message}}; }

// Members are checked in the order listed, so an input missing both reports line, the first one
// checked.
bool from_json(const json& in, Position& out, std::string& error) {
    return expect_struct(in, "Position", error) && required_field(in, "line", out.line, error) &&
           required_field(in, "character", out.character, error);
}

bool from_json(const json& in, Range& out, std::string& error) {
    return expect_struct(in, "Range", error) && required_field(in, "start", out.start, error) &&
           required_field(in, "end", out.end, error);
}

bool from_json(const json& in, TextDocumentIdentifier& out, std::string& error) {
    return expect_struct(in, "TextDocumentIdentifier", error) && required_field(in, "uri", out.uri, error);
}

bool from_json(const json& in, VersionedTextDocumentIdentifier& out, std::string& error) {
    return expect_struct(in, "VersionedTextDocumentIdentifier", error) && required_field(in, "uri", out.uri, error) &&
           required_field(in, "version", out.version, error);
}

bool from_json(const json& in, TextDocumentItem& out, std::string& error) {
    return expect_struct(in, "TextDocumentItem", error) && required_field(in, "uri", out.uri, error) &&
           required_field(in, "languageId", out.language_id, error) &&
           required_field(in, "version", out.version, error) && required_field(in, "text", out.text, error);
}

// Only text is required: range and rangeLength stay empty when absent, and under the protocol an
// event without a range stands for the whole new text of the document.
bool from_json(const json& in, TextDocumentContentChangeEvent& out, std::string& error) {
    return expect_struct(in, "TextDocumentContentChangeEvent", error) &&
           optional_field(in, "range", out.range, error) &&
           optional_field(in, "rangeLength", out.range_length, error) && required_field(in, "text", out.text, error);
}

// Only initializationOptions is read; every other member of the client's request is ignored.
bool from_json(const json& in, InitializeParams& out, std::string& error) {
    if (!expect_struct(in, "InitializeParams", error)) {
        return false;
    }
    const auto options = in.find("initializationOptions");
    // The optional stays empty only when the member is missing: a member present as null is stored
    // as a json null, so the two cases stay apart.
    if (options == in.end()) {
        // Reset explicitly, so an out reused from an earlier decode does not keep stale options.
        out.initialization_options.reset();
    } else {
        out.initialization_options = *options;
    }
    return true;
}

// Nothing is read: the decode succeeds for any object, whatever its members.
bool from_json(const json& in, InitializedParams&, std::string& error) {
    return expect_struct(in, "InitializedParams", error);
}

bool from_json(const json& in, DidOpenTextDocumentParams& out, std::string& error) {
    return expect_struct(in, "DidOpenTextDocumentParams", error) &&
           required_field(in, "textDocument", out.text_document, error);
}

bool from_json(const json& in, DidChangeTextDocumentParams& out, std::string& error) {
    return expect_struct(in, "DidChangeTextDocumentParams", error) &&
           required_field(in, "textDocument", out.text_document, error) &&
           required_field(in, "contentChanges", out.content_changes, error);
}

bool from_json(const json& in, DidCloseTextDocumentParams& out, std::string& error) {
    return expect_struct(in, "DidCloseTextDocumentParams", error) &&
           required_field(in, "textDocument", out.text_document, error);
}

namespace {

// Shared by the requests that point at a place in a document; name is only what expect_struct is
// given for the record, and the caller's own members are decoded after this succeeds.
bool position_params(const json& in, std::string_view name, TextDocumentPositionParams& out, std::string& error) {
    return expect_struct(in, name, error) && required_field(in, "textDocument", out.text_document, error) &&
           required_field(in, "position", out.position, error);
}

}  // namespace

bool from_json(const json& in, DefinitionParams& out, std::string& error) {
    // The record is checked under the protocol's name GotoDefinitionParams, not the struct's name.
    return position_params(in, "GotoDefinitionParams", out, error);
}

bool from_json(const json& in, HoverParams& out, std::string& error) {
    return position_params(in, "HoverParams", out, error);
}

bool from_json(const json& in, ReferenceContext& out, std::string& error) {
    return expect_struct(in, "ReferenceContext", error) &&
           required_field(in, "includeDeclaration", out.include_declaration, error);
}

bool from_json(const json& in, ReferenceParams& out, std::string& error) {
    // The position members come first; context is decoded only if both textDocument and position
    // succeeded.
    return position_params(in, "ReferenceParams", out, error) && required_field(in, "context", out.context, error);
}

bool from_json(const json& in, DocumentSymbolParams& out, std::string& error) {
    return expect_struct(in, "DocumentSymbolParams", error) &&
           required_field(in, "textDocument", out.text_document, error);
}

bool from_json(const json& in, FormattingOptions& out, std::string& error) {
    return expect_struct(in, "FormattingOptions", error) && required_field(in, "tabSize", out.tab_size, error) &&
           required_field(in, "insertSpaces", out.insert_spaces, error);
}

bool from_json(const json& in, DocumentFormattingParams& out, std::string& error) {
    return expect_struct(in, "DocumentFormattingParams", error) &&
           required_field(in, "textDocument", out.text_document, error) &&
           required_field(in, "options", out.options, error);
}

bool from_json(const json& in, DocumentRangeFormattingParams& out, std::string& error) {
    return expect_struct(in, "DocumentRangeFormattingParams", error) &&
           required_field(in, "textDocument", out.text_document, error) &&
           required_field(in, "range", out.range, error) && required_field(in, "options", out.options, error);
}

bool from_json(const json& in, DidChangeConfigurationParams& out, std::string& error) {
    if (!expect_struct(in, "DidChangeConfigurationParams", error)) {
        return false;
    }
    const auto settings = in.find("settings");
    // The member must exist, but any value is taken as it stands, null included, with no check of
    // its shape.
    if (settings == in.end()) {
        error = "missing field `settings`";
        return false;
    }
    out.settings = *settings;
    return true;
}

bool from_json(const json& in, FileEvent& out, std::string& error) {
    // Decoded into a local, so out.type is left untouched when decoding fails.
    std::int32_t type = 0;
    if (!(expect_struct(in, "FileEvent", error) && required_field(in, "uri", out.uri, error) &&
          required_field(in, "type", type, error))) {
        return false;
    }
    // Any int32 is kept: a type of 7, for example, becomes a FileChangeType holding 7, not one of
    // the three named values.
    out.type = static_cast<FileChangeType>(type);
    return true;
}

bool from_json(const json& in, DidChangeWatchedFilesParams& out, std::string& error) {
    return expect_struct(in, "DidChangeWatchedFilesParams", error) && required_field(in, "changes", out.changes, error);
}

}  // namespace net_vane::lsp
