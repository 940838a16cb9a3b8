// Hover texts: the line and port helpers, the summaries of names defined in the document or in
// an included one, and the choice between a reference entry and a summary.

#include "server/hover.hpp"

#include <gtest/gtest.h>

#include "spice/analysis.hpp"
#include "spice/reference_render.hpp"
#include "spice/reference_store.hpp"
#include "test_support/analysis_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

using test_support::offset_of;
using test_support::symbols_of;

TEST(LineAt, TakesTheLineAroundAnOffsetAndSurvivesStaleOffsets) {
    struct Case {
        std::string_view text;
        std::size_t offset;
        std::string_view line;
    };
    const Case cases[] = {
        {"ab\ncd", 0, "ab"},
        {"ab\ncd", 2, "ab"},  // on the "\n": the line it ends
        {"ab\ncd", 3, "cd"},
        {"ab\ncd", 99, "cd"},  // past the end: the last line
        {"a\r\nb", 0, "a\r"},  // "\r" stays
        {"x\n", 2, ""},        // the empty line after a final "\n"
        {"", 7, ""},
        // Offsets of an older analysis that cut a character fall back to its start.
        {"a\n\xE2\x82\xAC", 3, "\xE2\x82\xAC"},
        {"a\n\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80\nz", 2, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_at(c.text, c.offset), c.line) << ::testing::PrintToString(c.text) << " at " << c.offset;
    }
}

TEST(PortWords, TakesWordsAfterTheNameUpToTheFirstAssignment) {
    using Words = std::vector<std::string>;
    struct Case {
        std::string_view line;
        Words words;
    };
    const Case cases[] = {
        {".subckt amp in out vdd params: gain=2", {"in", "out", "vdd", "params:"}},
        {"  .SUBCKT amp a b c=1 d", {"a", "b"}},  // nothing after the first assignment
        {".subckt amp", {}},
        {".subckt amp a=1 b", {}},
        {"", {}},
        {"..subckt x a\u3000b\tc", {"a", "b", "c"}},  // every leading dot; Unicode white space
    };
    for (const Case& c : cases) EXPECT_EQ(port_words(c.line), c.words) << c.line;
}

constexpr std::string_view LOCAL =
    "  .model nch nmos level=1  \n"
    "M1 d g s b nch w=1u\n"
    ".param vdd=1.8\n"
    ".subckt amp in out vdd params: gain=2\n"
    "R1 in out 1k\n"
    ".ends\n"
    ".subckt bare\n"
    ".ends\n";

TEST(SymbolSummary, DescribesNamesDefinedInTheDocument) {
    const spice::SymbolTable symbols = symbols_of(LOCAL);
    const spice::IncludeContext none;
    struct Case {
        std::size_t offset;
        std::optional<std::string> summary;
    };
    const Case cases[] = {
        {offset_of(LOCAL, "nch"), "**.model `nch`** (file-local)\n\n```\n.model nch nmos level=1\n```"},
        // A reference shows its own element line, labelled as a model.
        {offset_of(LOCAL, "nch", 1), "**.model `nch`** (file-local)\n\n```\nM1 d g s b nch w=1u\n```"},
        {offset_of(LOCAL, "vdd"), "**.param `vdd`** (file-local)\n\n```\n.param vdd=1.8\n```"},
        {offset_of(LOCAL, "amp") + 3, "**`.subckt amp`** (file-local)\n\nPorts: `in, out, vdd, params:`"},
        {offset_of(LOCAL, "bare"), "**`.subckt bare`** (file-local)\n\nPorts: ``"},
        {offset_of(LOCAL, "R1"), std::nullopt},  // an element name nothing includes
        {offset_of(LOCAL, "level"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(symbol_summary(LOCAL, c.offset, symbols, none), c.summary) << "offset " << c.offset;
    }
}

TEST(SymbolSummary, DescribesElementNamesDefinedInIncludedFiles) {
    const test_support::TempDir dir;
    dir.write("defs.sp",
              "* definitions\n"
              "  .model Q1 npn bf=100  \n"
              ".subckt M7 d g s params: w=1\n"
              ".ends\n"
              ".subckt both a\n.ends\n"
              ".model both nmos\n");
    const std::string text =
        ".include defs.sp\n"
        "q1 c b e\n"
        "m7 d g s b nch\n"
        "M8 d g s b both\n"
        "M9 d g s b nch\n";
    spice::AnalysisOptions options;
    options.base_dir = dir.path();
    test_support::DiskLoader loader;
    const spice::DocumentAnalysis analysis = spice::analyze_document(text, options, loader);
    const spice::SymbolTable& symbols = analysis.analysis.symbols;
    const spice::IncludeContext& includes = analysis.includes;

    // The name shown is the one under the cursor, not the definition's spelling.
    EXPECT_EQ(symbol_summary(text, offset_of(text, "q1"), symbols, includes),
              "**`.model q1`** (included)\n\n```\n.model Q1 npn bf=100\n```");
    EXPECT_EQ(symbol_summary(text, offset_of(text, "m7"), symbols, includes),
              "**`.subckt m7`** (included)\n\nPorts: `d, g, s, params:`");
    EXPECT_EQ(symbol_summary(text, offset_of(text, "M9"), symbols, includes), std::nullopt);
    // A model reference on an M line stays a file-local summary even when defined elsewhere.
    EXPECT_EQ(symbol_summary(text, offset_of(text, "both"), symbols, includes),
              "**.model `both`** (file-local)\n\n```\nM8 d g s b both\n```");
}

TEST(SymbolSummary, SurvivesAnAnalysisOfALongerOlderText) {
    const std::string older = "M1 d g s b nch\n.model nch nmos\n";
    const spice::SymbolTable symbols = symbols_of(older);
    // The .model statement starts at byte 15, which now lies inside the second euro sign.
    const std::string current = "ab\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xACxxxxxxxxxx";
    EXPECT_EQ(symbol_summary(current, offset_of(older, "nch", 1), symbols, {}),
              "**.model `nch`** (file-local)\n\n```\n" + current + "\n```");
    EXPECT_EQ(symbol_summary("", offset_of(older, "nch", 1), symbols, {}),
              "**.model `nch`** (file-local)\n\n```\n\n```");
}

TEST(HoverMarkdown, PrefersTheReferenceEntryOfTheLineHead) {
    const spice::SymbolTable symbols = symbols_of(LOCAL);
    const std::size_t on_model_name = offset_of(LOCAL, "nch");
    const spice::HoverToken model{".model", {2, 8}, false};
    const spice::ReferenceEntry* entry = spice::lookup_token(spice::reference_store(), spice::Dialect::Ngspice, model);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(hover_markdown(model, spice::Dialect::Ngspice, LOCAL, on_model_name, symbols, {}),
              spice::render_reference(*entry, spice::Dialect::Ngspice));

    const std::size_t on_reference = offset_of(LOCAL, "nch", 1);
    const spice::HoverToken m_letter{"M", {28, 29}, true};
    EXPECT_EQ(hover_markdown(m_letter, spice::Dialect::Hspice, LOCAL, on_reference, symbols, {}),
              "**.model `nch`** (file-local)\n\n```\nM1 d g s b nch w=1u\n```");
}

}  // namespace
}  // namespace net_vane
