/*
 * Tests hover_token, which maps a byte offset in a text to the head token of the line holding it:
 * a directive keyword, lowered, with its byte span, or for an element line its first letter,
 * raised, with a one-byte span. Each Case lists offsets that must all give the same result. The
 * second test walks every offset past the end and through multi-byte characters, requiring a token
 * whose span stays inside the text.
 */
#include "spice/hover_token.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spice {
namespace {

// The two builders differ only in the third field: false for a directive keyword, true for an
// element letter.
HoverToken directive(std::string text, Span span) { return HoverToken{std::move(text), span, false}; }
HoverToken element_token(std::string letter, Span span) { return HoverToken{std::move(letter), span, true}; }

struct Case {
    std::string text;
    std::vector<std::size_t> offsets;
    std::optional<HoverToken> expected;
};

TEST(HoverToken, HeadOfTheLineWhereverTheOffsetLies) {
    // The keyword stops at a space or "(" and may hold "_" or start with a digit; a lone, doubled
    // or spaced dot, comments, "+" lines, numbers, non-ASCII first letters and blank text give
    // nothing. Spans count bytes, so the two-byte and three-byte spaces put ".end" at bytes 5 to
    // 9.
    const std::vector<Case> cases = {
        {".MODEL nmos nmos level=1", {0, 3, 7, 24}, directive(".model", {0, 6})},
        {"   .Param vdd=1.8", {0, 3, 10}, directive(".param", {3, 9})},
        {"r1 a b 1k", {0, 5}, element_token("R", {0, 1})},
        {"Xamp in out amp", {12}, element_token("X", {0, 1})},
        {".tran_op", {2}, directive(".tran_op", {0, 8})},
        {".ac", {0}, directive(".ac", {0, 3})},
        {".5", {0}, directive(".5", {0, 2})},
        {".model(x)", {0}, directive(".model", {0, 6})},
        {".option post=2", {9}, directive(".option", {0, 7})},
        {"\u00A0\u3000.end", {0, 6}, directive(".end", {5, 9})},
        {".", {0}, std::nullopt},
        {"..model", {0}, std::nullopt},
        {". model", {0}, std::nullopt},
        {"* comment", {3}, std::nullopt},
        {"+ 1k", {0}, std::nullopt},
        {"1.0 2.0", {0}, std::nullopt},
        {"   ", {1}, std::nullopt},
        {"\u00E9l a b", {0}, std::nullopt},
        {"", {0, 5}, std::nullopt},
        // The "\n" belongs to the line it ends; the text's end is on the empty last line.
        {"R1 a b\n", {0, 6}, element_token("R", {0, 1})},
        {"R1 a b\n", {7, 8, 100}, std::nullopt},
        {"V1 a 0 1\r\n.end", {0, 8, 9}, element_token("V", {0, 1})},
        {"V1 a 0 1\r\n.end", {10, 12, 14, 50}, directive(".end", {10, 14})},
        {"* c\n\n  c1 a b", {4}, std::nullopt},
        {"* c\n\n  c1 a b", {5, 13}, element_token("C", {7, 8})},
    };
    for (const Case& c : cases) {
        for (const std::size_t offset : c.offsets) {
            EXPECT_EQ(hover_token(c.text, offset), c.expected) << "«" << c.text << "» at " << offset;
        }
    }
}

// Offsets inside a multi-byte character never come from the protocol; they must still be safe.
TEST(HoverToken, OffsetInsideAMultiByteCharacterIsSafe) {
    // Every offset, up to one past the end, lies on the "R1" line or the ".end" line, and both
    // have a head token.
    const std::string text = "R1 \u00E9\u3000\n.end \u00E9";
    for (std::size_t offset = 0; offset <= text.size() + 1; ++offset) {
        const auto token = hover_token(text, offset);
        ASSERT_TRUE(token.has_value()) << offset;
        EXPECT_LE(token->span.end, text.size());
    }
}

}  // namespace
}  // namespace spice
