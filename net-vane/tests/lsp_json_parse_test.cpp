// The message reader against the JSON library's strict parser: the same texts are accepted, they
// give the same values (number kinds included), and the nesting bound holds wherever the nesting
// hides. Long strings put the stops between escapes at every offset of the word-at-a-time
// search.

#include "lsp/json_parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net_vane::lsp {
namespace {

using Json = nlohmann::json;
using namespace std::string_literals;

// Equal values of equal kinds at every level: the library's == takes 1 and 1u (and 1.0) as equal.
::testing::AssertionResult same_value(const Json& mine, const Json& library) {
    if (mine.type() != library.type()) {
        return ::testing::AssertionFailure() << mine.type_name() << " where the library has " << library.type_name();
    }
    if (mine.is_array() || mine.is_object()) {
        if (mine.size() != library.size()) {
            return ::testing::AssertionFailure() << mine.dump() << " against " << library.dump();
        }
        for (auto a = mine.begin(), b = library.begin(); a != mine.end(); ++a, ++b) {
            if (mine.is_object() && a.key() != b.key()) {
                return ::testing::AssertionFailure() << "member " << a.key() << " against " << b.key();
            }
            if (auto inner = same_value(*a, *b); !inner) {
                return inner;
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (mine != library || mine.dump() != library.dump()) {
        return ::testing::AssertionFailure() << mine.dump() << " against " << library.dump();
    }
    return ::testing::AssertionSuccess();
}

void expect_as_library(const std::string& text, bool accepted) {
    const Json library = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    ASSERT_EQ(!library.is_discarded(), accepted) << "the case's expectation disagrees with the library";
    const std::optional<Json> mine = parse_json_bounded(text);
    ASSERT_EQ(mine.has_value(), accepted);
    if (mine) {
        EXPECT_TRUE(same_value(*mine, library));
    }
}

TEST(LspJsonParse, AcceptsAndBuildsWhatTheLibraryDoes) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::string long_run(40, 'x');
    const std::vector<Case> cases{
        {R"({"jsonrpc":"2.0","id":7,"method":"m","params":{"a":[1,-2,3.5,true,false,null,"s"]}})", true},
        {" \t\r\n[ ] \n", true},
        {"", false},
        {"   ", false},
        {"\f[]", false},
        // Numbers: their kinds, bounds and grammar.
        {"[0,-0,-0.0,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]", true},
        {"[1e3,1E+3,2.5e-3,1e-400,123456789012345678901234567890]", true},
        {"1e400", false},
        {"-1e400", false},
        {"01", false},
        {"1.", false},
        {".5", false},
        {"1e", false},
        {"1e+", false},
        {"-", false},
        {"+1", false},
        {"[1 2]", false},
        {"0x10", false},
        // Literals and structure.
        {"[true,false,null]", true},
        {"tru", false},
        {"nulll", false},
        {"[1,]", false},
        {R"({"a":1,})", false},
        {R"({"a" 1})", false},
        {"{1:2}", false},
        {R"({"a":1}})", false},
        {"[", false},
        {R"({"a":)", false},
        {R"({"a":1,"a":2,"b":{"a":[],"a":{}}})", true},  // a repeated member keeps its last value
        // What surrounds the value: a byte order mark, a NUL that ends the input.
        {"\xEF\xBB\xBF{}", true},
        {"\xEF\xBB{}", false},
        {" {} \0 anything"s, true},
        {"\0{}"s, false},
        {"[1,\0]"s, false},
        {"{} x", false},
        // Escapes.
        {R"(["\"\\\/\b\f\n\r\t"])", true},
        {R"(["\u0041\u00e9\u20ac\uD83D\uDE00\u0000"])", true},
        {R"(["\ud800"])", false},
        {R"(["\udc00"])", false},
        {R"(["\ud800\u0041"])", false},
        {R"(["\ud800x"])", false},
        {R"(["\udbff\udfff"])", true},
        {R"(["\u12"])", false},
        {R"(["\u12g4"])", false},
        {R"(["\x"])", false},
        {R"(["\)", false},
        {"[\"" + long_run + R"(\ud800)" + long_run + "\"]", false},
        {"[\"" + long_run + R"(\uDBFF\uDFFF)" + long_run + "\"]", true},
        // Raw bytes in strings: control characters refused, DEL and UTF-8 taken as they are.
        {"[\"a\x7F\"]", true},
        {"[\"a\tb\"]", false},
        {"[\"" + long_run + "\x1F" + long_run + "\"]", false},
        {"[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]", true},
        {"[\"" + long_run + "\xC3\"]", false},
        {"[\"" + long_run + "\xC3\x28" + long_run + "\"]", false},
        {"[\"" + long_run + "\xED\xA0\x80" + long_run + "\"]", false},
        {"[\"" + long_run + "\xC0\xAF" + long_run + "\"]", false},
        {"[\"" + long_run + "\xF4\x90\x80\x80\"]", false},
        {"[\"" + long_run + "\xFF\"]", false},
        {"[\"" + long_run, false},
        {"[\xC3\xA9]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text.substr(0, 120)));
        expect_as_library(c.text, c.accepted);
    }
}

TEST(LspJsonParse, EveryStopIsFoundWhereverItFallsInAWord) {
    // A stop after k plain bytes, for k across two words and the tail after them.
    const std::vector<std::string> stops{"\\n",  "\\\"", "\\\\", "\\u00e9", "\xC3\xA9", "\xF0\x9F\x98\x80",
                                         "\x7F", "\x01", "\x1F", "\xC3",    "\"",       "\x80"};
    for (const std::string& stop : stops) {
        for (std::size_t k = 0; k <= 17; ++k) {
            const std::string text = "[\"" + std::string(k, 'a') + stop + std::string(17 - k, 'b') + "\"]";
            SCOPED_TRACE(::testing::PrintToString(text));
            expect_as_library(text, !Json::parse(text, nullptr, false).is_discarded());
        }
    }
}

TEST(LspJsonParse, NestingIsBoundedWhereverItHides) {
    const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    const std::string long_string = "\"" + std::string(1 << 20, 's') + "\"";
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::vector<Case> cases{
        {nested(128), true},
        {nested(129), false},
        {std::string(127, '[') + "{}" + std::string(127, ']'), true},
        {std::string(128, '[') + "{}" + std::string(128, ']'), false},
        {R"({"a":{"b":)" + nested(126) + "}}", true},
        {R"({"a":{"b":)" + nested(127) + "}}", false},
        // After a long string, and in a member following one.
        {"[" + long_string + "," + nested(127) + "]", true},
        {"[" + long_string + "," + nested(128) + "]", false},
        {R"({"text":)" + long_string + R"(,"deep":)" + nested(200) + "}", false},
        // Brackets inside strings are no nesting.
        {"[\"" + std::string(100000, '[') + "\"]", true},
        {"[\"" + std::string(100000, '{') + R"(\"\\)" + std::string(1000, '[') + "\"]", true},
        // Far too deep is refused without exhausting the stack.
        {std::string(2'000'000, '['), false},
        {std::string(1'000'000, '[') + std::string(1'000'000, ']'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(parse_json_bounded(c.text).has_value(), c.accepted);
    }
    EXPECT_TRUE(parse_json_bounded(nested(3), 3));
    EXPECT_FALSE(parse_json_bounded(nested(4), 3));
    EXPECT_FALSE(parse_json_bounded("[]", 0));
    EXPECT_TRUE(parse_json_bounded("1", 0));
}

TEST(LspJsonParse, ALongTextWithEscapesReadsBackWhole) {
    std::string text;
    for (int line = 0; line < 20000; ++line) {
        text +=
            "M" + std::to_string(line) + " d g s b nch w=1u \"q\" \\ \t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\r\n";
    }
    text += '\x01';
    const std::string body = Json{{"text", text}}.dump();
    const std::optional<Json> parsed = parse_json_bounded(body);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->at("text").get_ref<const std::string&>(), text);
}

}  // namespace
}  // namespace net_vane::lsp
