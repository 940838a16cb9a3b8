/*
 * Checks build_symbols, which walks the parsed statements of a netlist and yields a SymbolTable
 * plus diagnostics and a count of omitted diagnostics. The table holds occurrences in text order,
 * an outline tree, and definition and reference maps keyed by kind and case-folded name.
 * statements_of splits the text into lines and parses each one that begins a statement. build
 * keeps the text, statements and result together so that expected spans can be found in the same
 * string. Later tests cover the table's add and lookup helpers, outline_range, occurrence_at,
 * line_bounds and model_ref_at.
 */
#include "spice/symbols.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "spice/text.hpp"
#include "test_support/text_spans.hpp"

namespace spice {
namespace {

using test_support::span_of;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// The statements of a netlist: every line whose first non-blank character is "." or a letter,
// spanning the line without its "\n".
std::vector<SpannedStatement> statements_of(std::string_view text) {
    // Only lines starting with "." or a letter become statements. Comment lines, blank lines, "+"
    // continuation lines and lines starting with a digit are skipped; parse_statement reaches "+"
    // lines on its own.
    std::vector<SpannedStatement> statements;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a "\n"; it then runs to the text's end.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Leading blanks are trimmed only to test the first character. The span still starts at
        // the raw line start, and any "\r" stays inside it.
        const std::string_view body = trim_start(text.substr(start, end - start));
        if (!body.empty() && (body.front() == '.' || is_ascii_letter(body.front()))) {
            statements.push_back(SpannedStatement{Span{start, end}, parse_statement(text, start, end)});
        }
        // After a final line without "\n", start becomes size + 1, which also ends the loop.
        start = end + 1;
    }
    return statements;
}

// The span of the n-th (0-based) appearance of `needle` in `text`.
// The span of the whole line that holds the n-th appearance of `needle`, without its "\n".
Span line_of(std::string_view text, std::string_view needle, int nth = 0) {
    // For ".model nch\n.param vdd=1\n" and the needle "vdd", "vdd" starts at 18. The "\n" before
    // it is at 10, so the line starts at 11. The next "\n" is at 23, giving {11, 23}.
    const Span at = span_of(text, needle, nth);
    const std::size_t before = text.rfind('\n', at.start);
    const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
    const std::size_t after = text.find('\n', at.start);
    return Span{start, after == std::string_view::npos ? text.size() : after};
}

// Keeps the text together with the statements parsed from it and the build result, so expected
// spans can be located in built.text.
struct Built {
    std::string text;
    std::vector<SpannedStatement> statements;
    SymbolBuild build;
};

Built build(std::string text, bool extracted = false) {
    // The text is moved into built first, so the statements must be parsed from built.text and not
    // from the moved-from parameter.
    Built built{std::move(text), {}, {}};
    built.statements = statements_of(built.text);
    built.build = build_symbols(built.statements, extracted);
    return built;
}

// Structural errors are expected to carry no code, unlike the warnings below. Diagnostics are
// compared whole, so message, code, span and severity must all match.
NetlistDiagnostic error(std::string message, Span span) {
    return NetlistDiagnostic{std::move(message), std::nullopt, span, Severity::Error, std::nullopt};
}
// The message must match byte for byte, including the quotes around the name.
NetlistDiagnostic duplicate(std::string_view name, Span span) {
    return NetlistDiagnostic{"duplicate component name '" + std::string(name) + "'", "spice/duplicate-name", span,
                             Severity::Warning, std::nullopt};
}
NetlistDiagnostic unknown(std::string_view name, Span span) {
    return NetlistDiagnostic{"'" + std::string(name) + "' is not defined as a model or subcircuit",
                             "spice/unknown-model", span, Severity::Warning, std::nullopt};
}

// Only top-level names, in outline order; children are read separately through the children
// member.
std::vector<std::string> names(const std::vector<OutlineSymbol>& outline) {
    std::vector<std::string> out;
    for (const OutlineSymbol& symbol : outline) {
        out.push_back(symbol.name);
    }
    return out;
}

// Two names repeated in turn past the limit: the warnings kept are the first by position,
// whichever name they belong to, and the others are counted.
TEST(BuildSymbols, DuplicateWarningsPastTheLimitAreCountedNotKept) {
    // Each line is 9 bytes, so line i starts at 9 * i. Every line after the first two repeats R1
    // or C1. The kept warnings must be the first KEPT_DUPLICATE_WARNINGS lines by position,
    // whichever name they belong to, and the 5 remaining lines only counted. The starts are sorted
    // because the diagnostics' order is not fixed. Extracted mode reports no duplicates, so
    // nothing is omitted.
    const std::size_t lines = KEPT_DUPLICATE_WARNINGS + 5;
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += i % 2 == 0 ? "R1 a b 1\n" : "C1 a b 1\n";
    const Built built = build(text);
    EXPECT_EQ(built.build.omitted_diagnostics, 5U);
    ASSERT_EQ(built.build.diagnostics.size(), KEPT_DUPLICATE_WARNINGS);
    std::vector<std::size_t> starts;
    for (const NetlistDiagnostic& diagnostic : built.build.diagnostics) starts.push_back(diagnostic.span.start);
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < starts.size(); ++i) ASSERT_EQ(starts[i], i * 9) << i;
    EXPECT_EQ(build(text, true).build.omitted_diagnostics, 0U);
}

TEST(BuildSymbols, NoStatementsGiveAnEmptyTable) {
    for (const bool extracted : {false, true}) {
        // An empty statement list must give empty maps, outline and diagnostics in both modes.
        const SymbolBuild result = build_symbols({}, extracted);
        EXPECT_THAT(result.table.occurrences, IsEmpty());
        EXPECT_THAT(result.table.outline, IsEmpty());
        EXPECT_THAT(result.table.definitions, IsEmpty());
        EXPECT_THAT(result.table.references, IsEmpty());
        EXPECT_THAT(result.diagnostics, IsEmpty());
    }
}

TEST(BuildSymbols, RecordsDefinitionsReferencesAndOccurrencesInTextOrder) {
    // Each occurrence holds the name, its enclosing subcircuit ("" at top level), the name's span,
    // the statement's line span and a kind. Element references are recorded with NameKind::Model,
    // whether they name a model (nch) or a subcircuit (inv). M1 sits inside inv, so it appears as
    // inv's child rather than at top level.
    const Built b = build(
        ".model nch nmos level=1\n"
        ".param vdd=1.8\n"
        ".subckt inv in out\n"
        "M1 out in 0 0 nch w=1u\n"
        ".ends inv\n"
        "X1 a b inv\n");
    const SymbolTable& table = b.build.table;
    const std::string_view t = b.text;
    EXPECT_THAT(table.occurrences,
                ElementsAre(Occurrence{"nch", "", span_of(t, "nch"), line_of(t, ".model"), NameKind::Model},
                            Occurrence{"vdd", "", span_of(t, "vdd"), line_of(t, ".param"), NameKind::Param},
                            Occurrence{"inv", "", span_of(t, "inv"), line_of(t, ".subckt"), NameKind::Subckt},
                            Occurrence{"M1", "inv", span_of(t, "M1"), line_of(t, "M1"), NameKind::Instance},
                            Occurrence{"nch", "inv", span_of(t, "nch", 1), line_of(t, "M1"), NameKind::Model},
                            Occurrence{"X1", "", span_of(t, "X1"), line_of(t, "X1"), NameKind::Instance},
                            Occurrence{"inv", "", span_of(t, "inv", 2), line_of(t, "X1"), NameKind::Model}));
    ASSERT_EQ(names(table.outline), (std::vector<std::string>{"nch", "vdd", "inv", "X1"}));
    EXPECT_EQ(names(table.outline[2].children), std::vector<std::string>{"M1"});
    EXPECT_EQ(table.outline[2].statement_span, line_of(t, ".subckt"));
    EXPECT_EQ(table.outline[2].kind, NameKind::Subckt);
    EXPECT_EQ(table.outline[3].kind, NameKind::Instance);

    // Lookups ignore case but not kind: "NCH" finds the model, while a subcircuit named nch does
    // not exist.
    EXPECT_EQ(definition_of(table, NameKind::Model, "NCH"), span_of(t, "nch"));
    EXPECT_EQ(definition_of(table, NameKind::Param, "vdd"), span_of(t, "vdd"));
    EXPECT_EQ(definition_of(table, NameKind::Subckt, "Inv"), span_of(t, "inv"));
    EXPECT_EQ(definition_of(table, NameKind::Subckt, "nch"), std::nullopt);
    // An element's reference is filed under both Model and Subckt. X1's "inv" is found as a model
    // reference and M1's "nch" as a subcircuit reference, while params collect none.
    EXPECT_THAT(references_of(table, NameKind::Model, "inv"), ElementsAre(span_of(t, "inv", 2)));
    EXPECT_THAT(references_of(table, NameKind::Subckt, "NCH"), ElementsAre(span_of(t, "nch", 1)));
    EXPECT_THAT(references_of(table, NameKind::Param, "vdd"), IsEmpty());
    // Both references name something defined, so no unknown-model warning arises.
    EXPECT_THAT(b.build.diagnostics, IsEmpty());
}

TEST(BuildSymbols, StructuralErrors) {
    {
        // A stray ".ends" is reported on its own span {0, 5}, and R1 stays at top level with an
        // empty scope.
        const Built b = build(".ends\nR1 a b 1\n");
        EXPECT_THAT(b.build.diagnostics, ElementsAre(error("unexpected .ends without .subckt", Span{0, 5})));
        EXPECT_EQ(names(b.build.table.outline), std::vector<std::string>{"R1"});
        EXPECT_EQ(b.build.table.occurrences.at(0).scope, "");
    }
    {
        // The missing-.ends error spans the whole ".subckt" line, and R1 still becomes a's child.
        const Built b = build(".subckt a x\nR1 x y 1\n");
        EXPECT_THAT(b.build.diagnostics,
                    ElementsAre(error("missing .ends for subcircuit", line_of(b.text, ".subckt a"))));
        ASSERT_EQ(names(b.build.table.outline), std::vector<std::string>{"a"});
        EXPECT_EQ(names(b.build.table.outline[0].children), std::vector<std::string>{"R1"});
    }
    {
        // Each subcircuit left open gets its own error, outer first.
        const Built b = build(".subckt outer\n.subckt inner\nR1 x y 1\n");
        EXPECT_THAT(b.build.diagnostics, ElementsAre(error("missing .ends for subcircuit", line_of(b.text, "outer")),
                                                     error("missing .ends for subcircuit", line_of(b.text, "inner"))));
    }
}

// Only one outline entry is ever open, so nesting flattens the outline while scopes still
// follow the nesting exactly.
TEST(BuildSymbols, NestedSubcircuitsKeepOneOpenOutlineEntry) {
    // Opening b while a's entry is open replaces that entry, so a and R1 are not in the outline.
    // After b's ".ends" no entry is open, so R3 and R4 both land at top level. Scopes, in
    // contrast, keep R3 in a and R4 at top level.
    const Built b = build(
        ".subckt a\n"
        "R1 x y 1\n"
        ".subckt b\n"
        "R2 x y 1\n"
        ".ends\n"
        "R3 x y 1\n"
        ".ends\n"
        "R4 x y 1\n");
    const SymbolTable& table = b.build.table;
    EXPECT_THAT(b.build.diagnostics, IsEmpty());
    ASSERT_EQ(names(table.outline), (std::vector<std::string>{"b", "R3", "R4"}));
    EXPECT_EQ(names(table.outline[0].children), std::vector<std::string>{"R2"});
    // Returns the scope of the first occurrence with that exact name. "<missing>" makes an absent
    // name fail the comparison instead of matching "".
    const auto scope_of = [&](std::string_view name) {
        for (const Occurrence& o : table.occurrences) {
            if (o.name == name) {
                return o.scope;
            }
        }
        return std::string("<missing>");
    };
    EXPECT_EQ(scope_of("a"), "");
    EXPECT_EQ(scope_of("b"), "a");
    EXPECT_EQ(scope_of("R1"), "a");
    EXPECT_EQ(scope_of("R2"), "b");
    EXPECT_EQ(scope_of("R3"), "a");
    EXPECT_EQ(scope_of("R4"), "");
}

// A subcircuit's entry encloses its body through its .ends line, or to the end of the text when
// left open; every other entry its own line.
TEST(OutlineRange, SubcircuitsEncloseTheirBody) {
    // For "closed", amp's range ends with the "\r" of ".ends amp\r". Statement spans stop before
    // "\n" but keep "\r", so that end is span_of(closed, "amp\r").end. The ".model" line is its
    // own range.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, Span>> top_level;  // name and range of each top-level entry
    };
    const std::string closed = ".subckt amp a b\nR1 a b 1\n.ends amp\r\n.model m d\n";
    const std::string open = ".subckt amp a b\nR1 a b 1\n* tail\n";
    const std::string nested = ".subckt a\n.subckt b\nR2 x y 1\n.ends\nR3 x y 1\n.ends\n";
    const std::vector<Case> cases{
        {"closed", closed, {{"amp", Span{0, span_of(closed, "amp\r").end}}, {"m", line_of(closed, ".model")}}},
        {"left open", open, {{"amp", Span{0, open.size()}}}},
        {"nested",
         nested,
         {{"b", Span{line_of(nested, ".subckt b").start, line_of(nested, ".ends").end}},
          {"R3", line_of(nested, "R3")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Built b = build(c.text);
        std::vector<std::pair<std::string, Span>> ranges;
        for (const OutlineSymbol& entry : b.build.table.outline) {
            // outline_range takes the text's size so that an entry left open can run to the end of
            // the text.
            ranges.emplace_back(entry.name, outline_range(entry, c.text.size()));
            for (const OutlineSymbol& child : entry.children) {
                // A child is never widened: its range is exactly its statement span.
                EXPECT_EQ(outline_range(child, c.text.size()), child.statement_span) << child.name;
            }
        }
        EXPECT_EQ(ranges, c.top_level);
    }
}

TEST(BuildSymbols, ModelsAndParamsAreChildrenOfTheOpenSubcircuit) {
    // Inside an open subcircuit, .model and .param lines become its children like elements. After
    // ".ends", the next model is top-level again.
    const Built b = build(".subckt s\n.model m d\n.param p=1\n.ends\n.model top d\n");
    ASSERT_EQ(names(b.build.table.outline), (std::vector<std::string>{"s", "top"}));
    EXPECT_EQ(names(b.build.table.outline[0].children), (std::vector<std::string>{"m", "p"}));
}

TEST(BuildSymbols, DuplicateElementNamesPerScope) {
    {
        // R1 and r1 collide ignoring case. Both uses are warned, and each message names the first
        // spelling seen.
        const Built b = build("R1 a b 1k\nr1 c d 2k\n");
        EXPECT_THAT(b.build.diagnostics, UnorderedElementsAre(duplicate("R1", span_of(b.text, "R1")),
                                                              duplicate("R1", span_of(b.text, "r1"))));
    }
    {
        // Three uses give three warnings, each naming "r1", the first line's spelling; C1 is
        // unique.
        const Built b = build("r1 a b 1k\nR1 c d 2k\nR1 e f 3k\nC1 a 0 1p\n");
        EXPECT_THAT(b.build.diagnostics,
                    UnorderedElementsAre(duplicate("r1", span_of(b.text, "r1")), duplicate("r1", span_of(b.text, "R1")),
                                         duplicate("r1", span_of(b.text, "R1", 1))));
    }
    {
        // Scopes are compared as written: "AMP" and "amp" are different subcircuits here.
        const Built b = build(
            ".subckt one\nR1 a b 1\n.ends\n"
            ".subckt two\nR1 a b 1\n.ends\n"
            ".subckt AMP\nR1 a b 1\n.ends\n"
            ".subckt amp\nR1 a b 1\n.ends\n"
            "R1 a b 1\n");
        EXPECT_THAT(b.build.diagnostics, IsEmpty());
    }
    {
        // Extracted mode skips duplicate checks entirely.
        const Built b = build("R1 a b 1k\nr1 c d 2k\n", true);
        EXPECT_THAT(b.build.diagnostics, IsEmpty());
    }
}

// Scopes are the whole path of what encloses an element: nested subcircuits, the branch of each
// .if chain, the library section. Names in two branches of one chain or in two sections never
// collide; in one scope they still do, and "/" makes flattened names distinct.
TEST(BuildSymbols, DuplicateNamesCollideOnlyInOneScope) {
    struct Case {
        const char* text;
        std::vector<int> duplicates;  // the lines of the reported names, from 0
    };
    const std::vector<Case> cases = {
        {".subckt a\n.subckt inner\nR1 x y 1\n.ends\n.ends\n"
         ".subckt b\n.subckt inner\nR1 x y 1\n.ends\n.ends\n",
         {}},
        {".subckt a\n.subckt inner\nR1 x y 1\n.ends\nR1 x y 1\n.ends\n", {}},
        {".subckt a\n.subckt inner\nR1 x y 1\n.ends\n.subckt inner\nR1 x y 1\n.ends\n.ends\n", {2, 5}},
        {".if (a == 1)\nR1 1 0 1\n.elseif (a == 2)\nR1 1 0 10\n.else\nR1 1 0 100\n.endif\n", {}},
        {".if (a == 1)\nR1 1 0 1\nr1 2 0 1\n.else\nR1 1 0 10\n.endif\n", {1, 2}},
        {".if (a)\n.if (b)\nR1 1 0 1\n.else\nR1 1 0 2\n.endif\n.else\nR1 1 0 3\n.endif\n", {}},
        {".if (a)\nR1 1 0 1\n.endif\n.if (b)\nR1 1 0 2\n.endif\n", {}},
        {"R1 1 0 1\n.if (a)\nR2 1 0 1\n.endif\nR1 1 0 2\n", {0, 4}},
        {".else\nR1 1 0 1\n.endif\nR1 1 0 2\n", {1, 3}},  // no open chain: one scope
        // .ends closes a chain left open inside; the .else after it belongs to no chain.
        {".subckt s\n.if (a)\nR1 1 0 1\n.ends\nR1 1 0 2\n.else\nR1 1 0 3\n", {4, 6}},
        {".lib tt\nR1 a b 1\n.endl tt\n.lib ff\nR1 a b 2\n.endl\n", {}},
        {".lib tt\nR1 a b 1\n.endl\n.lib TT\nR1 a b 2\n.endl\n", {1, 4}},  // one section, joined
        {".lib tt\nR1 a b 1\n.endl ff\nR1 a b 2\n.endl\n", {1, 3}},        // .endl ff leaves tt open
        {".lib tt\nR1 a b 1\n.endl\nR1 a b 2\n", {}},
        {"mnd#/mp1 1 2 3 3 pn2\nmnd#/mp2 1 2 3 3 pn2\nmnd#/MP1 1 2 3 3 pn2\n", {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Built b = build(c.text);
        std::vector<int> lines;
        for (const NetlistDiagnostic& d : b.build.diagnostics) {
            // Only duplicate warnings count; unknown-model warnings for pn2 would otherwise add
            // lines.
            if (d.code == "spice/duplicate-name") {
                // Counting the "\n" bytes before the span's start gives the 0-based line number.
                lines.push_back(static_cast<int>(std::count(b.text.begin(), b.text.begin() + d.span.start, '\n')));
            }
        }
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, c.duplicates);
    }
}

// Many distinct names in several scopes: only the names used twice in one scope are reported,
// each at every use.
TEST(BuildSymbols, DuplicatesAmongManyElements) {
    // R0 to R2999 appear at top level and again inside cell, a different scope, so those never
    // collide. Then r0, r100 and so on up to r2900 are added at top level: 30 names, each
    // colliding with its top-level R twin, for 60 warnings.
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "R" + std::to_string(i) + " a b 1\n";
    }
    text += ".subckt cell\n";
    for (int i = 0; i < 3000; ++i) {
        text += "R" + std::to_string(i) + " a b 1\n";
    }
    text += ".ends\n";
    for (int i = 0; i < 3000; i += 100) {
        text += "r" + std::to_string(i) + " c d 2\n";
    }
    const Built b = build(text);
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; i += 100) {
        const std::string name = "R" + std::to_string(i);
        // "R0 " cannot match inside "R10 " or "R100 ", so the first hit is the top-level R line.
        // For the lowercase use, the preceding "\n" anchors the search and the + 1 steps past it.
        expected.push_back(name + " " + std::to_string(span_of(b.text, name + " ").start));
        expected.push_back(name + " " + std::to_string(span_of(b.text, "\nr" + std::to_string(i) + " ").start + 1));
    }
    std::vector<std::string> actual;
    for (const NetlistDiagnostic& d : b.build.diagnostics) {
        ASSERT_EQ(d.code, "spice/duplicate-name");
        // Takes the text between the first quote and the final one: for "duplicate component name
        // 'R0'" this yields R0.
        const std::string name =
            d.message.substr(d.message.find('\'') + 1, d.message.size() - d.message.find('\'') - 2);
        actual.push_back(name + " " + std::to_string(d.span.start));
    }
    EXPECT_THAT(actual, UnorderedElementsAreArray(expected));
}

TEST(BuildSymbols, UnknownModelWarnedOnceAtTheFirstReference) {
    {
        // The second reference differs only in case, so the name is warned once, at the first
        // reference and in its spelling.
        const Built b = build("X1 a b amp\nX2 c d AMP\n");
        EXPECT_THAT(b.build.diagnostics, ElementsAre(unknown("amp", span_of(b.text, "amp"))));
    }
    {
        const Built b = build("X1 a b Amp\nX2 c d amp\n");
        EXPECT_THAT(b.build.diagnostics, ElementsAre(unknown("Amp", span_of(b.text, "Amp"))));
    }
    {
        // In extracted mode the message is expected to name "amp" in lower case, while the span
        // still points at the first "AMP".
        const Built b = build("X1 a b AMP\nX2 a b AMP\n", true);
        EXPECT_THAT(b.build.diagnostics, ElementsAre(unknown("amp", span_of(b.text, "AMP"))));
    }
    {
        const Built b = build("M1 d g s nmos w=1u\n");
        EXPECT_THAT(b.build.diagnostics, ElementsAre(unknown("nmos", span_of(b.text, "nmos"))));
    }
    {
        // Each distinct unknown name is warned once, so "two" is not warned a second time at X3.
        const Built b = build("X1 a b one\nX2 a b two\nX3 a b two\n");
        EXPECT_THAT(b.build.diagnostics, UnorderedElementsAre(unknown("one", span_of(b.text, "one")),
                                                              unknown("two", span_of(b.text, "two"))));
    }
}

TEST(BuildSymbols, AModelOrSubcircuitAnywhereDefinesTheName) {
    for (const bool extracted : {false, true}) {
        // A model or subcircuit defines the name ignoring case, whether it comes before or after
        // the reference. Each text is also checked in extracted mode.
        for (const char* definition : {".model amp nmos", ".subckt AMP in out\n.ends", ".MODEL Amp d"}) {
            for (const bool before : {false, true}) {
                const std::string reference = "X1 a b amp\n";
                const std::string text =
                    before ? std::string(definition) + "\n" + reference : reference + definition + "\n";
                SCOPED_TRACE(text);
                EXPECT_THAT(build(text, extracted).build.diagnostics, IsEmpty());
            }
        }
        // A .param of the same name does not count as a model or subcircuit definition.
        const Built b = build("X1 a b amp\n.param amp=1\n", extracted);
        EXPECT_THAT(b.build.diagnostics, ElementsAre(unknown("amp", span_of(b.text, "amp"))));
    }
}

// A binned model (a name, a dot and a bin number) defines the name that elements use, in any
// case; nothing else that merely looks like it does.
TEST(BuildSymbols, BinnedModelsDefineTheirName) {
    struct Case {
        const char* definitions;
        bool defined;
    };
    const Case cases[] = {
        {".model nch.1 nmos\n.model nch.2 nmos\n", true},
        {".MODEL NCH.12 nmos\n", true},
        {".model Nch.0 nmos\n", true},
        {".model nch nmos\n", true},
        {".model nch.a nmos\n", false},
        {".model nch. nmos\n", false},
        {".model nch.1x nmos\n", false},
        {".model nchx.1 nmos\n", false},
        {".model nch.1.2 nmos\n", false},
        {".subckt nch.1 a b\n.ends\n", false},
        {".param nch.1=1\n", false},
    };
    for (const bool extracted : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.definitions) + (extracted ? " extracted" : ""));
            // The m1 line comes first, so span_of(b.text, "nch") finds its reference and never the
            // definitions that follow.
            const Built b = build(std::string("m1 d g s b nch L=0.6u W=10u\n") + c.definitions, extracted);
            if (c.defined) {
                EXPECT_THAT(b.build.diagnostics, IsEmpty());
            } else {
                EXPECT_THAT(b.build.diagnostics, ElementsAre(unknown("nch", span_of(b.text, "nch"))));
            }
        }
    }
    // model_bin_of finds the base name ignoring case and returns the span of the first bin
    // defined, here nch.3 although NCH.1 has a smaller number. The bin's full name finds nothing,
    // and definition_of sees no plain model named nch.
    const Built b = build(".model nch.3 nmos\n.model NCH.1 nmos\n.model pch.1 pmos\n");
    EXPECT_EQ(model_bin_of(b.build.table, "Nch"), span_of(b.text, "nch.3"));
    EXPECT_EQ(model_bin_of(b.build.table, "nch.3"), std::nullopt);
    EXPECT_EQ(model_bin_of(b.build.table, "amp"), std::nullopt);
    EXPECT_EQ(definition_of(b.build.table, NameKind::Model, "nch"), std::nullopt);
}

TEST(BuildSymbols, ExtractedModeKeepsDefinitionsAndFirstReferencesOnly) {
    // Extracted mode records only the subcircuit's occurrence: no instances, no outline children,
    // and one reference per name. That single first reference is filed under both Subckt and
    // Model, which accounts for the two entries in references.
    const Built b = build(
        ".subckt amp in out\n"
        "R1 in out 1k\n"
        ".ends\n"
        "X1 a b amp\n"
        "X2 c d AMP\n"
        "X3 e f amp\n",
        true);
    const SymbolTable& table = b.build.table;
    const std::string_view t = b.text;
    EXPECT_THAT(table.occurrences,
                ElementsAre(Occurrence{"amp", "", span_of(t, "amp"), line_of(t, ".subckt"), NameKind::Subckt}));
    ASSERT_EQ(names(table.outline), std::vector<std::string>{"amp"});
    EXPECT_THAT(table.outline[0].children, IsEmpty());
    EXPECT_THAT(references_of(table, NameKind::Subckt, "amp"), ElementsAre(span_of(t, "amp", 1)));
    EXPECT_THAT(references_of(table, NameKind::Model, "amp"), ElementsAre(span_of(t, "amp", 1)));
    EXPECT_EQ(table.references.size(), 2U);
    EXPECT_THAT(b.build.diagnostics, IsEmpty());

    // Building the same text in full mode keeps all three references, in text order, under Model.
    const Built full = build(b.text);
    EXPECT_THAT(references_of(full.build.table, NameKind::Model, "amp"),
                ElementsAre(span_of(t, "amp", 1), span_of(t, "AMP"), span_of(t, "amp", 2)));
}

TEST(SymbolTableMaps, AddAndLookUpIgnoringCase) {
    // add_definition keeps the first span for a name ignoring case, so the later "AMP" does not
    // replace {1, 4}.
    SymbolTable table;
    add_definition(table, NameKind::Model, "Amp", Span{1, 4});
    add_definition(table, NameKind::Model, "AMP", Span{10, 13});
    EXPECT_EQ(definition_of(table, NameKind::Model, "amp"), (Span{1, 4}));
    EXPECT_EQ(definition_of(table, NameKind::Subckt, "amp"), std::nullopt);

    // add_reference appends every use, while add_first_reference adds nothing once the folded name
    // already has a reference.
    add_reference(table, NameKind::Model, "x", Span{5, 6});
    add_reference(table, NameKind::Model, "X", Span{7, 8});
    add_first_reference(table, NameKind::Model, "X", Span{9, 10});
    EXPECT_THAT(references_of(table, NameKind::Model, "x"), ElementsAre(Span{5, 6}, Span{7, 8}));

    add_first_reference(table, NameKind::Subckt, "Y", Span{20, 21});
    add_first_reference(table, NameKind::Subckt, "y", Span{22, 23});
    EXPECT_THAT(references_of(table, NameKind::Subckt, "Y"), ElementsAre(Span{20, 21}));
    EXPECT_THAT(references_of(table, NameKind::Subckt, "z"), IsEmpty());
    // Counting with the key spelled "amp" finds the entry added as "Amp" and "AMP", so both
    // spellings went into one key.
    EXPECT_EQ(table.definitions.count(NameKey{NameKind::Model, "amp"}), 1U);
}

TEST(OccurrenceAt, FirstOccurrenceWhoseNameSpanHoldsTheOffset) {
    const Built b = build("X1 a b amp\n");
    const SymbolTable& table = b.build.table;
    // A name span matches from its start through its end inclusive: offsets 0 to 2 find X1 and 7
    // to 10 find amp. Offsets between the two, and offsets past the text, find nothing.
    const std::vector<std::pair<std::size_t, std::optional<std::string>>> cases = {
        {0, "X1"},  {1, "X1"},   {2, "X1"},          {3, std::nullopt},    {6, std::nullopt},
        {7, "amp"}, {10, "amp"}, {11, std::nullopt}, {1000, std::nullopt},
    };
    for (const auto& [offset, expected] : cases) {
        const auto found = occurrence_at(table, offset);
        EXPECT_EQ(found ? std::optional<std::string>(found->name) : std::nullopt, expected) << "offset " << offset;
    }
    EXPECT_EQ(occurrence_at(SymbolTable{}, 0), std::nullopt);
}

TEST(LineBounds, PhysicalLineIncludingItsNewline) {
    using Bounds = std::optional<std::pair<std::size_t, std::size_t>>;
    // Bounds run from the line's start through its "\n". "\r" stays inside the line. An offset
    // past the end clamps to the last line, and offset 3 in "ab\n" is the empty line after the
    // final "\n", {3, 3}. Empty text has no line at all.
    const std::vector<std::tuple<std::string, std::size_t, Bounds>> cases = {
        {"ab\ncd", 0, std::pair{0U, 3U}},
        {"ab\ncd", 2, std::pair{0U, 3U}},
        {"ab\ncd", 3, std::pair{3U, 5U}},
        {"ab\ncd", 5, std::pair{3U, 5U}},
        {"ab\ncd", 99, std::pair{3U, 5U}},
        {"ab\n", 3, std::pair{3U, 3U}},
        {"\n\n", 1, std::pair{1U, 2U}},
        {"a\r\nb", 1, std::pair{0U, 3U}},
        {"", 0, std::nullopt},
        {"", 5, std::nullopt},
    };
    for (const auto& [text, offset, expected] : cases) {
        EXPECT_EQ(line_bounds(text, offset), expected) << "«" << text << "» at " << offset;
    }
}

TEST(ModelRefAt, OnlyOnTheReferenceOfAnElementLine) {
    // Only a model reference on an element statement is reported, counting its end offset. "amp2"
    // follows M1's parameter w=1, so it is not a reference. On X2, the "; d" comment hides d, and
    // "cell" on the next "+" line is the last word before w=2, so it becomes the reference instead
    // of c. The text ends without "\n".
    const std::string text =
        "* comment amp\n"
        ".model amp nmos\n"
        "R1 a b 1k\n"
        "  X1 a b amp\n"
        "M1 d g s b nch\n"
        "+ w=1 amp2\n"
        "X2 a b\n"
        "+ c  ; d\n"
        "+ cell w=2";
    const std::string_view t = text;
    // The third "amp" is the one on the indented X1 line; the first two are the comment and the
    // .model name.
    const Span amp = span_of(t, "amp", 2);
    const Span nch = span_of(t, "nch");
    const std::vector<std::pair<std::size_t, std::optional<ModelRef>>> cases = {
        {amp.start, ModelRef{"amp", amp}},
        {amp.start + 1, ModelRef{"amp", amp}},
        {amp.end, ModelRef{"amp", amp}},
        {nch.start, ModelRef{"nch", nch}},
        {span_of(t, "X1").start, std::nullopt},
        {span_of(t, "amp").start, std::nullopt},     // comment line
        {span_of(t, "amp", 1).start, std::nullopt},  // .model line
        {span_of(t, "1k").start, std::nullopt},
        {span_of(t, "amp2").start, std::nullopt},                          // after a parameter
        {span_of(t, "cell").start, ModelRef{"cell", span_of(t, "cell")}},  // on a "+" line
        {span_of(t, "cell").end, ModelRef{"cell", span_of(t, "cell")}},
        {span_of(t, " c ").start + 1, std::nullopt},
        {span_of(t, "w=2").start, std::nullopt},
        {text.size() + 10, std::nullopt},
    };
    for (const auto& [offset, expected] : cases) {
        EXPECT_EQ(model_ref_at(text, offset), expected) << "offset " << offset;
    }
    // Empty text holds no reference at offset 0.
    EXPECT_EQ(model_ref_at("", 0), std::nullopt);
}

}  // namespace
}  // namespace spice
