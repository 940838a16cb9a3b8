#pragma once

// The protocol's records as plain structs, each with its JSON encoder (`to_json`, found by
// nlohmann-json) and, for the records that arrive from the client, a strict decoder.
//
// A decoder is as strict as a typed decoder: every required member must be present with the
// right JSON type, unsigned 32-bit fields refuse negatives, fractions and values of 2^32 or more,
// signed 32-bit fields refuse fractions and values out of range; unknown members are ignored.
// On failure it returns false and leaves a message such as "missing field `uri`" in `error`.
//
// The records own all they hold (no views, no pointers), and the codecs keep no state: any
// thread may encode or decode, each record being used by one thread at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace net_vane::lsp {

struct Position {
    std::uint32_t line = 0;
    std::uint32_t character = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
    Position start;
    Position end;
    friend bool operator==(const Range&, const Range&) = default;
};

struct Location {
    std::string uri;
    Range range;
    friend bool operator==(const Location&, const Location&) = default;
};

// The protocol's numbered vocabularies. Each is written to JSON as its number.

enum class DiagnosticSeverity : std::int32_t { Error = 1, Warning = 2, Information = 3, Hint = 4 };

enum class SymbolKind : std::int32_t {
    File = 1,
    Module = 2,
    Namespace = 3,
    Package = 4,
    Class = 5,
    Method = 6,
    Property = 7,
    Field = 8,
    Constructor = 9,
    Enum = 10,
    Interface = 11,
    Function = 12,
    Variable = 13,
    Constant = 14,
    String = 15,
    Number = 16,
    Boolean = 17,
    Array = 18,
    Object = 19,
    Key = 20,
    Null = 21,
    EnumMember = 22,
    Struct = 23,
    Event = 24,
    Operator = 25,
    TypeParameter = 26,
};

enum class TextDocumentSyncKind : std::int32_t { None = 0, Full = 1, Incremental = 2 };

enum class MessageType : std::int32_t { Error = 1, Warning = 2, Info = 3, Log = 4 };

// Read from the client, not written. A number outside the three decodes all the same and
// keeps its value: a later protocol may add kinds of change.
enum class FileChangeType : std::int32_t { Created = 1, Changed = 2, Deleted = 3 };

struct Diagnostic {
    Range range;
    DiagnosticSeverity severity = DiagnosticSeverity::Error;
    std::optional<std::string> code;
    std::string message;
    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

struct DocumentSymbol {
    std::string name;
    SymbolKind kind = SymbolKind::File;
    Range range;
    Range selection_range;
    std::vector<DocumentSymbol> children;  // left out of the JSON when empty
    friend bool operator==(const DocumentSymbol&, const DocumentSymbol&) = default;
};

struct MarkupContent {
    std::string kind;  // "markdown" or "plaintext"
    std::string value;
    friend bool operator==(const MarkupContent&, const MarkupContent&) = default;
};

struct Hover {
    MarkupContent contents;
    std::optional<Range> range;
    friend bool operator==(const Hover&, const Hover&) = default;
};

struct TextEdit {
    Range range;
    std::string new_text;
    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct TextDocumentIdentifier {
    std::string uri;
};

struct VersionedTextDocumentIdentifier {
    std::string uri;
    std::int32_t version = 0;
};

struct TextDocumentItem {
    std::string uri;
    std::string language_id;
    std::int32_t version = 0;
    std::string text;
};

struct TextDocumentContentChangeEvent {
    std::optional<Range> range;
    std::optional<std::uint32_t> range_length;
    std::string text;
};

// Initialisation.

struct InitializeParams {
    // Absent when the member is absent; a present member keeps its value, null included.
    std::optional<nlohmann::json> initialization_options;
};

struct TextDocumentSyncOptions {
    bool open_close = false;
    TextDocumentSyncKind change = TextDocumentSyncKind::None;
};

// Exactly the seven members that this server announces.
struct ServerCapabilities {
    TextDocumentSyncOptions text_document_sync;
    bool hover_provider = false;
    bool definition_provider = false;
    bool references_provider = false;
    bool document_symbol_provider = false;
    bool document_formatting_provider = false;
    bool document_range_formatting_provider = false;
};

struct ServerInfo {
    std::string name;
    std::optional<std::string> version;
};

struct InitializeResult {
    ServerCapabilities capabilities;
    ServerInfo server_info;
};

struct InitializedParams {};

// Parameters of the routed methods.

struct DidOpenTextDocumentParams {
    TextDocumentItem text_document;
};

struct DidChangeTextDocumentParams {
    VersionedTextDocumentIdentifier text_document;
    std::vector<TextDocumentContentChangeEvent> content_changes;
};

struct DidCloseTextDocumentParams {
    TextDocumentIdentifier text_document;
};

struct TextDocumentPositionParams {
    TextDocumentIdentifier text_document;
    Position position;
};

struct DefinitionParams : TextDocumentPositionParams {};

struct HoverParams : TextDocumentPositionParams {};

struct ReferenceContext {
    bool include_declaration = false;
};

struct ReferenceParams : TextDocumentPositionParams {
    ReferenceContext context;
};

struct DocumentSymbolParams {
    TextDocumentIdentifier text_document;
};

struct FormattingOptions {
    std::uint32_t tab_size = 0;
    bool insert_spaces = false;
};

struct DocumentFormattingParams {
    TextDocumentIdentifier text_document;
    FormattingOptions options;
};

struct DocumentRangeFormattingParams {
    TextDocumentIdentifier text_document;
    Range range;
    FormattingOptions options;
};

struct DidChangeConfigurationParams {
    nlohmann::json settings;  // any JSON value, null included
};

struct FileEvent {
    std::string uri;
    FileChangeType type{};
};

struct DidChangeWatchedFilesParams {
    std::vector<FileEvent> changes;
};

// Notifications from server to client.

struct PublishDiagnosticsParams {
    std::string uri;
    std::vector<Diagnostic> diagnostics;
    std::optional<std::int32_t> version;  // left out of the JSON when absent
};

struct LogMessageParams {
    MessageType type = MessageType::Info;
    std::string message;
};

// Encoders.
void to_json(nlohmann::json& json, const Position& value);
void to_json(nlohmann::json& json, const Range& value);
void to_json(nlohmann::json& json, const Location& value);
void to_json(nlohmann::json& json, const Diagnostic& value);
void to_json(nlohmann::json& json, const DocumentSymbol& value);
void to_json(nlohmann::json& json, const MarkupContent& value);
void to_json(nlohmann::json& json, const Hover& value);
void to_json(nlohmann::json& json, const TextEdit& value);
void to_json(nlohmann::json& json, const TextDocumentSyncOptions& value);
void to_json(nlohmann::json& json, const ServerCapabilities& value);
void to_json(nlohmann::json& json, const ServerInfo& value);
void to_json(nlohmann::json& json, const InitializeResult& value);
void to_json(nlohmann::json& json, const PublishDiagnosticsParams& value);
void to_json(nlohmann::json& json, const LogMessageParams& value);

// Decoders: true on success; on failure false with the decoder's message in `error`.
[[nodiscard]] bool from_json(const nlohmann::json& json, Position& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, Range& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, TextDocumentIdentifier& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, VersionedTextDocumentIdentifier& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, TextDocumentItem& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, TextDocumentContentChangeEvent& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, InitializeParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, InitializedParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DidOpenTextDocumentParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DidChangeTextDocumentParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DidCloseTextDocumentParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DefinitionParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, HoverParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, ReferenceContext& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, ReferenceParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DocumentSymbolParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, FormattingOptions& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DocumentFormattingParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DocumentRangeFormattingParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DidChangeConfigurationParams& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, FileEvent& out, std::string& error);
[[nodiscard]] bool from_json(const nlohmann::json& json, DidChangeWatchedFilesParams& out, std::string& error);

}  // namespace net_vane::lsp
