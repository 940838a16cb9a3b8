/*
 * Checks the conversions between byte offsets into UTF-8 text and LSP positions (a line plus a
 * column in UTF-16 units), and how netlist diagnostics become LSP diagnostics and locations. Two
 * table-driven suites cover each direction on empty text, CRLF line ends, multi-byte characters,
 * invalid bytes and out-of-range input. A round trip then checks every character boundary of a
 * mixed text. The diagnostic tests compare the batch conversion with the single one, and check
 * that a nested include problem lands on the root text's directive.
 */
#include "convert.hpp"

#include <gtest/gtest.h>

#include <string>

namespace net_vane {
namespace {

using lsp::Position;

// U+1F600 (four bytes, two UTF-16 units) and U+00E9 (two bytes, one unit).
constexpr std::string_view GRIN = "\xF0\x9F\x98\x80";
constexpr std::string_view E_ACUTE = "\xC3\xA9";

// One row of the table: the byte offset fed in and the position expected back. The name field
// becomes the test's suffix through the lambda passed to the instantiation.
struct OffsetCase {
    const char* name;
    std::string text;
    std::size_t offset;
    Position position;
};

class OffsetToPosition : public testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetToPosition, Converts) {
    EXPECT_EQ(offset_to_position(GetParam().text, GetParam().offset), GetParam().position);
}

// Bytes 0..3 are the emoji, 4 is 'b', 5 is the newline, 6..7 the two-byte character and 8 is 'c'.
// So the second text line starts at offset 6 and the text ends at 9, and offset 4 gives column 2
// because the emoji takes two UTF-16 units.
const std::string EMOJI_LINE = std::string(GRIN) + "b\n" + std::string(E_ACUTE) + "c";

// Only the newline ends a line: in "a\r\nb" the carriage return sits at column 1 and offset 3
// starts the second line. Offsets past the end clamp to the last position, even 9 on empty text.
// The invalid-bytes literal is split so that 'a' is not read as one more hex digit of the \xFE
// escape.
INSTANTIATE_TEST_SUITE_P(
    Table, OffsetToPosition,
    testing::Values(OffsetCase{"empty", "", 0, {0, 0}}, OffsetCase{"empty_past_end", "", 9, {0, 0}},
                    OffsetCase{"carriage_return", "a\r\nb", 1, {0, 1}},
                    OffsetCase{"before_newline", "a\r\nb", 2, {0, 2}}, OffsetCase{"after_newline", "a\r\nb", 3, {1, 0}},
                    OffsetCase{"at_end", "a\r\nb", 4, {1, 1}}, OffsetCase{"past_end", "a\r\nb", 100, {1, 1}},
                    OffsetCase{"after_final_newline", "x\n", 2, {1, 0}},
                    OffsetCase{"after_emoji", EMOJI_LINE, 4, {0, 2}}, OffsetCase{"after_b", EMOJI_LINE, 5, {0, 3}},
                    OffsetCase{"after_two_byte", EMOJI_LINE, 8, {1, 1}},
                    // Inside a character: counted as its start.
                    OffsetCase{"inside_emoji_1", EMOJI_LINE, 1, {0, 0}},
                    OffsetCase{"inside_emoji_3", EMOJI_LINE, 3, {0, 0}},
                    OffsetCase{"inside_two_byte", EMOJI_LINE, 7, {1, 0}},
                    // Bytes that are no UTF-8 count one unit each and never stall the walk.
                    OffsetCase{"invalid_bytes",
                               "\xFF\xFE"
                               "a",
                               3,
                               {0, 3}}),
    [](const testing::TestParamInfo<OffsetCase>& info) { return std::string(info.param.name); });

// The reverse row: the position fed in and the byte offset expected back.
struct PositionCase {
    const char* name;
    std::string text;
    Position position;
    std::size_t offset;
};

class PositionToOffset : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionToOffset, ConvertsAndClamps) {
    EXPECT_EQ(position_to_offset(GetParam().text, GetParam().position), GetParam().offset);
}

// A column beyond a line's end clamps to just before its newline, so {0,5} on "a\r\nb" gives 2,
// past the carriage return. A line beyond the last clamps to the end of the text. The largest
// 32-bit values clamp to 9 on the emoji line without wrapping.
INSTANTIATE_TEST_SUITE_P(Table, PositionToOffset,
                         testing::Values(PositionCase{"empty", "", {0, 0}, 0}, PositionCase{"empty_far", "", {3, 7}, 0},
                                         PositionCase{"column_past_crlf_line", "a\r\nb", {0, 5}, 2},
                                         PositionCase{"carriage_return_is_a_column", "a\r\nb", {0, 1}, 1},
                                         PositionCase{"line_past_end", "a\r\nb", {7, 0}, 4},
                                         PositionCase{"last_column", "a\r\nb", {1, 1}, 4},
                                         PositionCase{"empty_last_line", "x\n", {1, 0}, 2},
                                         PositionCase{"beyond_last_line", "x\n", {2, 0}, 2},
                                         PositionCase{"after_emoji", EMOJI_LINE, {0, 2}, 4},
                                         PositionCase{"between_surrogates", EMOJI_LINE, {0, 1}, 5},
                                         PositionCase{"second_line", EMOJI_LINE, {1, 1}, 8},
                                         PositionCase{"huge_column", EMOJI_LINE, {1, 4294967295U}, 9},
                                         PositionCase{"huge_line", EMOJI_LINE, {4294967295U, 0}, 9}),
                         [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(PositionRoundTrip, EveryCharacterBoundarySurvives) {
    const std::string text = "* " + std::string(GRIN) + "\r\nR1 a" + std::string(E_ACUTE) + " b 1k\n\nX1 " +
                             std::string(GRIN) + std::string(GRIN) + " sub";
    for (std::size_t offset = 0; offset <= text.size(); ++offset) {
        // A byte starts a character unless its top two bits are 10, the mark of a UTF-8
        // continuation byte, and the end of the text also counts. Offsets inside a character map
        // to its start, so only boundaries can come back unchanged.
        const bool boundary = offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
        if (!boundary) continue;
        EXPECT_EQ(position_to_offset(text, offset_to_position(text, offset)), offset) << offset;
    }
}

// Builds a diagnostic with the fifth member empty; the nested-include test sets root_span itself
// afterwards.
spice::NetlistDiagnostic diagnostic(std::string message, std::optional<std::string> code, spice::Span span,
                                    spice::Severity severity) {
    return {std::move(message), std::move(code), span, severity, std::nullopt};
}

TEST(ToLspDiagnostic, CarriesSeverityCodeAndMessage) {
    const std::string text = "R1 a b\n.include x.sp\n";
    const auto error =
        to_lsp_diagnostic(text, diagnostic("syntax error", std::nullopt, {0, 2}, spice::Severity::Error));
    EXPECT_EQ(error.range, (lsp::Range{{0, 0}, {0, 2}}));
    EXPECT_EQ(error.severity, lsp::DiagnosticSeverity::Error);
    EXPECT_EQ(error.code, std::nullopt);
    EXPECT_EQ(error.message, "syntax error");
    // An absent code and the unset source leave no key at all in the JSON.
    EXPECT_FALSE(nlohmann::json(error).contains("code"));
    EXPECT_FALSE(nlohmann::json(error).contains("source"));

    const auto warning =
        to_lsp_diagnostic(text, diagnostic("include cycle", "spice/include-cycle", {16, 20}, spice::Severity::Warning));
    // The second text line starts at offset 7 and ".include " is nine bytes long, so span 16..20
    // covers "x.sp" at columns 9 to 13.
    EXPECT_EQ(warning.range, (lsp::Range{{1, 9}, {1, 13}}));
    EXPECT_EQ(warning.severity, lsp::DiagnosticSeverity::Warning);
    EXPECT_EQ(nlohmann::json(warning)["code"], "spice/include-cycle");
}

TEST(ToLspDiagnostics, PlacesNestedIncludeProblemsOnTheRootDirective) {
    // The root reaches a.sp through its second line; a.sp's own broken include sits at bytes
    // 300..310 of a.sp, far beyond the end of the root text.
    const std::string root = "* top " + std::string(GRIN) + "\n.include a.sp\nR1 x y 1\n";
    // The first text line takes six bytes, the emoji and the newline, 11 in all, and ".include "
    // adds nine more. So bytes 20..24 are "a.sp" at columns 9 to 13 of the second line.
    const spice::Span directive{20, 24};
    auto nested = diagnostic("include file not found: 'deep.sp'", "spice/include-not-found", {300, 310},
                             spice::Severity::Warning);
    nested.root_span = directive;
    std::vector<spice::NetlistDiagnostic> list;
    list.push_back(diagnostic("first", std::nullopt, {0, 1}, spice::Severity::Error));
    list.push_back(nested);
    list.push_back(diagnostic("last", std::nullopt, {26, 27}, spice::Severity::Error));

    const auto converted = to_lsp_diagnostics(list, root);
    ASSERT_EQ(converted.size(), 3U);
    EXPECT_EQ(converted[0].message, "first");
    EXPECT_EQ(converted[1].message, "include file not found: 'deep.sp'");
    EXPECT_EQ(converted[1].range, (lsp::Range{{1, 9}, {1, 13}}));
    EXPECT_EQ(converted[2].message, "last");
    const lsp::Position end_of_root = offset_to_position(root, root.size());
    for (const auto& item : converted) {
        // Every converted range must end inside the 34-byte root text, which the nested span
        // 300..310 on its own would not.
        EXPECT_LE(item.range.end.line, end_of_root.line);
        EXPECT_LT(position_to_offset(root, item.range.end), root.size());
    }
}

TEST(ToLspDiagnostics, MatchesSingleConversionsInOrder) {
    const std::string text = "a\n" + std::string(GRIN) + "bc\r\n\nlast";
    std::vector<spice::NetlistDiagnostic> list;
    // Starts run two past the end of the 15-byte text and ends four past it, so clamped spans are
    // compared too.
    for (std::size_t start = 0; start <= text.size() + 2; ++start) {
        list.push_back(diagnostic(std::to_string(start), std::nullopt, {start, start + 2}, spice::Severity::Warning));
    }
    const auto converted = to_lsp_diagnostics(list, text);
    ASSERT_EQ(converted.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(converted[i], to_lsp_diagnostic(text, list[i])) << i;
    }
}

TEST(MakeLocation, ConvertsBothEnds) {
    // The second text line starts at offset 2; offset 6 follows the emoji's two units and offset 8
    // follows "yz".
    const auto location = make_location("file:///a.sp", "x\n" + std::string(GRIN) + "yz", 6, 8);
    EXPECT_EQ(location.uri, "file:///a.sp");
    EXPECT_EQ(location.range, (lsp::Range{{1, 2}, {1, 4}}));
}

}  // namespace
}  // namespace net_vane
