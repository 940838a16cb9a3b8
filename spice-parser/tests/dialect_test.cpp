/*
 * Checks how setting texts become dialects and analysis modes, and back. parse_dialect trims ASCII
 * and Unicode white space and ignores ASCII case only, rejecting the other texts shown;
 * parse_dialect_or_default turns each rejection into Hspice. parse_analysis_mode gives Auto for
 * any text it does not know. Each dialect's and mode's setting text parses back to itself, and
 * display names are fixed strings.
 */
#include "spice/dialect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spice {
namespace {

TEST(ParseDialect, TrimsUnicodeWhiteSpaceAndIgnoresAsciiCase) {
    const std::vector<std::pair<std::string, std::optional<Dialect>>> cases = {
        {"hspice", Dialect::Hspice},
        {" NGSpice\t", Dialect::Ngspice},
        {"LTSPICE", Dialect::Ltspice},
        {"\u00A0ltspice\u3000", Dialect::Ltspice},
        {"\u2028HSpice\u0085", Dialect::Hspice},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"spice", std::nullopt},
        {"ng spice", std::nullopt},
        {"hspice2", std::nullopt},
        {"hspice\u200B", std::nullopt},  // zero-width space is not white space
        {"\u0130spice", std::nullopt},   // no Unicode case folding
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_dialect(text), expected) << "«" << text << "»";
        // Every rejected text falls back to Hspice.
        EXPECT_EQ(parse_dialect_or_default(text), expected.value_or(Dialect::Hspice)) << "«" << text << "»";
    }
}

TEST(ParseAnalysisMode, AnyOtherTextIsAuto) {
    // Trimming and case follow the dialect rules: "\tfull\r\n" is Full, but "full mode" and
    // "extract" fall to Auto.
    const std::vector<std::pair<std::string, AnalysisMode>> cases = {
        {"auto", AnalysisMode::Auto},      {"Extracted ", AnalysisMode::Extracted},
        {"FULL", AnalysisMode::Full},      {"\tfull\r\n", AnalysisMode::Full},
        {"none", AnalysisMode::Auto},      {"", AnalysisMode::Auto},
        {"full mode", AnalysisMode::Auto}, {"extract", AnalysisMode::Auto},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_analysis_mode(text), expected) << "«" << text << "»";
    }
}

TEST(DialectTexts, SettingTextsRoundTripAndDisplayNames) {
    for (const Dialect dialect : {Dialect::Hspice, Dialect::Ngspice, Dialect::Ltspice}) {
        EXPECT_EQ(parse_dialect(dialect_setting_text(dialect)), dialect);
    }
    for (const AnalysisMode mode : {AnalysisMode::Auto, AnalysisMode::Full, AnalysisMode::Extracted}) {
        EXPECT_EQ(parse_analysis_mode(analysis_mode_setting_text(mode)), mode);
    }
    EXPECT_EQ(dialect_setting_text(Dialect::Ltspice), "ltspice");
    EXPECT_EQ(dialect_display_name(Dialect::Hspice), "HSPICE");
    EXPECT_EQ(dialect_display_name(Dialect::Ngspice), "Ngspice");
    EXPECT_EQ(dialect_display_name(Dialect::Ltspice), "LTspice");
}

}  // namespace
}  // namespace spice
