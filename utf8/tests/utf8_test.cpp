#include "utf8/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace utf8 {
namespace {

struct Case {
    std::string bytes;
    Sequence first;  // what sequence_at(bytes, 0) finds
};

// One row per rule of the table of well-formed byte sequences, at both edges of each range.
const std::vector<Case>& cases() {
    static const std::vector<Case> table{
        {std::string(1, '\0'), {1, true}},
        {"A", {1, true}},
        {"\x7F", {1, true}},
        {"\xC2\x80", {2, true}},          // U+0080, the first two-byte character
        {"\xDF\xBF", {2, true}},          // U+07FF
        {"\xE0\xA0\x80", {3, true}},      // U+0800
        {"\xED\x9F\xBF", {3, true}},      // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", {3, true}},      // U+E000, just above them
        {"\xEF\xBF\xBF", {3, true}},      // U+FFFF
        {"\xF0\x90\x80\x80", {4, true}},  // U+10000
        {"\xF4\x8F\xBF\xBF", {4, true}},  // U+10FFFF, the last code point
        // Stray continuation bytes and bytes that never start a character.
        {"\x80", {1, false}},
        {"\xBF", {1, false}},
        {"\xFE", {1, false}},
        {"\xFF", {1, false}},
        // Overlong forms: a shorter sequence exists for the same code point.
        {"\xC0\x80", {1, false}},
        {"\xC1\xBF", {1, false}},
        {"\xE0\x80\x80", {1, false}},
        {"\xE0\x9F\xBF", {1, false}},
        {"\xF0\x80\x80\x80", {1, false}},
        {"\xF0\x8F\xBF\xBF", {1, false}},
        // Surrogates.
        {"\xED\xA0\x80", {1, false}},
        {"\xED\xBF\xBF", {1, false}},
        // Above U+10FFFF.
        {"\xF4\x90\x80\x80", {1, false}},
        {"\xF5\x80\x80\x80", {1, false}},
        {"\xF7\xBF\xBF\xBF", {1, false}},
        {"\xF8\x88\x80\x80\x80", {1, false}},
        // Cut short by the end of the text: the whole stump is one ill-formed subsequence.
        {"\xC2", {1, false}},
        {"\xE2\x82", {2, false}},
        {"\xF0\x9F\x98", {3, false}},
        // Cut short by a byte that does not continue it.
        {"\xE2\x82"
         "A",
         {2, false}},
        {"\xF0\x9F\x98"
         "A",
         {3, false}},
        {"\xC3\xC3\xA9", {1, false}},
        {"\xE2\xF0\x9F\x98\x80", {1, false}},
    };
    return table;
}

TEST(Utf8, EachSequenceIsReadAsTheStandardsTableSays) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const Sequence found = sequence_at(c.bytes, 0);
        EXPECT_EQ(found.length, c.first.length);
        EXPECT_EQ(found.well_formed, c.first.well_formed);
        // A text is valid exactly when its first character is well formed and fills it.
        const bool whole = c.first.well_formed && c.first.length == c.bytes.size();
        EXPECT_EQ(is_valid(c.bytes), whole);
    }
}

TEST(Utf8, SequencesAreReadWhereTheyStandNotOnlyAtTheStart) {
    const std::string text = "ab\xC3\xA9\xE2\x82";
    EXPECT_EQ(sequence_at(text, 1).length, 1U);
    EXPECT_TRUE(sequence_at(text, 2).well_formed);
    EXPECT_EQ(sequence_at(text, 2).length, 2U);
    EXPECT_FALSE(sequence_at(text, 3).well_formed);  // the middle of a character
    EXPECT_FALSE(sequence_at(text, 4).well_formed);
    EXPECT_EQ(sequence_at(text, 4).length, 2U);
}

// Long runs of ASCII are skipped a block at a time; a fault anywhere, on either side of a block
// edge, must still be found, and a character across a block edge must still pass.
TEST(Utf8, ValidityHoldsAtEveryPlaceInALongText) {
    for (const Case& c : cases()) {
        for (std::size_t at = 0; at <= 40; ++at) {
            std::string text(40, 'x');
            text.insert(at, c.bytes);
            const bool valid = c.first.well_formed && c.first.length == c.bytes.size();
            ASSERT_EQ(is_valid(text), valid) << ::testing::PrintToString(c.bytes) << " at " << at;
        }
    }
}

}  // namespace
}  // namespace utf8
