// The editor's formatting edit: options from the tab size, the end position of the replaced
// text, and no edit for a text that is already formatted.

#include "server/format_edits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace net_vane {
namespace {

TEST(DocumentEndPosition, CountsLineFeedsAndUtf16UnitsOfTheLastLine) {
    struct Case {
        std::string_view text;
        lsp::Position end;
    };
    const Case cases[] = {
        {"", {0, 0}},
        {"abc", {0, 3}},
        {"a\nb", {1, 1}},
        {"a\n", {1, 0}},
        {"a\r\nb\r\n", {2, 0}},  // "\r" is no line end
        {"a\n\r", {1, 1}},
        {"x\n\xC3\xA9\xE2\x82\xAC", {1, 2}},  // two- and three-byte characters: one unit each
        {"x\n\xF0\x9F\x98\x80z", {1, 3}},     // outside the BMP: two units
    };
    for (const Case& c : cases) {
        EXPECT_EQ(document_end_position(c.text), c.end) << ::testing::PrintToString(c.text);
    }
}

TEST(FormatEdits, ReplacesTheWholeTextOrAnswersNoEdit) {
    EXPECT_TRUE(format_edits("", 2).empty());
    EXPECT_TRUE(format_edits(".MODEL nch nmos\n", 2).empty());

    const std::vector<lsp::TextEdit> edits = format_edits("* c\n.model nch nmos\nr1 a   b 1", 2);
    ASSERT_EQ(edits.size(), 1U);
    // The range ends where the old text ends, not where the formatted one does.
    EXPECT_EQ(edits[0].range, (lsp::Range{{0, 0}, {2, 10}}));
    EXPECT_EQ(edits[0].new_text, spice::format_document("* c\n.model nch nmos\nr1 a   b 1", editor_format_options(2)));
    EXPECT_TRUE(edits[0].new_text.starts_with("* c\n.MODEL nch nmos\n"));
}

std::string long_element_line() {
    std::string line = "R1 a b 1k";
    for (int i = 0; i < 30; ++i) line += " p" + std::to_string(i) + "=" + std::to_string(i);
    return line + "\n";
}

// The first continuation line of the formatted text.
std::string first_continuation(const std::string& formatted) {
    const std::size_t start = formatted.find("\n+");
    if (start == std::string::npos) return {};
    return formatted.substr(start + 1, formatted.find('\n', start + 1) - start - 1);
}

TEST(FormatEdits, IndentsContinuationsByTheTabSize) {
    const std::string text = long_element_line();
    struct Case {
        std::uint32_t tab_size;
        std::string prefix;
    };
    const Case cases[] = {
        {0, "+  p"},
        {4, "+    p"},
    };
    for (const Case& c : cases) {
        const std::vector<lsp::TextEdit> edits = format_edits(text, c.tab_size);
        ASSERT_EQ(edits.size(), 1U) << c.tab_size;
        EXPECT_TRUE(first_continuation(edits[0].new_text).starts_with(c.prefix))
            << c.tab_size << ": " << edits[0].new_text;
    }
}

TEST(FormatEdits, AHugeTabSizeIndentsAtMostTheWidthLimit) {
    const std::vector<lsp::TextEdit> edits = format_edits(long_element_line(), UINT32_MAX);
    ASSERT_EQ(edits.size(), 1U);
    const std::string continuation = first_continuation(edits[0].new_text);
    EXPECT_EQ(continuation, "+" + std::string(120, ' ') + continuation.substr(121));
    EXPECT_LT(edits[0].new_text.size(), 31U * 140U);
}

}  // namespace
}  // namespace net_vane
