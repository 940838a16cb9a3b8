#include "spice/text.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace spice {
namespace {

constexpr const char* fffd = "\xEF\xBF\xBD";

TEST(DecodeUtf8, GivesTheCodePointOrOneReplacementByte) {
    struct Case {
        std::string bytes;
        char32_t code_point;
        std::size_t length;
    };
    const std::vector<Case> cases{
        {"A", U'A', 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xED\x9F\xBF", 0xD7FF, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        // Whatever is not a well-formed character decodes as U+FFFD over one byte, so that a walk
        // over any bytes advances and sees the next character where it starts.
        {"\x80", 0xFFFD, 1},
        {"\xC0\x80", 0xFFFD, 1},          // overlong
        {"\xE0\x9F\xBF", 0xFFFD, 1},      // overlong
        {"\xF0\x8F\xBF\xBF", 0xFFFD, 1},  // overlong
        {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 0xFFFD, 1},
        {"\xE2\x82", 0xFFFD, 1},  // cut short by the end
        {"\xE2\x82"
         "A",
         0xFFFD, 1},  // cut short by another character
        {"\xFF", 0xFFFD, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const DecodedChar decoded = decode_utf8(c.bytes, 0);
        EXPECT_EQ(static_cast<std::uint32_t>(decoded.code_point), static_cast<std::uint32_t>(c.code_point));
        EXPECT_EQ(decoded.length, c.length);
    }
}

TEST(Utf8Lossy, EachMaximalIllFormedSequenceBecomesOneReplacementMark) {
    struct Case {
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"plain/path.sp", "plain/path.sp"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80.sp", "caf\xC3\xA9 \xF0\x9F\x98\x80.sp"},
        {"a\xFF"
         "b",
         std::string("a") + fffd + "b"},
        {"\xE2\x82", fffd},                                            // truncated at the end
        {"\xE2\x82x", std::string(fffd) + "x"},                        // truncated before ASCII
        {"\xF0\x9F\x98", fffd},                                        // three of four bytes
        {"\xC0\xAF", std::string(fffd) + fffd},                        // overlong: no valid prefix
        {"\xED\xA0\x80", std::string(fffd) + fffd + fffd},             // surrogate
        {"\xF4\x90\x80\x80", std::string(fffd) + fffd + fffd + fffd},  // beyond U+10FFFF
        {"\x80\x80", std::string(fffd) + fffd},                        // lone continuation bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(to_utf8_lossy(c.bytes), c.shown);
    }
}

// The Unicode White_Space property, and nothing else: not the format characters beside it
// (U+180E, U+200B, U+2060, U+FEFF), not the C1 controls around U+0085.
TEST(WhiteSpace, IsExactlyTheUnicodeWhiteSpaceSet) {
    const std::set<char32_t> white_space{0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                         0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                         0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // Every code point up to past the last member, then the far ones.
    for (char32_t c = 0; c <= 0x3100; ++c) {
        ASSERT_EQ(is_white_space(c), white_space.count(c) == 1) << std::hex << static_cast<std::uint32_t>(c);
    }
    for (const char32_t c : {char32_t{0xFEFF}, char32_t{0xFFFD}, char32_t{0x10FFFF}, char32_t{0x110000}}) {
        EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(WhiteSpace, IsMeasuredInBytesAndOnlyOnWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t length;
    };
    const std::vector<Case> cases{
        {" ", 1},
        {"\t", 1},
        {"\r", 1},
        {"\xC2\x85", 2},      // U+0085 NEXT LINE
        {"\xC2\xA0", 2},      // U+00A0 NO-BREAK SPACE
        {"\xE3\x80\x80", 3},  // U+3000 IDEOGRAPHIC SPACE
        {"\xE2\x80\xA8", 3},  // U+2028 LINE SEPARATOR
        {"\x85", 0},          // the byte alone is no character
        {"\xE2\x80\x8B", 0},  // U+200B ZERO WIDTH SPACE is not white space
        {"\xE3\x80", 0},      // cut short
        {"x", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(white_space_length_at(c.text, 0), c.length);
    }
}

TEST(WhiteSpace, TrimAndSplitTakeEveryWhiteSpaceCharacter) {
    struct Case {
        std::string text;
        std::string trimmed;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases{
        {"  a b  ", "a b", {"a", "b"}},
        {"\xE3\x80\x80"
         "a\xC2\xA0"
         "b\xE2\x80\xA8",
         "a\xC2\xA0"
         "b",
         {"a", "b"}},
        {"\t\xC2\x85", "", {}},
        // A lone continuation byte at the end is no white space: trimming must not step into it.
        {"a\x85", "a\x85", {"a\x85"}},
        {"a\xA0 ", "a\xA0", {"a\xA0"}},
        // Neither is a character that only looks empty.
        {"\xE2\x80\x8B"
         "a",
         "\xE2\x80\x8B"
         "a",
         {"\xE2\x80\x8B"
          "a"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(trim(c.text), c.trimmed);
        const std::vector<std::string_view> words = split_white_space(c.text);
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.end()), c.words);
    }
}

}  // namespace
}  // namespace spice
