// The records and messages written as JSON text are byte for byte what the JSON library dumps
// for the records' `to_json` forms: member order, escapes, numbers, text that is not UTF-8.

#include "lsp/protocol_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "lsp/connection.hpp"
#include "lsp/outgoing.hpp"

namespace net_vane::lsp {
namespace {

using Json = nlohmann::json;
using namespace std::string_literals;

// Compact output with non-ASCII kept as is; invalid UTF-8 is replaced by U+FFFD instead of
// throwing, which is the reference the writer must match byte for byte.
std::string library_dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Writes value through the streaming writer into a string, for comparison with library_dump of the
// same record.
template <typename T>
std::string written(const T& value) {
    std::string out;
    JsonWriter writer(out);
    write_json(writer, value);
    return out;
}

// Texts that meet every branch of the escaping: each control character, the two-letter escapes,
// characters of every length, and the broken sequences the library replaces, placed at several
// offsets of the word-at-a-time search.
std::vector<std::string> awkward_texts() {
    std::vector<std::string> texts{"",
                                   "plain",
                                   "quote \" backslash \\ slash / del \x7F",
                                   "\b\f\n\r\t",
                                   "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD",
                                   "\xC3",
                                   "ab\xC3",
                                   "\x80 stray continuation",
                                   "overlong \xC0\xAF and \xE0\x80\xAF",
                                   "surrogate \xED\xA0\x80 encoded",
                                   "beyond \xF4\x90\x80\x80 U+10FFFF",
                                   "\xFF\xFE",
                                   "cut \xE2\x82 short then more",
                                   "\xF0\x9F\x98 cut four",
                                   "mixed \xC3\xA9\xC3 end \xE2\x82\xAC\xFF ok"};
    // Each byte below 0x20, alone between two letters, so every control escape is met in mid-text.
    for (int byte = 0; byte < 0x20; ++byte) {
        texts.push_back("c" + std::string(1, static_cast<char>(byte)) + "c");
    }
    // Each stop text is placed after k of 17 filler bytes, for k = 0 to 17. For example, k = 0
    // puts it first with 17 'b's after it, and k = 17 puts it after 17 'a's, so every offset
    // across a 16-byte span is met.
    for (const std::string& stop : {"\""s, "\\"s, "\x01"s, "\x1F"s, "\xC3\xA9"s, "\xC3"s, "\x80"s}) {
        for (std::size_t k = 0; k <= 17; ++k) {
            texts.push_back(std::string(k, 'a') + stop + std::string(17 - k, 'b'));
        }
    }
    return texts;
}

TEST(LspProtocolWriter, StringsAreEscapedAsTheLibraryDoes) {
    for (const std::string& text : awkward_texts()) {
        SCOPED_TRACE(::testing::PrintToString(text));
        std::string out;
        JsonWriter writer(out);
        // string() writes the quoted, escaped form and nothing else.
        writer.string(text);
        EXPECT_EQ(out, library_dump(Json(text)));
    }
}

TEST(LspProtocolWriter, NumbersAreWrittenAsTheLibraryDoes) {
    // Both 64-bit extremes and values around zero, so sign and width are handled as the library
    // does.
    for (const std::int64_t value :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{42}, std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()}) {
        std::string out;
        JsonWriter(out).number(value);
        EXPECT_EQ(out, library_dump(Json(value)));
    }
    // A line of 2^32−1 must be written as an unsigned number, not wrapped negative.
    const Position far{std::numeric_limits<std::uint32_t>::max(), 0};
    EXPECT_EQ(written(far), library_dump(Json(far)));
}

TEST(LspProtocolWriter, RecordsAreWrittenAsTheLibraryDumpsThem) {
    // The end line is the largest 32-bit value, so every record below carries that number.
    const Range range{{3, 7}, {4294967295U, 0}};
    for (const std::string& text : awkward_texts()) {
        SCOPED_TRACE(::testing::PrintToString(text));
        // The same awkward text serves as both code and message, so escaping is tested in both
        // members.
        const Diagnostic with_code{range, DiagnosticSeverity::Warning, text, text};
        const Diagnostic without_code{range, DiagnosticSeverity::Error, std::nullopt, text};
        EXPECT_EQ(written(with_code), library_dump(Json(with_code)));
        EXPECT_EQ(written(without_code), library_dump(Json(without_code)));

        // Nesting to three levels, with an empty name and a grandchild, tests the writer's
        // handling of recursive children.
        DocumentSymbol outline{text, SymbolKind::Namespace, range, Range{{3, 7}, {3, 9}}, {}};
        outline.children.push_back(DocumentSymbol{text + "child", SymbolKind::Field, range, range, {}});
        outline.children.push_back(DocumentSymbol{
            "", SymbolKind::Class, range, range, {DocumentSymbol{text, SymbolKind::Variable, range, range, {}}}});
        // An engaged optional list must be written exactly like the list itself.
        const std::optional<std::vector<DocumentSymbol>> symbols = std::vector<DocumentSymbol>{outline, outline};
        EXPECT_EQ(written(symbols), library_dump(Json(*symbols)));

        // The awkward text is used as a URI, and Range{} checks the default positions.
        const std::vector<Location> locations{{text, range}, {"file:///b.sp", Range{}}};
        EXPECT_EQ(written(locations), library_dump(Json(locations)));
        EXPECT_EQ(written(Hover{{"markdown", text}, range}), library_dump(Json(Hover{{"markdown", text}, range})));
        EXPECT_EQ(written(Hover{{"plaintext", text}, std::nullopt}),
                  library_dump(Json(Hover{{"plaintext", text}, std::nullopt})));
        EXPECT_EQ(written(std::vector<TextEdit>{{range, text}}),
                  library_dump(Json(std::vector<TextEdit>{{range, text}})));
        EXPECT_EQ(written(LogMessageParams{MessageType::Info, text}),
                  library_dump(Json(LogMessageParams{MessageType::Info, text})));

        // An absent version and a negative one, each with two diagnostics.
        for (const std::optional<std::int32_t> version :
             {std::optional<std::int32_t>{}, std::optional<std::int32_t>{-5}}) {
            const PublishDiagnosticsParams published{text, {with_code, without_code}, version};
            EXPECT_EQ(written(published), library_dump(Json(published)));
        }
    }
    EXPECT_EQ(written(PublishDiagnosticsParams{"file:///a.sp", {}, 1}),
              library_dump(Json(PublishDiagnosticsParams{"file:///a.sp", {}, 1})));

    InitializeResult initialize;
    initialize.capabilities.text_document_sync = TextDocumentSyncOptions{true, TextDocumentSyncKind::Incremental};
    initialize.capabilities.hover_provider = true;
    initialize.capabilities.document_symbol_provider = true;
    initialize.server_info = ServerInfo{"net-vane", "0.1.0"};
    EXPECT_EQ(written(initialize), library_dump(Json(initialize)));
    // Without a version, serverInfo must lose that member, as the library omits it.
    initialize.server_info.version.reset();
    EXPECT_EQ(written(initialize), library_dump(Json(initialize)));
}

TEST(LspProtocolWriter, MessagesAreWrittenAsTheLibraryDumpsThem) {
    const std::vector<Location> locations{{"file:///caf\xC3\xA9.sp", Range{{1, 2}, {1, 5}}}};
    // An integer id and a string id holding a quote, non-ASCII text and a control byte, so id
    // escaping is covered as well.
    for (const RequestId& id : {RequestId{std::int64_t{-3}}, RequestId{"id \"\xC3\xA9\" \x01"}}) {
        const Json json_id = std::holds_alternative<std::int64_t>(id) ? Json(std::get<std::int64_t>(id))
                                                                      : Json(std::get<std::string>(id));
        // nlohmann::json keeps object keys sorted, so the expected text has "id", "jsonrpc",
        // "result" in that order whatever order is written here; the message must match that
        // order.
        EXPECT_EQ(result_response(id, std::optional<std::vector<Location>>(locations)),
                  library_dump(Json{{"jsonrpc", "2.0"}, {"result", locations}, {"id", json_id}}));
        // An empty optional result is written as "result":null.
        EXPECT_EQ(result_response(id, std::optional<Location>()),
                  library_dump(Json{{"jsonrpc", "2.0"}, {"result", nullptr}, {"id", json_id}}));
        // The trailing lone byte in data is replaced in both outputs.
        EXPECT_EQ(
            error_response(id, ErrorCode::MethodNotFound, "Method not found", "$/custom\xC3"),
            library_dump(Json{{"jsonrpc", "2.0"},
                              {"error", {{"code", -32601}, {"message", "Method not found"}, {"data", "$/custom\xC3"}}},
                              {"id", json_id}}));
    }
    // Without an id the error response carries "id":null; -32700 is the parse-error code.
    EXPECT_EQ(error_response(std::nullopt, ErrorCode::ParseError, "Parse error"),
              library_dump(Json{
                  {"jsonrpc", "2.0"}, {"error", {{"code", -32700}, {"message", "Parse error"}}}, {"id", nullptr}}));
    const PublishDiagnosticsParams published{
        "file:///a.sp", {Diagnostic{Range{}, DiagnosticSeverity::Error, std::nullopt, "syntax error"}}, 4};
    // A notification has method and params and no id.
    EXPECT_EQ(
        notification_message("textDocument/publishDiagnostics", published),
        library_dump(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", published}}));
}

// A list whose first element holds a long list of its own, followed by many small elements: a
// room guess made from that first element alone would exceed any memory.
TEST(LspProtocolWriter, AListAfterAHugeFirstElementIsWrittenWhole) {
    // One symbol with 20000 children, then 20000 small siblings after it: 20001 top-level elements
    // in all.
    DocumentSymbol big{"big", SymbolKind::Namespace, Range{{0, 0}, {9, 0}}, Range{{0, 8}, {0, 11}}, {}};
    big.children.assign(20000,
                        DocumentSymbol{"R1", SymbolKind::Field, Range{{1, 0}, {1, 9}}, Range{{1, 0}, {1, 2}}, {}});
    std::vector<DocumentSymbol> outline(20000, big.children.front());
    outline.insert(outline.begin(), big);
    EXPECT_EQ(written(outline), library_dump(Json(outline)));
}

// An answer longer than a chunk goes out in pieces behind the exact length, and the pieces make
// the very message result_response makes; without a sink for pieces, it goes out whole.
TEST(LspProtocolWriter, ALongAnswerSentInPiecesIsTheSameMessage) {
    std::vector<Location> locations;
    // 40000 locations make a body long enough to be split into several pieces.
    for (std::uint32_t line = 0; line < 40000; ++line) {
        locations.push_back(Location{"file:///caf\xC3\xA9.sp", Range{{line, 2}, {line, 5}}});
    }
    // Three locations give a short answer; all 40000 give a long one.
    for (const std::size_t count : {std::size_t{3}, locations.size()}) {
        const std::optional<std::vector<Location>> result(
            std::vector<Location>(locations.begin(), locations.begin() + static_cast<std::ptrdiff_t>(count)));
        // The single-string form serves as the reference the pieces must reproduce.
        const std::string expected = result_response(RequestId{"r"}, result);

        std::vector<std::string> whole;
        std::vector<std::string> pieces;
        std::size_t announced = 0;
        // The first sink takes a body in one call; the second is told the total length first and
        // then receives the pieces through produce.
        Connection connection(
            [&whole](std::string_view body) {
                whole.emplace_back(body);
                return true;
            },
            [&](std::size_t length, const Connection::Producer& produce) {
                announced = length;
                produce([&pieces](std::string_view piece) { pieces.emplace_back(piece); });
                return true;
            });
        send_result(connection, RequestId{"r"}, result);
        std::string joined;
        for (const std::string& piece : whole) joined += piece;
        for (const std::string& piece : pieces) joined += piece;
        EXPECT_EQ(joined, expected);
        // Several pieces are expected exactly for the long answer; the short one goes through the
        // whole-body sink.
        EXPECT_EQ(pieces.size() > 1, count == locations.size());
        if (!pieces.empty()) {
            // The announced length must equal the full message's byte count, and nothing may also
            // go out whole.
            EXPECT_EQ(announced, expected.size());
            EXPECT_TRUE(whole.empty());
        }

        std::string gathered;
        // With no piece sink, even the long answer is handed over in one call and must still be
        // the same message.
        Connection without_pieces([&gathered](std::string_view body) {
            gathered = body;
            return true;
        });
        send_result(without_pieces, RequestId{"r"}, result);
        EXPECT_EQ(gathered, expected);
    }
}

}  // namespace
}  // namespace net_vane::lsp
