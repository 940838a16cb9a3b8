// The header block in front of a message body.

#include "lsp/header.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace net_vane::lsp {
namespace {

// Leading zeros and one plus sign are taken, and the value may reach the largest 64-bit unsigned
// number; one past it, a minus sign, two plus signs, inner or leading space, hex and exponents are
// refused.
TEST(LspHeader, ContentLengthIsAnUnsignedDecimalWithAnOptionalPlus) {
    EXPECT_EQ(parse_content_length("0"), 0U);
    EXPECT_EQ(parse_content_length("+42"), 42U);
    EXPECT_EQ(parse_content_length("007"), 7U);
    EXPECT_EQ(parse_content_length("18446744073709551615"), 18446744073709551615ULL);
    for (const char* bad : {"", "+", "-1", "18446744073709551616", "1 2", "0x10", "1e3", "++1", " 1"}) {
        EXPECT_FALSE(parse_content_length(bad)) << bad;
    }
}

// The charset must read utf-8 or utf8 in lower case, unquoted, after a media type; only the first
// charset parameter counts, so utf-8 then latin1 passes and the reverse fails.
TEST(LspHeader, ContentTypeMustNameUtf8) {
    for (const char* good : {"application/vscode-jsonrpc; charset=utf-8", "application/vscode-jsonrpc;charset=utf8",
                             "x; a=b;  charset=utf-8  ", "x; charset=utf-8; charset=latin1"}) {
        EXPECT_TRUE(is_utf8_content_type(good)) << good;
    }
    for (const char* bad : {"application/vscode-jsonrpc", "application/vscode-jsonrpc; charset=UTF-8",
                            "x; charset=latin1; charset=utf-8", "x; charset=\"utf-8\"", "charset=utf-8", ""}) {
        EXPECT_FALSE(is_utf8_content_type(bad)) << bad;
    }
}

// Field names match case-sensitively, so content-length is ignored and leaves the length missing;
// a repeated Content-Length keeps the last value; a third field, a malformed line or a
// Content-Type without UTF-8 makes add_field refuse.
TEST(LspHeader, BlockTakesAtMostTwoFieldsMatchedExactly) {
    struct Case {
        std::vector<const char*> lines;
        bool decodable;
        std::optional<std::uint64_t> length;
    };
    const std::vector<Case> cases{
        {{"Content-Length: 12"}, true, 12},
        {{"Content-Length:12  "}, true, 12},
        {{"Content-Type: a; charset=utf8", "Content-Length: 3"}, true, 3},
        {{"X-Other: whatever", "Content-Length: 3"}, true, 3},
        {{"content-length: 3"}, true, std::nullopt},  // another field, ignored: the length is missing
        {{"Content-Length: 3", "Content-Length: 4"}, true, 4},
        {{"Content-Length: 3", "A: b", "C: d"}, false, std::nullopt},
        {{"Content-Length: x"}, false, std::nullopt},
        {{"Content-Length 3"}, false, std::nullopt},
        {{"Content-Length : 3"}, false, std::nullopt},
        {{": 3"}, false, std::nullopt},
        {{"Content-Type: text/plain", "Content-Length: 3"}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        HeaderBlock block;
        bool decodable = true;
        for (const char* line : c.lines) {
            // Once a line is refused, the && keeps later lines from being added.
            decodable = decodable && block.add_field(line);
        }
        SCOPED_TRACE(c.lines.front());
        EXPECT_EQ(decodable, c.decodable);
        if (decodable) {
            EXPECT_EQ(block.content_length(), c.length);
        }
    }
}

}  // namespace
}  // namespace net_vane::lsp
