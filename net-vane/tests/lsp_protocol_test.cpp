// The protocol records: their JSON forms and the strictness of their decoders.

#include "lsp/protocol.hpp"

#include <gtest/gtest.h>

#include <string>

namespace net_vane::lsp {
namespace {

using Json = nlohmann::json;

// Returns "" when decoding succeeds and the decoder's message otherwise; value starts
// value-initialized and is then discarded.
template <typename T>
std::string decode_error(const Json& json) {
    T value{};
    std::string error;
    if (from_json(json, value, error)) {
        return "";
    }
    return error;
}

// HoverParams-shaped JSON whose line and character can be any JSON value, so either field can
// carry a bad value.
Json position_params(Json line, Json character) {
    return Json{{"textDocument", {{"uri", "file:///a.sp"}}}, {"position", {{"line", line}, {"character", character}}}};
}

// Accepted range is 0 to 4294967295 (2^32−1); 4294967296 is one past it. Floats are refused even
// when whole, as 2.0 shows, and each JSON type has its own wording.
TEST(LspProtocol, PositionNumbersDecodeAsUnsigned32Bit) {
    struct Case {
        Json line;
        std::string error;
    };
    const std::vector<Case> cases{
        {0, ""},
        {4294967295U, ""},
        {4294967296U, "invalid value: integer `4294967296`, expected u32"},
        {-1, "invalid value: integer `-1`, expected u32"},
        {1.5, "invalid type: floating point `1.5`, expected u32"},
        {2.0, "invalid type: floating point `2.0`, expected u32"},
        {"3", "invalid type: string \"3\", expected u32"},
        {nullptr, "invalid type: null, expected u32"},
        {true, "invalid type: boolean `true`, expected u32"},
        {Json::array(), "invalid type: sequence, expected u32"},
        {Json::object(), "invalid type: map, expected u32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.dump());
        // Every case is tried in the line field and then in the character field, and both must
        // give the same message.
        EXPECT_EQ(decode_error<HoverParams>(position_params(c.line, 0)), c.error);
        EXPECT_EQ(decode_error<HoverParams>(position_params(0, c.line)), c.error);
    }
    HoverParams params;
    std::string error;
    ASSERT_TRUE(from_json(position_params(4294967295U, 7), params, error));
    // The largest unsigned 32-bit value survives decoding exactly.
    EXPECT_EQ(params.position, (Position{4294967295U, 7}));
    EXPECT_EQ(params.text_document.uri, "file:///a.sp");
}

TEST(LspProtocol, VersionsDecodeAsSigned32Bit) {
    const auto change = [](Json version) {
        return Json{{"textDocument", {{"uri", "u"}, {"version", version}}}, {"contentChanges", Json::array()}};
    };
    // Signed 32-bit bounds: −2147483648 and 2147483647 decode; one beyond either end is refused. A
    // whole float like 1.0 is refused by type.
    EXPECT_EQ(decode_error<DidChangeTextDocumentParams>(change(-2147483648LL)), "");
    EXPECT_EQ(decode_error<DidChangeTextDocumentParams>(change(2147483647)), "");
    EXPECT_EQ(decode_error<DidChangeTextDocumentParams>(change(2147483648LL)),
              "invalid value: integer `2147483648`, expected i32");
    EXPECT_EQ(decode_error<DidChangeTextDocumentParams>(change(-2147483649LL)),
              "invalid value: integer `-2147483649`, expected i32");
    EXPECT_EQ(decode_error<DidChangeTextDocumentParams>(change(1.0)),
              "invalid type: floating point `1.0`, expected i32");
}

TEST(LspProtocol, MissingAndMistypedMembersAreNamed) {
    // A missing member is named in backticks, at whatever depth it is missing.
    EXPECT_EQ(decode_error<DidOpenTextDocumentParams>(Json::object()), "missing field `textDocument`");
    EXPECT_EQ(decode_error<DidOpenTextDocumentParams>(
                  Json{{"textDocument", {{"uri", "u"}, {"languageId", "spice"}, {"version", 1}}}}),
              "missing field `text`");
    // A member of the wrong type names the record that was expected there.
    EXPECT_EQ(decode_error<DidOpenTextDocumentParams>(Json{{"textDocument", "u"}}),
              "invalid type: string \"u\", expected struct TextDocumentItem");
    EXPECT_EQ(decode_error<HoverParams>(Json::array()), "invalid type: sequence, expected struct HoverParams");
    // ReferenceParams need a context, so position-only params fail.
    EXPECT_EQ(decode_error<ReferenceParams>(position_params(0, 0)), "missing field `context`");
    EXPECT_EQ(
        decode_error<DocumentFormattingParams>(Json{{"textDocument", {{"uri", "u"}}}, {"options", {{"tabSize", 2}}}}),
        "missing field `insertSpaces`");
    // An integer is not taken as a boolean, even 1.
    EXPECT_EQ(decode_error<DocumentFormattingParams>(
                  Json{{"textDocument", {{"uri", "u"}}}, {"options", {{"tabSize", 2}, {"insertSpaces", 1}}}}),
              "invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(decode_error<DidChangeConfigurationParams>(Json::object()), "missing field `settings`");
    // Each element of "changes" must carry its type.
    EXPECT_EQ(decode_error<DidChangeWatchedFilesParams>(Json{{"changes", {{{"uri", "u"}}}}}), "missing field `type`");
    EXPECT_EQ(decode_error<DidChangeTextDocumentParams>(
                  Json{{"textDocument", {{"uri", "u"}, {"version", 1}}}, {"contentChanges", {{{"range", 5}}}}}),
              "invalid type: integer `5`, expected struct Range");
}

// Values 1 to 3 map to the named enumerators; any other signed 32-bit value decodes and keeps its
// number. The minimum is written as −2147483647−1 because the literal 2147483648 does not fit in
// int.
TEST(LspProtocol, WatchedFileChangeTypesDecodeAnyThirtyTwoBitNumber) {
    struct Case {
        Json type;
        std::string error;
        FileChangeType decoded;
    };
    const std::vector<Case> cases{
        {1, "", FileChangeType::Created},
        {2, "", FileChangeType::Changed},
        {3, "", FileChangeType::Deleted},
        // Numbers the protocol does not name decode and keep their value.
        {0, "", static_cast<FileChangeType>(0)},
        {7, "", static_cast<FileChangeType>(7)},
        {-2147483648LL, "", static_cast<FileChangeType>(-2147483647 - 1)},
        {2147483648LL, "invalid value: integer `2147483648`, expected i32", {}},
        {1.0, "invalid type: floating point `1.0`, expected i32", {}},
        {"2", "invalid type: string \"2\", expected i32", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.dump());
        const Json params{{"changes", {{{"uri", "file:///a.sp"}, {"type", c.type}}}}};
        DidChangeWatchedFilesParams decoded;
        std::string error;
        // from_json reports success exactly when no message is expected, and on success error
        // stays the empty string it started as.
        EXPECT_EQ(from_json(params, decoded, error), c.error.empty());
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            ASSERT_EQ(decoded.changes.size(), 1U);
            EXPECT_EQ(decoded.changes[0].uri, "file:///a.sp");
            EXPECT_EQ(decoded.changes[0].type, c.decoded);
        }
    }
}

TEST(LspProtocol, ChangeEventsKeepOptionalRangesAndIgnoreUnknownMembers) {
    // Unknown members like "extra" are ignored. A null range counts as absent, and a present range
    // keeps its rangeLength.
    const Json params{
        {"textDocument", {{"uri", "u"}, {"version", 2}, {"extra", true}}},
        {"contentChanges",
         {{{"text", "whole"}},
          {{"range", nullptr}, {"text", "also whole"}},
          {{"range", {{"start", {{"line", 1}, {"character", 2}}}, {"end", {{"line", 3}, {"character", 4}}}}},
           {"rangeLength", 9},
           {"text", "x"}}}}};
    DidChangeTextDocumentParams decoded;
    std::string error;
    ASSERT_TRUE(from_json(params, decoded, error)) << error;
    ASSERT_EQ(decoded.content_changes.size(), 3U);
    EXPECT_FALSE(decoded.content_changes[0].range);
    EXPECT_FALSE(decoded.content_changes[1].range);
    EXPECT_EQ(decoded.content_changes[2].range, (Range{{1, 2}, {3, 4}}));
    EXPECT_EQ(decoded.content_changes[2].range_length, 9U);
    EXPECT_EQ(decoded.content_changes[2].text, "x");
}

// The options are an optional JSON: absent gives an empty optional, while an explicit null gives
// an engaged optional that holds null. The later decodes lack "capabilities" and still succeed.
TEST(LspProtocol, InitializationOptionsKeepAbsentApartFromNull) {
    InitializeParams params;
    std::string error;
    ASSERT_TRUE(from_json(Json{{"capabilities", Json::object()}}, params, error));
    EXPECT_FALSE(params.initialization_options);
    ASSERT_TRUE(from_json(Json{{"initializationOptions", nullptr}}, params, error));
    ASSERT_TRUE(params.initialization_options);
    EXPECT_TRUE(params.initialization_options->is_null());
    ASSERT_TRUE(from_json(Json{{"initializationOptions", {{"dialect", "ngspice"}}}}, params, error));
    EXPECT_EQ(params.initialization_options->at("dialect"), "ngspice");
}

// Optional members left unset are omitted, not written as null. Severity 1 and 2 are Error and
// Warning, and kinds 8 and 3 are the protocol's Field and Namespace.
TEST(LspProtocol, EncodedRecordsCarryOnlyTheirMembers) {
    const Range range{{0, 1}, {2, 3}};
    const Json range_json{{"start", {{"line", 0}, {"character", 1}}}, {"end", {{"line", 2}, {"character", 3}}}};
    EXPECT_EQ(Json(Diagnostic{range, DiagnosticSeverity::Error, std::nullopt, "syntax error"}),
              (Json{{"range", range_json}, {"severity", 1}, {"message", "syntax error"}}));
    EXPECT_EQ(Json(Diagnostic{range, DiagnosticSeverity::Warning, "spice/include-cycle", "m"}),
              (Json{{"range", range_json}, {"severity", 2}, {"code", "spice/include-cycle"}, {"message", "m"}}));

    // Empty children produce no "children" member; a child list is written under that name.
    DocumentSymbol child{"r1", SymbolKind::Field, range, range, {}};
    DocumentSymbol parent{"amp", SymbolKind::Namespace, range, range, {child}};
    const Json child_json{{"name", "r1"}, {"kind", 8}, {"range", range_json}, {"selectionRange", range_json}};
    EXPECT_EQ(Json(child), child_json);
    EXPECT_EQ(Json(parent), (Json{{"name", "amp"},
                                  {"kind", 3},
                                  {"range", range_json},
                                  {"selectionRange", range_json},
                                  {"children", {child_json}}}));

    // The version is omitted when unset and written as given when set, negative numbers included.
    EXPECT_EQ(Json(PublishDiagnosticsParams{"file:///a", {}, std::nullopt}),
              (Json{{"uri", "file:///a"}, {"diagnostics", Json::array()}}));
    EXPECT_EQ(Json(PublishDiagnosticsParams{"file:///a", {}, -5}),
              (Json{{"uri", "file:///a"}, {"diagnostics", Json::array()}, {"version", -5}}));
    // A hover without a range has only "contents".
    EXPECT_EQ(Json(Hover{{"markdown", "x"}, std::nullopt}),
              (Json{{"contents", {{"kind", "markdown"}, {"value", "x"}}}}));
    EXPECT_EQ(Json(TextEdit{range, "new"}), (Json{{"range", range_json}, {"newText", "new"}}));
    EXPECT_EQ(Json(Location{"file:///b", range}), (Json{{"uri", "file:///b"}, {"range", range_json}}));
}

// Only two capabilities are set, yet seven are written: every capability member appears whether
// set or not. serverInfo makes the second top-level member.
TEST(LspProtocol, InitializeResultHoldsExactlySevenCapabilities) {
    InitializeResult result;
    result.capabilities.text_document_sync = {true, TextDocumentSyncKind::Incremental};
    result.capabilities.hover_provider = true;
    result.server_info = {"net-vane", "0.1.0"};
    const Json json = result;
    EXPECT_EQ(json.size(), 2U);
    EXPECT_EQ(json.at("capabilities").size(), 7U);
    EXPECT_EQ(json.at("capabilities").at("textDocumentSync"), (Json{{"openClose", true}, {"change", 2}}));
    EXPECT_EQ(json.at("serverInfo"), (Json{{"name", "net-vane"}, {"version", "0.1.0"}}));
}

}  // namespace
}  // namespace net_vane::lsp
