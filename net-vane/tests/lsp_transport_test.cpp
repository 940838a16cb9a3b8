// Framing and decoding of the program's input, end to end: what a client that sends malformed,
// huge or hostile input gets back, and that the program then ends cleanly.

#include <gtest/gtest.h>

#include <string>

#include "test_support/lsp_session.hpp"

namespace net_vane {
namespace {

using test_support::frame;
using test_support::Json;
using test_support::LspSession;
using namespace std::chrono_literals;

// A complete initialize body, sent after each bad input and also framed by hand with other
// headers.
const std::string INITIALIZE_BODY = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})";

// Undecodable input cannot be tied to a request, so its answer carries a null id.
Json error_answer(int code, const char* message) {
    return Json{{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", code}, {"message", message}}}};
}

// Sends `bytes` and then a well-formed "initialize"; the first is undecodable, so exactly one
// error answer comes back, the "initialize" after it is never read, and the program ends with 0.
void expect_single_error(const std::string& bytes, int code) {
    // A session with no serving function passed in, unlike start() in the server tests.
    LspSession session;
    session.send_raw(bytes);
    session.send_raw(frame(INITIALIZE_BODY));
    session.close_stdin();
    // stderr is printed when the exit code is wrong, to show why.
    ASSERT_EQ(session.wait_exit(), 0) << session.stderr_text();
    session.wait_output_end();
    const std::vector<Json> answers = session.received();
    // The raw output is printed if the count differs, since it may not decode into messages.
    ASSERT_EQ(answers.size(), 1U) << session.stdout_bytes();
    EXPECT_EQ(answers[0], error_answer(code, code == -32600 ? "Invalid request" : "Parse error"));
    EXPECT_FALSE(session.malformed_output());
    // A clean end includes writing nothing to stderr.
    EXPECT_EQ(session.stderr_text(), "");
}

// Header cases: field names are case-sensitive, Content-Length is required, a Content-Type needs a
// lower-case utf-8 charset, a third header field is refused, the length cannot be negative, and
// lines must end in CRLF. Body cases give -32600 for valid JSON that is no request and -32700 for
// bad JSON or bad UTF-8.
TEST(LspTransport, UndecodableInputIsAnsweredOnceWithANullIdAndEndsServing) {
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    const std::vector<Case> cases{
        {"lower-case content-length", "content-length: 2\r\n\r\n{}", -32700},
        {"no content-length", "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}", -32700},
        {"charset in capitals",
         "Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=UTF-8\r\n\r\n{}", -32700},
        {"no charset", "Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc\r\n\r\n{}", -32700},
        {"three fields",
         "Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\nX-Extra: 1\r\n\r\n{}",
         -32700},
        {"minus sign", "Content-Length: -2\r\n\r\n{}", -32700},
        {"bare line feeds", "Content-Length: 2\n\n{}", -32700},
        {"body of an empty object", frame("{}"), -32600},
        {"batch", frame("[" + INITIALIZE_BODY + "]"), -32600},
        {"jsonrpc 1.0", frame(R"({"jsonrpc":"1.0","id":1,"method":"shutdown"})"), -32600},
        {"body not json", frame("{\"jsonrpc\": \"2.0\","), -32700},
        {"body not utf-8", frame("{\"jsonrpc\":\"2.0\",\"method\":\"\xFF\xFE\"}"), -32700},
        {"body with a lone surrogate", frame("{\"jsonrpc\":\"2.0\",\"method\":\"\xED\xA0\x80\"}"), -32700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_single_error(c.bytes, c.code);
    }
}

// Faults that a reader skipping through long strings could miss: each sits after a megabyte of
// plain text inside a string, or follows one.
TEST(LspTransport, FaultsBehindALongStringAreStillParseErrors) {
    // One MiB of 'x' goes on each side of the fault, so the bad part sits deep inside a long
    // string.
    const std::string run(1 << 20, 'x');
    // Wraps the fault in a didOpen notification whose "t" string is run, fault, run, closed with a
    // quote and two braces.
    const auto params_text = [&](const std::string& inside) {
        return frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"t":")" + run + inside + run +
                     "\"}}");
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"invalid utf-8", params_text("\xC3\x28")},
        {"overlong form", params_text("\xC0\xAF")},
        {"encoded surrogate", params_text("\xED\xA0\x80")},
        {"cut sequence", params_text("\xE2\x82")},
        {"control character", params_text("\x01")},
        {"lone high surrogate escape", params_text("\\ud800")},
        {"lone low surrogate escape", params_text("\\udc00")},
        {"high surrogate escape before another escape", params_text("\\ud800\\u0041")},
        {"unknown escape", params_text("\\x")},
        {"short unicode escape", params_text("\\u12\"")},
        {"unterminated string", frame(R"({"jsonrpc":"2.0","method":"x","params":{"t":")" + run)},
        {"nesting too deep after a long string", frame(R"({"jsonrpc":"2.0","method":"x","params":[")" + run + "\"," +
                                                       std::string(200, '[') + std::string(200, ']') + "]}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_single_error(c.bytes, -32700);
    }
}

// A document sent with every kind of escape, and characters beyond the ASCII range written as
// escapes and as they are, arrives whole: its symbols sit on the right lines, with their names
// and columns, and go back out with their characters intact.
TEST(LspTransport, EscapedTextArrivesWholeAndNamesGoBackIntact) {
    // The raw literal keeps each backslash, so the server has to decode every JSON escape. The
    // first line ends in the escapes \r\n, and each of the 50000 filler lines mixes escapes with
    // raw UTF-8 bytes.
    std::string escaped_text = R"(* caf\u00e9 \ud83d\ude00 \"quoted\" back\\slash \/ \b\f\t\r\n)";
    constexpr int FILLER_LINES = 50000;
    for (int line = 0; line < FILLER_LINES; ++line) {
        escaped_text += "R" + std::to_string(line) +
                        R"( a b 1k $ \"\u00e9\" \t )"
                        "\xE2\x82\xAC"
                        R"(\n)";
    }
    escaped_text += R"(.subckt top_\u00e9\ud83d\ude00 a b\n.ends\n.model m_)"
                    "\xE2\x82\xAC"
                    R"( nmos\n)";
    const std::string uri = "file:///tmp/net-vane-transport-escapes.sp";
    LspSession session;
    ASSERT_TRUE(session.initialize());
    ASSERT_TRUE(
        session.send_raw(frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
                               R"({"uri":")" +
                               uri + R"(","languageId":"spice","version":1,"text":")" + escaped_text + "\"}}}")));
    // The long timeout leaves room for decoding and indexing about 50000 lines.
    const std::optional<Json> answer =
        session.request("textDocument/documentSymbol", Json{{"textDocument", {{"uri", uri}}}}, 60s);
    ASSERT_TRUE(answer);
    const Json& symbols = answer->at("result");
    ASSERT_TRUE(symbols.is_array());
    const auto find = [&](std::string_view name) -> Json {
        for (const Json& symbol : symbols) {
            if (symbol.at("name") == name) {
                return symbol;
            }
        }
        return nullptr;
    };
    const Json subckt = find("top_\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_FALSE(subckt.is_null()) << symbols.size();
    EXPECT_EQ(subckt.at("selectionRange"), (Json{{"start", {{"line", FILLER_LINES + 1}, {"character", 8}}},
                                                 {"end", {{"line", FILLER_LINES + 1}, {"character", 15}}}}));
    const Json model = find("m_\xE2\x82\xAC");
    ASSERT_FALSE(model.is_null());
    // ".model " is 7 characters long, so the name starts at column 7.
    EXPECT_EQ(model.at("selectionRange").at("start"), (Json{{"line", FILLER_LINES + 3}, {"character", 7}}));
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0);
}

// An unknown request is answered the same, byte for byte, whether or not its method begins with
// "$/".
TEST(LspTransport, UnknownRequestsAreAnsweredAlikeWithTheirMethodAsData) {
    // initialize uses id 1, so the two unknown requests get ids 2 and 3.
    LspSession session;
    ASSERT_TRUE(session.initialize());
    ASSERT_TRUE(session.request("custom/x"));
    ASSERT_TRUE(session.request("$/custom"));
    session.shutdown_and_exit();
    ASSERT_EQ(session.wait_exit(), 0);
    session.wait_output_end();
    const std::string out = session.stdout_bytes();
    for (const std::string body :
         {R"({"error":{"code":-32601,"data":"custom/x","message":"Method not found"},"id":2,"jsonrpc":"2.0"})",
          R"({"error":{"code":-32601,"data":"$/custom","message":"Method not found"},"id":3,"jsonrpc":"2.0"})"}) {
        // The search is for the exact framed bytes, so the key order and spacing of each answer
        // are checked as well.
        EXPECT_NE(out.find(frame(body)), std::string::npos) << body;
    }
}

// Content-Type may come before Content-Length, "utf8" and "utf-8" are both accepted with or
// without a space after the semicolon, and the length may carry a plus sign.
TEST(LspTransport, ContentTypeWithUtf8CharsetAndAPlusSignedLengthAreAccepted) {
    for (const char* content_type :
         {"application/vscode-jsonrpc; charset=utf-8", "application/vscode-jsonrpc;charset=utf8"}) {
        SCOPED_TRACE(content_type);
        LspSession session;
        session.send_raw("Content-Type: " + std::string(content_type) + "\r\nContent-Length: +" +
                         std::to_string(INITIALIZE_BODY.size()) + "\r\n\r\n" + INITIALIZE_BODY);
        const std::optional<Json> answer = session.wait_response(1);
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->contains("result"));
        session.shutdown_and_exit();
        EXPECT_EQ(session.wait_exit(), 0);
    }
}

TEST(LspTransport, LyingContentLengthCostsNothingAndEndsCleanly) {
    // The first two values are the largest signed and unsigned 64-bit numbers; in each case the
    // body that follows is much shorter than claimed.
    for (const char* length : {"9223372036854775807", "18446744073709551615", "100000000000"}) {
        SCOPED_TRACE(length);
        LspSession session;
        // The input is closed with the body cut short, and the server must answer one Parse error
        // and exit with 0.
        session.send_raw("Content-Length: " + std::string(length) + "\r\n\r\n" + INITIALIZE_BODY);
        session.close_stdin();
        ASSERT_EQ(session.wait_exit(), 0) << session.stderr_text();
        session.wait_output_end();
        EXPECT_EQ(session.received(), std::vector<Json>{error_answer(-32700, "Parse error")});
    }
}

// Up to four MiB of header bytes without a line end are sent, and the input is never closed.
TEST(LspTransport, EndlessHeaderLineIsRefusedWithoutWaitingForItsEnd) {
    LspSession session;
    const std::string chunk(1 << 20, 'a');
    // The answer comes while the line is still going on: the input is not closed.
    for (int i = 0; i < 4 && session.send_raw(chunk); ++i) {
    }
    // The answer has a null id, since no message was read.
    ASSERT_TRUE(session.wait_response(nullptr));
    EXPECT_EQ(session.received().front(), error_answer(-32700, "Parse error"));
    session.close_stdin();
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(LspTransport, JsonNestedFarTooDeepIsAParseError) {
    // Two million unclosed brackets, then a million balanced pairs, then 200 braces in params with
    // one closing brace: each must be a parse error.
    const std::string opening(2'000'000, '[');
    expect_single_error(frame(opening), -32700);
    expect_single_error(frame(std::string(1'000'000, '[') + std::string(1'000'000, ']')), -32700);
    expect_single_error(frame(R"({"jsonrpc":"2.0","method":"x","params":)" + std::string(200, '{') + "}"), -32700);
}

// The 100 MiB "padding" field must be tolerated in the hover params; the URI was never opened, so
// the result is null. The 300 s timeout covers the transfer.
TEST(LspTransport, AHundredMegabyteMessageIsHandled) {
    LspSession session;
    ASSERT_TRUE(session.initialize());
    const std::string padding(100 * 1024 * 1024, 'x');
    const Json hover{{"jsonrpc", "2.0"},
                     {"id", "big"},
                     {"method", "textDocument/hover"},
                     {"params",
                      {{"textDocument", {{"uri", "file:///not/open.sp"}}},
                       {"position", {{"line", 0}, {"character", 0}}},
                       {"padding", padding}}}};
    ASSERT_TRUE(session.send(hover));
    const std::optional<Json> answer = session.wait_response("big", 300s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at("result"), nullptr);
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(LspTransport, PositionNumbersDecodeAsUnsigned32Bit) {
    LspSession session;
    ASSERT_TRUE(session.initialize());
    session.notify("textDocument/didOpen", Json{{"textDocument",
                                                 {{"uri", "file:///tmp/net-vane-transport.sp"},
                                                  {"languageId", "spice"},
                                                  {"version", 1},
                                                  {"text", "R1 a b 1k\n"}}}});
    const auto hover = [&](Json line, Json character) {
        return session.request("textDocument/hover",
                               Json{{"textDocument", {{"uri", "file:///tmp/net-vane-transport.sp"}}},
                                    {"position", {{"line", line}, {"character", character}}}});
    };
    // 4294967295 is the largest unsigned 32-bit value and must decode as a position.
    const std::optional<Json> largest = hover(4294967295U, 4294967295U);
    ASSERT_TRUE(largest);
    EXPECT_TRUE(largest->contains("result"));
    struct Case {
        Json line;
        const char* message;
    };
    // One above that range, a negative value and a fraction are each refused with -32602 and a
    // message naming the value.
    for (const Case& c : {Case{4294967296U, "invalid value: integer `4294967296`, expected u32"},
                          Case{-1, "invalid value: integer `-1`, expected u32"},
                          Case{0.5, "invalid type: floating point `0.5`, expected u32"}}) {
        const std::optional<Json> answer = hover(c.line, 0);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->at("error"), (Json{{"code", -32602}, {"message", c.message}}));
    }
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0);
}

// Output frames carry only Content-Length, with no Content-Type header.
TEST(LspTransport, OutputIsFramedWithContentLengthAlone) {
    LspSession session;
    ASSERT_TRUE(session.initialize());
    session.shutdown_and_exit();
    ASSERT_EQ(session.wait_exit(), 0);
    session.wait_output_end();
    const std::string out = session.stdout_bytes();
    EXPECT_TRUE(out.starts_with("Content-Length: "));
    EXPECT_EQ(out.find("Content-Type"), std::string::npos);
    EXPECT_FALSE(session.malformed_output());
    // Three messages: the initialize result, the log line sent once ready, and the shutdown
    // answer.
    EXPECT_EQ(session.received().size(), 3U);  // initialize, the ready message, shutdown
}

}  // namespace
}  // namespace net_vane
