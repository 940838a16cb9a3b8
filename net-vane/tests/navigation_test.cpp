// Definitions, references and outline symbols computed from real analyses of small fixture
// trees.

#include "server/navigation.hpp"

#include <gtest/gtest.h>

#include "convert.hpp"
#include "server/file_uri.hpp"
#include "spice/analysis.hpp"
#include "test_support/analysis_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

using test_support::offset_of;
using test_support::symbols_of;

// Builds a location that starts and ends on one line; for example, at(self, 2, 7, 10) covers "nch"
// in ".model nch nmos", whose name begins after the seven characters ".model ".
lsp::Location at(std::string uri, std::uint32_t line, std::uint32_t start, std::uint32_t end) {
    return {std::move(uri), {{line, start}, {line, end}}};
}

// The URI that find() passes as the document's own, so a definition found inside TOP reports it.
constexpr std::string_view TOP_URI = "file:///proj/top.sp";

// Writes two fixture files into a temporary directory and analyzes TOP with that directory as the
// base, so its .include and .lib lines resolve from disk.
class FindDefinition : public ::testing::Test {
protected:
    FindDefinition() {
        // models.lib holds two sections that both define pch: its lines are 0 "* corners", 1 ".lib
        // ff", 2 ".model pch pmos", 3 ".endl", 4 ".lib tt", 5 ".model pch pmos", 6 ".endl tt".
        dir_.write("cells.sp", "* cells\n.subckt cell a b\n.ends\n");
        dir_.write("models.lib",
                   "* corners\n"
                   ".lib ff\n.model pch pmos\n.endl\n"
                   ".lib tt\n.model pch pmos\n.endl tt\n");
        spice::AnalysisOptions options;
        options.base_dir = dir_.path();
        test_support::DiskLoader loader;
        analysis_ = spice::analyze_document(TOP, options, loader);
        // The expected URIs are built from canonical paths, because the locations found for
        // included files must compare equal to them.
        cells_ = *path_to_file_uri(std::filesystem::canonical(dir_.path() / "cells.sp"));
        models_ = *path_to_file_uri(std::filesystem::canonical(dir_.path() / "models.lib"));
    }

    // Passing nullptr instead of the include context turns off every step that looks into included
    // files.
    std::optional<lsp::Location> find(std::size_t offset, bool with_includes = true) const {
        return find_definition(std::string(TOP_URI), TOP, analysis_.analysis.symbols, offset,
                               with_includes ? &analysis_.includes : nullptr);
    }

    // The trailing numbers are the line numbers that the expected locations use.
    static constexpr std::string_view TOP =
        ".include cells.sp\n"    // 0
        ".lib models.lib tt\n"   // 1
        ".model nch nmos\n"      // 2
        ".subckt buf a b\n"      // 3
        "M1 a b 0 0 nch\n"       // 4
        ".ends\n"                // 5
        "X1 in out buf\n"        // 6
        "X2 in out cell\n"       // 7
        "M2 d g s b pch\n"       // 8
        "X3 a b nowhere\n"       // 9
        "X4 c d NOWHERE\n"       // 10
        ".param vdd=1\n"         // 11
        "* comment\n"            // 12
        "M3 d g s b bin W=1u\n"  // 13
        "X5 a b ; note\n"        // 14
        "+ cell w=1\n"           // 15
        ".model bin.2 nmos\n"    // 16
        ".model BIN.1 nmos\n";   // 17

    test_support::TempDir dir_;
    spice::DocumentAnalysis analysis_;
    std::string cells_;
    std::string models_;
};

// The test name gives the search order: an include path, then a definition in the document, then
// one in an included file, then the first reference.
TEST_F(FindDefinition, FollowsIncludesThenLocalThenIncludedThenFirstReference) {
    const std::string self(TOP_URI);
    struct Case {
        std::size_t offset;
        std::optional<lsp::Location> expected;
    };
    const Case cases[] = {
        {offset_of(TOP, "cells.sp") + 8, at(cells_, 0, 0, 0)},  // end of the path token counts
        {offset_of(TOP, "models.lib"), at(models_, 0, 0, 0)},
        {offset_of(TOP, "tt"), at(models_, 4, 5, 7)},  // the section's header name
        {offset_of(TOP, "nch", 1), at(self, 2, 7, 10)},
        {offset_of(TOP, "buf", 1), at(self, 3, 8, 11)},  // a model reference finds a subcircuit
        {offset_of(TOP, "buf"), at(self, 3, 8, 11)},
        {offset_of(TOP, "cell\n"), at(cells_, 1, 8, 12)},
        {offset_of(TOP, "pch"), at(models_, 5, 7, 10)},   // only the selected section was kept
        {offset_of(TOP, "NOWHERE"), at(self, 9, 7, 14)},  // nowhere defined: the first reference
        {offset_of(TOP, "vdd"), at(self, 11, 7, 10)},
        {offset_of(TOP, "X1"), std::nullopt},  // an element's own name
        {offset_of(TOP, "comment"), std::nullopt},
        {offset_of(TOP, "bin "), at(self, 16, 7, 12)},     // a binned model: its first bin
        {offset_of(TOP, "cell w"), at(cells_, 1, 8, 12)},  // a subcircuit on a "+" line
        {offset_of(TOP, "note"), std::nullopt},
        {offset_of(TOP, "W=1u"), std::nullopt},
    };
    // The offset is streamed into the failure message because the cases carry no names.
    for (const Case& c : cases) EXPECT_EQ(find(c.offset), c.expected) << "offset " << c.offset;
}

TEST_F(FindDefinition, WithoutIncludesSkipsTheIncludeSteps) {
    EXPECT_EQ(find(offset_of(TOP, "cells.sp"), false), std::nullopt);
    EXPECT_EQ(find(offset_of(TOP, "cell\n"), false), at(std::string(TOP_URI), 7, 10, 14));
}

// An included document named by a relative path cannot become a file URL, so a definition found
// there ends the search with nothing.
TEST(FindDefinitionUrls, APathWithoutAFileUrlEndsTheSearch) {
    const std::string text = "X1 a b cell\n.include cells.sp\n";
    spice::IncludeContext includes;
    const std::string cells = ".subckt cell a b\n.ends\n";
    includes.documents.push_back(
        {"relative/cells.sp",
         std::make_shared<const spice::IncludedFile>(spice::IncludedFile{cells, symbols_of(cells)}), std::nullopt});
    // Bytes 21..29 of text are "cells.sp": 12 bytes for the first line plus 9 for ".include ".
    includes.links.push_back({false, "relative/cells.sp", std::nullopt, {21, 29}, {}});
    const spice::SymbolTable symbols = symbols_of(text);
    // The first reference would answer, but a definition that cannot be named stops the search.
    EXPECT_EQ(find_definition("untitled:1", text, symbols, 8, &includes), std::nullopt);
    EXPECT_EQ(find_definition("untitled:1", text, symbols, 22, &includes), std::nullopt);
    // With no includes the unnamed definition is never reached, so the first reference answers,
    // which is "cell" itself at columns 7..11.
    EXPECT_EQ(find_definition("untitled:1", text, symbols, 8, nullptr), at("untitled:1", 0, 7, 11));
}

TEST(FindDefinitionExtracted, FindsAReferenceFromTheTextWhenTheTableHasNone) {
    const std::string text = ".model nch nmos\nM1 d g s b nch\n.model pch.1 pmos\nM2 d g s\n+ b pch w=1\n";
    const spice::SymbolTable symbols =
        spice::analyze_text(text, spice::Dialect::Hspice, spice::parse_statements(text), true).symbols;
    EXPECT_EQ(find_definition("file:///a.sp", text, symbols, offset_of(text, "nch", 1), nullptr),
              at("file:///a.sp", 0, 7, 10));
    EXPECT_EQ(find_definition("file:///a.sp", text, symbols, offset_of(text, "pch w"), nullptr),
              at("file:///a.sp", 2, 7, 12));
    EXPECT_EQ(find_definition("file:///a.sp", text, symbols, offset_of(text, "w=1"), nullptr), std::nullopt);
}

// "amp" names both a model and a subcircuit, so the result depends on the kind at the offset;
// results are sorted by position and hold each location once.
TEST(FindReferences, CollectsRelatedKindsSortedAndOnce) {
    const std::string text =
        ".model amp nmos\n"  // 0
        ".subckt amp a b\n"  // 1
        ".ends\n"            // 2
        "X1 a b amp\n"       // 3
        "M1 d g s b AMP\n"   // 4
        ".param p=1\n"       // 5
        "X2 a b other\n";    // 6
    const spice::SymbolTable symbols = symbols_of(text);
    const std::string uri = "file:///r.sp";
    const lsp::Location model_def = at(uri, 0, 7, 10);
    const lsp::Location subckt_def = at(uri, 1, 8, 11);
    const lsp::Location x1 = at(uri, 3, 7, 10);
    const lsp::Location m1 = at(uri, 4, 11, 14);
    using Locations = std::vector<lsp::Location>;
    struct Case {
        std::size_t offset;
        bool declaration;
        Locations expected;
    };
    // From the model definition, or from "AMP", both definitions and both uses come back; from the
    // subcircuit definition, only its own definition comes back with the uses. A parameter has no
    // uses, and an element name or a type word like "nmos" gives nothing.
    const Case cases[] = {
        {offset_of(text, "amp", 2), false, {x1, m1}},
        {offset_of(text, "AMP"), true, {model_def, subckt_def, x1, m1}},
        {offset_of(text, "amp"), true, {model_def, subckt_def, x1, m1}},
        {offset_of(text, "amp", 1), true, {subckt_def, x1, m1}},  // a subcircuit's own kind only
        {offset_of(text, "amp", 1), false, {x1, m1}},
        {offset_of(text, "p="), true, {at(uri, 5, 7, 8)}},
        {offset_of(text, "p="), false, {}},
        {offset_of(text, "X1"), true, {}},
        {offset_of(text, "nmos"), true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_references(uri, text, symbols, c.offset, c.declaration), c.expected)
            << "offset " << c.offset << " declaration " << c.declaration;
    }
}

// Flattened hierarchical names keep their "/" levels: two elements, each found by its whole name.
TEST(FindReferences, FlattenedNamesAreWholeNames) {
    // The "/x/y" after ";" on the X1 line is a comment and adds no outline entry.
    const std::string text = "mnd#/mp1 47 13 57 57 pn2\nmnd#/mp2 47 25 57 57 pn2\nX1 a b cell ; x/y\n";
    const spice::SymbolTable symbols = symbols_of(text);
    const std::vector<lsp::DocumentSymbol> outline = to_document_symbols(symbols.outline, text);
    ASSERT_EQ(outline.size(), 3U);
    EXPECT_EQ(outline[0].name, "mnd#/mp1");
    EXPECT_EQ(outline[0].selection_range, (lsp::Range{{0, 0}, {0, 8}}));
    EXPECT_EQ(outline[1].name, "mnd#/mp2");
    EXPECT_EQ(outline[2].name, "X1");
    // An offset two bytes into "/mp2" still finds the whole name.
    const std::optional<spice::Occurrence> occurrence = spice::occurrence_at(symbols, offset_of(text, "/mp2") + 2);
    ASSERT_TRUE(occurrence.has_value());
    EXPECT_EQ(occurrence->name, "mnd#/mp2");
    // "pn2" starts at column 21: 8 columns for the name plus four fields of three columns each.
    EXPECT_EQ(find_references("u", text, symbols, offset_of(text, "pn2"), false),
              (std::vector<lsp::Location>{at("u", 0, 21, 24), at("u", 1, 21, 24)}));
}

TEST(FindReferences, CountsColumnsInUtf16Units) {
    const std::string text = "* \xF0\x9F\x98\x80\nX1 a\xC3\xA9 b amp\nX2 \xF0\x9F\x98\x80 b amp\n.model amp nmos\n";
    const spice::SymbolTable symbols = symbols_of(text);
    const std::vector<lsp::Location> found = find_references("u", text, symbols, offset_of(text, "amp"), true);
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0], at("u", 1, 8, 11));  // the two-byte letter counts one unit
    EXPECT_EQ(found[1], at("u", 2, 8, 11));  // the four-byte emoji counts two
    EXPECT_EQ(found[2], at("u", 3, 7, 10));
}

// The kinds map to outline kinds: a subcircuit is Namespace, an element Field, a parameter
// Variable and a model Class.
TEST(DocumentSymbols, NestsSubcircuitMembersAndLeavesLeavesWithoutChildren) {
    const std::string text =
        ".subckt amp in out\n"
        "R1 in out 1k\n"
        ".param g=2\n"
        ".ends\n"
        ".model \xF0\x9F\x98\x80m nmos\n";
    const std::vector<lsp::DocumentSymbol> symbols = to_document_symbols(symbols_of(text).outline, text);
    ASSERT_EQ(symbols.size(), 2U);
    const lsp::DocumentSymbol& amp = symbols[0];
    EXPECT_EQ(amp.name, "amp");
    EXPECT_EQ(amp.kind, lsp::SymbolKind::Namespace);
    EXPECT_EQ(amp.range.start, (lsp::Position{0, 0}));
    EXPECT_EQ(amp.range.end, (lsp::Position{3, 5}));  // its body, through its .ends line
    EXPECT_EQ(amp.selection_range, (lsp::Range{{0, 8}, {0, 11}}));
    ASSERT_EQ(amp.children.size(), 2U);
    EXPECT_EQ(amp.children[0].name, "R1");
    EXPECT_EQ(amp.children[0].kind, lsp::SymbolKind::Field);
    EXPECT_EQ(amp.children[0].selection_range, (lsp::Range{{1, 0}, {1, 2}}));
    EXPECT_EQ(amp.children[0].range, (lsp::Range{{1, 0}, {1, 12}}));
    EXPECT_EQ(amp.children[1].kind, lsp::SymbolKind::Variable);
    EXPECT_EQ(symbols[1].kind, lsp::SymbolKind::Class);
    // The name "😀m" spans columns 7..10, because the emoji counts as two UTF-16 units.
    EXPECT_EQ(symbols[1].selection_range, (lsp::Range{{4, 7}, {4, 10}}));

    // In the JSON, "children" appears only when there are children, and "detail" is left out.
    const nlohmann::json json = symbols;
    EXPECT_TRUE(json[0].contains("children"));
    EXPECT_FALSE(json[0]["children"][0].contains("children"));
    EXPECT_FALSE(json[1].contains("children"));
    EXPECT_FALSE(json[1].contains("detail"));
    EXPECT_EQ(json[1]["selectionRange"]["end"]["character"], 10);

    // Converting one outline entry on its own gives the same record as the whole-list conversion.
    EXPECT_EQ(to_document_symbol(text, symbols_of(text).outline[0]), amp);
}

TEST(DocumentSymbols, SubcircuitLeftOpenReachesTheEndOfTheText) {
    const std::string text = "* t\n.subckt amp in out\nR1 in out 1k\n* tail\n";
    const std::vector<lsp::DocumentSymbol> symbols = to_document_symbols(symbols_of(text).outline, text);
    ASSERT_EQ(symbols.size(), 1U);
    EXPECT_EQ(symbols[0].range, (lsp::Range{{1, 0}, {4, 0}}));
    EXPECT_EQ(symbols[0].selection_range, (lsp::Range{{1, 8}, {1, 11}}));
}

// The outline written straight as JSON is byte for byte the JSON of its records: nesting, a
// subcircuit left open, a nested one that drops the outer entry, names beyond ASCII and names
// that are not UTF-8, and a subcircuit holding enough children for its list to make room.
TEST(DocumentSymbols, WrittenStraightAsTheRecordsAreWritten) {
    std::string many = ".subckt top a b\n";
    // 200 child elements, so the children list grows past any small starting size.
    for (int k = 0; k < 200; ++k) many += "R" + std::to_string(k) + " a b 1\n";
    many += ".ends top\nX1 a b top\n";
    const std::vector<std::string> texts{
        "",
        ".subckt amp in out\nR1 in out 1k\n.param g=2\n.ends\n.model \xF0\x9F\x98\x80m nmos\n",
        "* t\n.subckt amp in out\nR1 in out 1k\n* tail\n",
        ".subckt a\nR1 x y 1\n.subckt b\nR2 x y 1\n.ends\nR3 x y 1\n.ends\n",
        "R\xC3\xA9\xFF x y 1\n.model m\xC3 nmos\n",
        many,
    };
    for (const std::string& text : texts) {
        const spice::SymbolTable symbols = symbols_of(text);
        // One position index serves both writers, so any difference comes from the writing alone.
        const PositionIndex index(text);
        std::string records;
        lsp::JsonWriter records_out(records);
        lsp::write_json(records_out, to_document_symbols(symbols.outline, index));
        std::string straight;
        lsp::JsonWriter straight_out(straight);
        write_document_symbols(straight_out, symbols.outline, index);
        // The text is streamed into the failure message to show which case failed.
        EXPECT_EQ(straight, records) << text;
    }
}

}  // namespace
}  // namespace net_vane
