// The direct road of "textDocument/didChange" against the tree road it stands in for: on valid
// and invalid bodies alike, decoding a body gives the same outcome (parse error, invalid request,
// or the message), and the same parameters or the same decoding error, as parsing the tree and
// decoding the parameters from it did. The plain cases must take the direct road, or the figure
// it is there for would silently fall back.

#include "lsp/change_decode.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lsp/json_parse.hpp"
#include "lsp/params_decode.hpp"
#include "utf8/utf8.hpp"

namespace net_vane::lsp {
namespace {

using namespace std::string_literals;

// What a body comes to once its parameters are decoded.
struct Outcome {
    // Defaults stand for a body that never became a message: on a parse error or an invalid
    // request by_tree returns with them untouched, so decode_body must leave its message the same
    // way for the field-by-field comparison to pass.
    Incoming::Kind kind = Incoming::Kind::End;
    Message::Kind message_kind = Message::Kind::Notification;
    std::optional<RequestId> id;
    std::string method;
    // has_params records only that params were present; decoded is set only for
    // textDocument/didChange whose params decoded, and error then holds the decoder's text, so for
    // other methods only has_params is compared.
    bool has_params = false;
    bool decoded = false;
    std::string error;
    DidChangeTextDocumentParams params;
};

// Shared by both roads, so any body the direct road declines is decoded here exactly as the tree
// road decodes it; a method other than didChange leaves decoded false and error empty.
void decode_tree_params(Outcome& outcome, std::optional<nlohmann::json>& params) {
    outcome.has_params = params.has_value();
    if (params && outcome.method == "textDocument/didChange") {
        outcome.decoded = decode_params(*params, outcome.params, outcome.error);
    }
}

// The road every body took before the direct one: the whole tree, then the parameters from it.
Outcome by_tree(std::string_view body) {
    Outcome outcome;
    std::optional<nlohmann::json> json;
    // UTF-8 is checked before the parse, so an invalid byte and invalid JSON both end as
    // ParseError; the short-circuit keeps the parse from running on invalid text, and the
    // assignment keeps its tree for the next step.
    if (!utf8::is_valid(body) || !(json = parse_json_bounded(body))) {
        outcome.kind = Incoming::Kind::ParseError;
        return outcome;
    }
    // The tree is moved into decode_message; a parsed value it will not take as a message is an
    // invalid request, not a parse error.
    std::optional<Message> message = decode_message(std::move(*json));
    if (!message) {
        outcome.kind = Incoming::Kind::InvalidRequest;
        return outcome;
    }
    outcome.kind = Incoming::Kind::Message;
    outcome.message_kind = message->kind;
    outcome.id = message->id;
    outcome.method = message->method;
    decode_tree_params(outcome, message->params);
    return outcome;
}

// The road the server takes now.
Outcome by_decode_body(std::string_view body) {
    // decode_body is the server's entry point: when it read the notification straight it fills
    // message.change, otherwise message.params holds the tree as before.
    Incoming incoming = decode_body(body);
    Outcome outcome;
    outcome.kind = incoming.kind;
    Message& message = incoming.message;
    outcome.message_kind = message.kind;
    outcome.id = message.id;
    outcome.method = message.method;
    // The direct road yields finished parameters, so they count as present and decoded with no
    // error; the check makes sure it did not also keep the tree it was meant to skip.
    if (message.change) {
        EXPECT_FALSE(message.params) << "a message read straight keeps no tree";
        outcome.has_params = true;
        outcome.decoded = true;
        outcome.params = std::move(*message.change);
        return outcome;
    }
    // Falling back runs the same helper as by_tree, so on this branch the two outcomes can differ
    // only in kind, id, method or the presence of params.
    decode_tree_params(outcome, message.params);
    return outcome;
}

::testing::AssertionResult same_params(const DidChangeTextDocumentParams& a, const DidChangeTextDocumentParams& b) {
    // Compared field by field rather than as whole structures, so the failure message names the
    // part that differs, such as the index of the change.
    if (a.text_document.uri != b.text_document.uri || a.text_document.version != b.text_document.version) {
        return ::testing::AssertionFailure() << "documents differ";
    }
    if (a.content_changes.size() != b.content_changes.size()) {
        return ::testing::AssertionFailure()
               << a.content_changes.size() << " changes against " << b.content_changes.size();
    }
    for (std::size_t k = 0; k < a.content_changes.size(); ++k) {
        const TextDocumentContentChangeEvent& x = a.content_changes[k];
        const TextDocumentContentChangeEvent& y = b.content_changes[k];
        // range and range_length are compared as whole values, so a change without a range matches
        // only another change without one.
        if (x.range != y.range || x.range_length != y.range_length || x.text != y.text) {
            return ::testing::AssertionFailure() << "change " << k << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

void expect_same_outcome(const std::string& body, bool direct) {
    const Outcome old_road = by_tree(body);
    const Outcome now = by_decode_body(body);
    EXPECT_EQ(now.kind, old_road.kind);
    EXPECT_EQ(now.message_kind, old_road.message_kind);
    EXPECT_EQ(now.id, old_road.id);
    EXPECT_EQ(now.method, old_road.method);
    EXPECT_EQ(now.has_params, old_road.has_params);
    EXPECT_EQ(now.decoded, old_road.decoded);
    EXPECT_EQ(now.error, old_road.error);
    // Params are compared only when both sides decoded them; when just one did, the decoded check
    // above has already failed, and undecoded params are defaults that say nothing.
    if (now.decoded && old_road.decoded) {
        EXPECT_TRUE(same_params(now.params, old_road.params));
    }
    // The road is checked apart from the outcome: a plain body that fell back to the tree would
    // still give the same outcome, so only this line catches the fallback.
    EXPECT_EQ(decode_change_notification(body).has_value(), direct);
}

// Puts jsonrpc first and method second with no id, the shape of a plain notification; params is
// pasted in unchecked, so it may be any text.
std::string with_params(const std::string& params) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":)" + params + "}";
}

std::string with_change(const std::string& change) {
    // Wraps the given change objects in a document at version 2; an empty string gives an empty
    // contentChanges array.
    return with_params(R"({"textDocument":{"uri":"file:///a.cir","version":2},"contentChanges":[)" + change + "]}");
}

// A change whose text holds `bytes` between two letters, as they are.
std::string with_text(const std::string& bytes) { return with_change(R"({"text":"a)" + bytes + R"(b"})"); }

// Line and character are pasted in unquoted, so each may be any JSON token, such as "3" or null;
// the end is fixed at 0:0 and the text at n.
std::string at_position(const std::string& line, const std::string& character) {
    return with_change(R"({"range":{"start":{"line":)" + line + R"(,"character":)" + character +
                       R"(},"end":{"line":0,"character":0}},"text":"n"})");
}

// Each body runs through both roads; the direct flag says whether decode_change_notification must
// take it.
TEST(LspChangeDecode, EveryBodyComesOutAsTheTreeRoadMadeIt) {
    struct Case {
        std::string body;
        bool direct;  // whether the direct road takes it
    };
    const std::string edit =
        R"({"range":{"start":{"line":3,"character":1},"end":{"line":3,"character":2}},"text":"n"})";
    // nested(3) gives [[[]]], three levels of arrays.
    const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // Cases marked false must still match the tree road; false only means
    // decode_change_notification declined them. The nesting cases count from the message object:
    // under params.x, 1 level for the message, 1 for params and 126 arrays make 128 and pass,
    // while 127 arrays make 129 and fail; inside a change the message, params, contentChanges and
    // the change take four levels, leaving room for 124.
    const std::vector<Case> cases{
        // The plain cases, in any member order, with any white space and unknown members.
        {with_change(edit + "," + edit + R"(,{"text":"whole\ntext"})"), true},
        {with_change(""), true},
        {R"({"params":{"contentChanges":[{"text":"t","rangeLength":4,"range":{"end":{"character":9,"line":8},)"
         R"("start":{"character":7,"line":6}}}],"textDocument":{"version":-5,"uri":"u"}},)"
         R"("method":"textDocument/didChange","jsonrpc":"2.0"})",
         false},
        {R"({"method":"textDocument/didChange","params":{"contentChanges":[],"textDocument":{"version":1,"uri":"u"}},)"
         R"("jsonrpc":"2.0"})",
         true},
        {" \r\n\t" + with_change(R"( { "range" : null , "rangeLength" : null , "text" : "" } )") + " \n", true},
        {with_change(R"({"range":{"start":{"line":0,"character":0,"x":[1,{"y":null}]},"end":{"line":0,"character":0},)"
                     R"("z":true},"text":"t","extra":{"deep":[[[]]]}})"),
         true},
        {R"({"jsonrpc":"2.0","x":[1.5,"s",false],"method":"textDocument/didChange","result":1,"error":{},"params":)"
         R"({"textDocument":{"uri":"u","version":1,"languageId":"spice"},"contentChanges":[],"more":null}})",
         true},
        // A repeated member keeps its last value, wherever it repeats.
        {with_change(R"({"text":"a","text":"b","range":{"start":{"line":1,"character":1},"end":{"line":1,)"
                     R"("character":1}},"range":null,"rangeLength":3,"rangeLength":null})"),
         true},
        {with_change(R"({"range":null,"range":{"start":{"line":1,"character":2,"line":3},"end":{"line":4,)"
                     R"("character":5},"start":{"line":6,"character":7}},"text":""})"),
         true},
        {with_params(R"({"textDocument":{"uri":"a","version":1},"contentChanges":[{"text":"x"}],)"
                     R"("textDocument":{"uri":"b","version":2},"contentChanges":[{"text":"y"},{"text":"z"}]})"),
         true},
        {with_params(R"({"textDocument":{"uri":"a","version":1},"contentChanges":[],"textDocument":{"uri":"b"}})"),
         false},
        {with_params(R"({"textDocument":{"uri":"a","version":1},"contentChanges":"no","contentChanges":[]})"), false},
        {R"({"jsonrpc":"1.0","jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":)"
         R"({"uri":"u","version":1},"contentChanges":[]}})",
         false},
        {R"({"jsonrpc":"2.0","method":"textDocument/didChange","method":"textDocument/didOpen","params":{}})", false},
        {R"({"jsonrpc":"2.0","method":"textDocument/didOpen","method":"textDocument/didChange","params":)"
         R"({"textDocument":{"uri":"u","version":1},"contentChanges":[]}})",
         false},
        {with_params(R"({"textDocument":{"uri":"u","version":1},"contentChanges":[]})") + R"(,"params":[])", false},
        // Escapes, in names and in values; a byte order mark; a NUL that ends the input.
        {with_change(R"({"te\u0078t":"\"\\\/\b\f\n\r\t\u00e9\uD83D\uDE00\u0000","r\u0061nge":null})"), true},
        {"\xEF\xBB\xBF" + with_change(edit), true},
        {with_change(edit) + " \0 anything after"s, true},
        {with_text("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\x7F"), true},
        // Numbers: the strict decoders' kinds and bounds.
        {at_position("4294967295", "0"), true},
        {at_position("-0", "0"), true},
        {at_position("4294967296", "0"), false},
        {at_position("-1", "0"), false},
        {at_position("1.0", "0"), false},
        {at_position("1e2", "0"), false},
        {at_position("123456789012345678901234567890", "0"), false},
        {at_position("0", "\"3\""), false},
        {at_position("0", "null"), false},
        {at_position("0", "true"), false},
        {at_position("0", "[]"), false},
        {at_position("0", "{}"), false},
        {at_position("1e400", "0"), false},
        {at_position("01", "0"), false},
        {with_params(R"({"textDocument":{"uri":"u","version":2147483648},"contentChanges":[]})"), false},
        {with_params(R"({"textDocument":{"uri":"u","version":-2147483648},"contentChanges":[]})"), true},
        {with_params(R"({"textDocument":{"uri":"u","version":-2147483649},"contentChanges":[]})"), false},
        {with_change(R"({"rangeLength":4294967295,"text":""})"), true},
        {with_change(R"({"rangeLength":-1,"text":""})"), false},
        {with_change(R"({"rangeLength":"3","text":""})"), false},
        // Wrong types and missing fields, at every level.
        {with_params("[]"), false},
        {with_params("null"), false},
        {with_params(R"({"textDocument":"u","contentChanges":[]})"), false},
        {with_params(R"({"textDocument":{"uri":7,"version":1},"contentChanges":[]})"), false},
        {with_params(R"({"textDocument":{"version":1},"contentChanges":[]})"), false},
        {with_params(R"({"textDocument":{"uri":"u"},"contentChanges":[]})"), false},
        {with_params(R"({"textDocument":{"uri":"u","version":1}})"), false},
        {with_params(R"({"contentChanges":[]})"), false},
        {with_params(R"({"textDocument":{"uri":"u","version":1},"contentChanges":{}})"), false},
        {with_change("7"), false},
        {with_change(R"({"range":"0:1"})"), false},
        {with_change(R"({"range":"0:1","text":""})"), false},
        {with_change(R"({"range":{"start":{"line":0,"character":0}},"text":""})"), false},
        {with_change(R"({"range":{"end":{"line":0,"character":0}},"text":""})"), false},
        {with_change(R"({"range":{"start":{"line":0},"end":{"line":0,"character":0}},"text":""})"), false},
        {with_change(R"({"range":{"start":[],"end":{"line":0,"character":0}},"text":""})"), false},
        {with_change(R"({"range":null})"), false},
        {with_change(R"({"text":null})"), false},
        {with_change(R"({"text":["t"]})"), false},
        // Messages that are no plain notification: the tree road answers them.
        {R"({"jsonrpc":"2.0","id":1,"method":"textDocument/didChange","params":{"textDocument":)"
         R"({"uri":"u","version":1},"contentChanges":[]}})",
         false},
        {R"({"jsonrpc":"2.0","method":"textDocument/didChange"})", false},
        {R"({"method":"textDocument/didChange","params":{"textDocument":{"uri":"u","version":1},"contentChanges":[]}})",
         false},
        {R"({"jsonrpc":2,"method":"textDocument/didChange","params":{}})", false},
        {R"({"jsonrpc":"2.0","method":7,"params":{}})", false},
        {R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"u","languageId":"s",)"
         R"("version":1,"text":"t"}}})",
         false},
        {"[" + with_change(edit) + "]", false},
        // Texts that are no JSON.
        {with_change(edit).substr(0, 80), false},
        {with_change(edit + ","), false},
        {with_change(R"({"text":"a\x"})"), false},
        {with_change(R"({"text":"\ud800"})"), false},
        {with_change(R"({"text":"\udc00\ud800"})"), false},
        {with_text("\t"), false},
        {with_text("\xC3\x28"), false},
        {with_text("\xED\xA0\x80"), false},
        {with_text("\xFF"), false},
        {with_change(R"({"text":"t" "u":1})"), false},
        {with_change(R"({"text":"t",})"), false},
        {with_change(R"({"text":"t","x":tru})"), false},
        {with_change(edit) + " x", false},
        {"\xEF\xBB" + with_change(edit), false},
        {"\0"s + with_change(edit), false},
        // The nesting bound, counted from the message, wherever the nesting hides.
        {with_params(R"({"textDocument":{"uri":"u","version":1},"contentChanges":[],"x":)" + nested(126) + "}"), true},
        {with_params(R"({"textDocument":{"uri":"u","version":1},"contentChanges":[],"x":)" + nested(127) + "}"), false},
        {with_change(R"({"text":"t","x":)" + nested(124) + "}"), true},
        {with_change(R"({"text":"t","x":)" + nested(125) + "}"), false},
        {with_change(R"({"text":"t","x":)" + std::string(100000, '[') + "}"), false},
        {R"({"jsonrpc":"2.0","method":"textDocument/didChange","x":)" + nested(127) + R"(,"params":)" +
             R"({"textDocument":{"uri":"u","version":1},"contentChanges":[]}})",
         true},
        {R"({"jsonrpc":"2.0","method":"textDocument/didChange","x":)" + nested(128) + R"(,"params":)" +
             R"({"textDocument":{"uri":"u","version":1},"contentChanges":[]}})",
         false},
    };
    for (const Case& c : cases) {
        // Only the first 200 bytes go into the trace, so the 100000-bracket case names itself
        // without filling the log.
        SCOPED_TRACE(::testing::PrintToString(c.body.substr(0, 200)));
        expect_same_outcome(c.body, c.direct);
    }
}

// A full rewrite sent as 30000 ranged edits from the last line up: the direct road must keep the
// array's order and agree with the tree road on a large body.
TEST(LspChangeDecode, AReplaceAllArrivesWholeInOrder) {
    std::string changes;
    for (int line = 29999; line >= 0; --line) {
        const std::string character = std::to_string(std::to_string(line).size() + 2);
        changes += (line == 29999 ? "" : ",") + R"({"range":{"start":{"line":)"s + std::to_string(line) +
                   R"(,"character":)" + character + R"(},"end":{"line":)" + std::to_string(line) + R"(,"character":)" +
                   character + R"(}},"rangeLength":1,"text":"n\u00e9"})";
    }
    const std::string body =
        with_params(R"({"textDocument":{"uri":"file:///big.cir","version":9},"contentChanges":[)" + changes + "]}");
    const std::optional<Message> direct = decode_change_notification(body);
    // Asserting change here proves the direct road took the body before it is compared with the
    // tree road.
    ASSERT_TRUE(direct && direct->change);
    const Outcome old_road = by_tree(body);
    ASSERT_TRUE(old_road.decoded);
    EXPECT_TRUE(same_params(*direct->change, old_road.params));
    ASSERT_EQ(direct->change->content_changes.size(), 30000U);
    EXPECT_EQ(direct->change->content_changes.back().range->start, (Position{0, 3}));
    EXPECT_EQ(direct->change->content_changes.back().range_length, 1U);
    EXPECT_EQ(direct->change->content_changes.front().text, "n\xC3\xA9");
}

}  // namespace
}  // namespace net_vane::lsp
