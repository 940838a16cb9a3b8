// Text analysis: which lines become statements and with which spans, the syntax diagnostics
// taken from the parse tree, and the order and de-duplication of diagnostic lists.

#include <tree_sitter/api.h>
#include <tree_sitter/parser.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../src/analyze_internal.hpp"
#include "spice/analysis.hpp"
#include "spice/includes.hpp"

namespace spice {
namespace {

using namespace std::string_view_literals;

// One row of the statement table: a named text and the spans parse_statements must give for it.
// Spans are half-open byte ranges that leave out leading blanks and the line's newline but keep a
// carriage return, so the CrLf row's "R1 a b\r" ends at 7.
struct StatementCase {
    const char* name;
    std::string_view text;
    std::vector<Span> spans;  // the statements' spans, in order
};

// Lets gtest print a row by its name instead of dumping its text and spans.
void PrintTo(const StatementCase& param, std::ostream* out) { *out << param.name; }

class Statements : public testing::TestWithParam<StatementCase> {};

// Only the spans are compared here; what each statement holds is checked by the token test below.
TEST_P(Statements, OnePerElementAndDirectiveLine) {
    const auto& param = GetParam();
    std::vector<Span> spans;
    for (const SpannedStatement& statement : parse_statements(param.text)) spans.push_back(statement.span);
    EXPECT_EQ(spans, param.spans);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Statements,
    testing::Values(
        StatementCase{"Empty", "", {}}, StatementCase{"WhitespaceOnly", " \n\t\r\n", {}},
        StatementCase{"ContinuationNotJoined", "X1 a b\n+ sub\n* X2 c\n", {{0, 6}}},
        StatementCase{"CommentsDataAndContinuationsGiveNothing", "* c\n$ c\n; c\n+ a\n+1 2\n-3\n.5\n4\n", {}},
        StatementCase{"CrLfKeepsCarriageReturn", "R1 a b\r\n", {{0, 7}}},
        StatementCase{"IndentedLines", "  R1 a b\n\t.end\n", {{2, 8}, {10, 14}}},
        StatementCase{"TextOrder", ".subckt s a\nR1 a 0 1\n.ends\n", {{0, 11}, {12, 20}, {21, 26}}},
        StatementCase{"AfterAnErrorCharacter", "&R1 a b", {{1, 7}}},
        StatementCase{"AfterALoneDot", ". model x", {{2, 9}}},
        StatementCase{"AfterNul", "R1 a\0R2 b\n"sv, {{0, 4}, {5, 9}}},
        StatementCase{"BetweenErrors", "&\nR1 a\n-\n.end\n\xc2\xa0\n", {{2, 6}, {9, 13}}},
        // The lines of a command script are none; its .control and .endc lines are.
        StatementCase{
            "CommandScript", ".control\nlet run = 0\nset curplot=new\n.endc\nR1 a b\n", {{0, 8}, {37, 42}, {43, 49}}},
        StatementCase{"CommandScriptWithoutEndRunsToTheEnd", "R1 a b\n.control\nR2 c d\n", {{0, 6}, {7, 15}}},
        // "..CONTROL" starts its node at the second dot.
        StatementCase{"ScriptKeywordsInAnyCaseAfterDotsAndBlanks",
                      "..CONTROL\nR1 a b\n  .EndC\nR2 c d\n",
                      {{1, 9}, {19, 24}, {25, 31}}},
        StatementCase{"ScriptOpenedWithASpacedDot", ". control\nR1 a b\n", {{2, 9}}},
        StatementCase{
            "NoScriptKeyword", ".controls\nR1 a b\n.endc\nR2 c d\n", {{0, 9}, {10, 16}, {17, 22}, {23, 29}}}));

// The statement at each span equals what parse_statement gives for that same byte range: "R1 a b
// 1k" at 1..10, past the '&' byte, and ".model nch nmos" at 11..26.
TEST(Statements, TokensComeFromTheStatementParser) {
    const std::string text = "&R1 a b 1k\n.model nch nmos\n";
    const std::vector<SpannedStatement> statements = parse_statements(text);
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].statement, parse_statement(text, 1, 10));
    EXPECT_EQ(statements[1].statement, parse_statement(text, 11, 26));
    const auto* model = std::get_if<stmt::Model>(&statements[1].statement);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, "nch");
}

// Texts read line by line without the library must give what the library's parse gives;
// texts where that parse needs its error recovery must be left to it.
struct ScanCase {
    const char* name;
    std::string_view text;
    // Whether scan_statements must return a list rather than nullopt for this text.
    bool scanned;
};

void PrintTo(const ScanCase& param, std::ostream* out) { *out << param.name; }

class Scan : public testing::TestWithParam<ScanCase> {};

// Whatever scan_statements decides, parse_statements must agree with parse_text. Only when the
// scanner returns a list must that list equal the library's statements and the tree hold no syntax
// error.
TEST_P(Scan, ReadsOnlyWhatTheLibraryParsesWithoutError) {
    const auto& param = GetParam();
    ParsedText parsed = parse_text(param.text);
    std::vector<NetlistDiagnostic> syntax;
    collect_syntax_diagnostics(param.text.size(), ts_tree_root_node(parsed.tree.get()), syntax);
    const std::optional<std::vector<SpannedStatement>> scanned = scan_statements(param.text);
    // A wrong decision fails the row here, before any list is compared.
    ASSERT_EQ(scanned.has_value(), param.scanned);
    if (scanned) {
        EXPECT_EQ(*scanned, parsed.statements);
        EXPECT_TRUE(syntax.empty());
    }
    EXPECT_EQ(parse_statements(param.text), parsed.statements);
}

// Scanned rows hold comment, data and "+" lines, blanks, control characters, and a carriage return
// or non-ASCII bytes inside a line. Declined rows hold a command script, an '&', a dot or minus
// with nothing valid after it, a NUL, or a no-break space or byte-order mark at a line start. A
// leading byte-order mark is declined even though the diagnostics table below shows it gives no
// error.
INSTANTIATE_TEST_SUITE_P(
    Texts, Scan,
    testing::Values(ScanCase{"Empty", "", true},
                    ScanCase{"EveryLineKind",
                             "* c\n$ c\n; c\n+ a\n+\n+.\n+.x\n+5 6\n+.5\n-3\n-.5\n.5\n4k\n.end\n._x\nR1 a b\n", true},
                    ScanCase{"BlanksAndControlCharactersBetweenLines", "\v\f R1 a\r\n\r\n\t.model m d\n", true},
                    ScanCase{"CarriageReturnInsideALine", "R1 a\rR2 b\nX1 c d sub\n+ e\n", true},
                    ScanCase{"NonAsciiInsideALine", "R1 \xc2\xa0 a \xff\n.model \xe2\x82\n", true},
                    ScanCase{"CommandScript", ".control\nlet x = -1\n&\n.endc\nR1 a b\n", false},
                    ScanCase{"ErrorCharacter", "R1 a\n&R2 b\n", false}, ScanCase{"LoneDot", "R1 a\n. model x\n", false},
                    ScanCase{"DotAtTheEnd", "R1 a\n.", false}, ScanCase{"MinusWithoutNumber", "-x\n", false},
                    ScanCase{"MinusDotWithoutDigit", "-.x\n", false}, ScanCase{"MinusAtTheEnd", "R1 a\n-", false},
                    ScanCase{"NoBreakSpaceAtLineStart", "\xc2\xa0R1 a\n", false},
                    ScanCase{"Nul", "R1 a\0R2 b\n"sv, false}, ScanCase{"ByteOrderMark", "\xef\xbb\xbfR1 a\n", false}));

// File loader for analyze_document that answers every path with no content.
class NoFiles : public FileLoader {
public:
    std::optional<std::string> load(const std::filesystem::path&) override { return std::nullopt; }
};

// Holds message and span only, so the diagnostics table ignores code, severity and the last field.
struct Expected {
    std::string message;
    Span span;
};

std::vector<Expected> summary(const std::vector<NetlistDiagnostic>& diagnostics) {
    std::vector<Expected> result;
    for (const NetlistDiagnostic& diagnostic : diagnostics) result.push_back({diagnostic.message, diagnostic.span});
    return result;
}

// Equality and printing let EXPECT_EQ compare vectors of Expected and show the entries that
// differ; argument-dependent lookup finds both in this namespace.
bool operator==(const Expected& a, const Expected& b) { return a.message == b.message && a.span == b.span; }
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << '"' << e.message << "\" " << e.span.start << ".." << e.span.end;
}

// Parses the statements itself and analyses them as Ngspice, not extracted unless asked.
Analysis analyze(std::string_view text, bool extracted = false) {
    return analyze_text(text, Dialect::Ngspice, parse_statements(text), extracted);
}

struct DiagnosticCase {
    const char* name;
    std::string_view text;
    std::vector<Expected> diagnostics;
};

void PrintTo(const DiagnosticCase& param, std::ostream* out) { *out << param.name; }

class Diagnostics : public testing::TestWithParam<DiagnosticCase> {};

// The whole list is compared, so a missing, extra, repeated or misplaced diagnostic each fails the
// row.
TEST_P(Diagnostics, SortedAndDeduplicated) {
    const auto& param = GetParam();
    EXPECT_EQ(summary(analyze(param.text).diagnostics), param.diagnostics);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Diagnostics,
    testing::Values(
        DiagnosticCase{"Clean", "* t\nR1 a b 1\n.end\n", {}},
        // The library nests an error node in another of the same range: one diagnostic.
        DiagnosticCase{"ErrorCharacter", "&R1 a b", {{"syntax error", {0, 1}}}},
        DiagnosticCase{"LoneDot", ". model x", {{"syntax error", {0, 1}}}},
        DiagnosticCase{"MinusDot", "-.x\n", {{"syntax error", {0, 2}}}},
        DiagnosticCase{"Nul", "R1 a\0b\n"sv, {{"syntax error", {4, 5}}}},
        DiagnosticCase{"LaterByteOrderMark", "R1 a\n\xef\xbb\xbfR2 b\n", {{"syntax error", {5, 8}}}},
        DiagnosticCase{"FirstByteOrderMarkIsSkipped", "\xef\xbb\xbfR1 a\n", {}},
        DiagnosticCase{"StructuralBeforeLaterSyntax",
                       "* ab\n.ends\n&",
                       {{"unexpected .ends without .subckt", {5, 10}}, {"syntax error", {11, 12}}}},
        DiagnosticCase{"SyntaxBeforeLaterStructural",
                       "&\n.subckt s a\n",
                       {{"syntax error", {0, 1}}, {"missing .ends for subcircuit", {2, 13}}}},
        DiagnosticCase{"SeveralErrorsInTextOrder",
                       "R1\n&\nR2\n\xc2\xa0\nR3\n-x\n",
                       {{"syntax error", {3, 4}}, {"syntax error", {8, 10}}, {"syntax error", {14, 15}}}},
        // Bad characters separated only by blanks are skipped as one stretch.
        DiagnosticCase{"AdjacentStretchesMerge", "&\n\xc2\xa0\n-x\n", {{"syntax error", {0, 6}}}},
        // References as a simulator reads them: the subcircuit on a "+" line is warned there,
        // words of a comment and parameters are no references.
        DiagnosticCase{"SubcircuitOnAContinuationLine",
                       "xI40 1 0 3 4 5\n+ 6 7 cram#top\n",
                       {{"'cram#top' is not defined as a model or subcircuit", {21, 29}}}},
        DiagnosticCase{"CommentAndParametersAreNoReferences",
                       ".subckt buffer a b\n.ends\nxb1 in mid buffer ; will be used.\nXr 2 0 buffer rint = 9\n"
                       "X1 a b buffer params: p=1 $ c\n",
                       {}},
        DiagnosticCase{"RenamedAwayBinsLeaveTheUseUndefined",
                       ".model pch.1 pmos\nm1 d g s b nch L=0.6u\n",
                       {{"'nch' is not defined as a model or subcircuit", {29, 32}}}},
        DiagnosticCase{"BranchesOfOneChain",
                       ".if (a)\nR1 1 0 1\n.else\nR1 1 0 2\nR1 1 0 3\n.endif\n",
                       {{"duplicate component name 'R1'", {23, 25}}, {"duplicate component name 'R1'", {32, 34}}}},
        // A branch lies inside what encloses its chain: its names meet the names outside the
        // chain and those of a branch nested in it, never those of a sibling branch.
        DiagnosticCase{"BranchAndTheLinesAroundItsChain",
                       "R1 1 0 1\n.if (a)\nR1 1 0 2\n.else\nR2 1 0 3\n.endif\n",
                       {{"duplicate component name 'R1'", {0, 2}}, {"duplicate component name 'R1'", {17, 19}}}},
        DiagnosticCase{"BranchAndABranchNestedInIt",
                       ".if (a)\nR1 1 0 1\n.if (b)\nR1 1 0 2\n.endif\n.else\nR1 1 0 3\n.endif\n",
                       {{"duplicate component name 'R1'", {8, 10}}, {"duplicate component name 'R1'", {25, 27}}}},
        DiagnosticCase{"BranchInsideASubcircuitMeetsOnlyThatBody",
                       "R1 1 0 1\n.subckt s a\nR1 a 0 1\n.if (a)\nr1 a 0 2\n.endif\n.ends\n",
                       {{"duplicate component name 'R1'", {21, 23}}, {"duplicate component name 'r1'", {38, 40}}}},
        // A command script is not circuit lines: nothing in it is a syntax error or a duplicate.
        DiagnosticCase{"CommandScriptIsNotChecked",
                       ".control\n&echo\nlet a = 1\nlet a = 2\n.endc\n&\n",
                       {{"syntax error", {41, 42}}}},
        DiagnosticCase{"CommandScriptWithoutEndRunsToTheEnd",
                       "R1 a b\nR1 c d\n.control\nR1 e f\n&\n",
                       {{"duplicate component name 'R1'", {0, 2}}, {"duplicate component name 'R1'", {7, 9}}}}));

// An empty text still yields a tree, whose root is a "source_file" node with no children.
TEST(AnalyzeText, EmptyText) {
    const Analysis analysis = analyze("");
    EXPECT_TRUE(analysis.diagnostics.empty());
    EXPECT_TRUE(analysis.symbols.occurrences.empty());
    EXPECT_TRUE(analysis.symbols.outline.empty());
    EXPECT_TRUE(analysis.symbols.definitions.empty());
    EXPECT_TRUE(analysis.symbols.references.empty());
    ASSERT_NE(analysis.tree.get(), nullptr);
    const TSNode root = ts_tree_root_node(analysis.tree.get());
    EXPECT_STREQ(ts_node_type(root), "source_file");
    EXPECT_EQ(ts_node_child_count(root), 0u);
}

// Past the limit, syntax errors are counted, not kept: those kept are the first of the whole
// ordered list, in the analysis of a text and in that of a document.
TEST(AnalyzeText, SyntaxErrorsPastTheLimitAreCountedNotKept) {
    // Each line "&Rn a" carries one '&' error at its start, so the text holds five more syntax
    // errors than are kept.
    std::string text;
    for (std::size_t i = 0; i < KEPT_DIAGNOSTICS_PER_KIND + 5; ++i) text += "&R" + std::to_string(i) + " a\n";
    ParsedText parsed = parse_text(text);
    std::vector<NetlistDiagnostic> whole;
    collect_syntax_diagnostics(text.size(), ts_tree_root_node(parsed.tree.get()), whole);
    // Sorting and de-duplicating the tree's raw diagnostics rebuilds the full ordered list the
    // analysis is expected to trim.
    sort_diagnostics(whole);
    dedup_diagnostics(whole);
    ASSERT_EQ(whole.size(), KEPT_DIAGNOSTICS_PER_KIND + 5);
    // The first KEPT_DIAGNOSTICS_PER_KIND entries are the expected kept list; the five cut off are
    // the ones to be counted.
    whole.resize(KEPT_DIAGNOSTICS_PER_KIND);

    const Analysis analysis = analyze(text);
    EXPECT_EQ(analysis.omitted_diagnostics, 5U);
    EXPECT_EQ(analysis.diagnostics, whole);
    NoFiles loader;
    // The document path, with default options, must trim in the same way.
    const DocumentAnalysis document = analyze_document(text, AnalysisOptions{}, loader);
    EXPECT_EQ(document.analysis.omitted_diagnostics, 5U);
    EXPECT_EQ(document.analysis.diagnostics, whole);
}

// Dialect and extracted flag come back exactly as passed, whether or not any statements are given.
TEST(AnalyzeText, KeepsFlagsAndUsesTheStatementsPassedIn) {
    const std::string text = ".model m nmos\nM1 d g s b m\n";
    // The table is built from the statements given, not from the tree.
    const Analysis none = analyze_text(text, Dialect::Ltspice, {}, true);
    EXPECT_TRUE(none.extracted);
    EXPECT_EQ(none.dialect, Dialect::Ltspice);
    EXPECT_TRUE(none.symbols.occurrences.empty());

    const Analysis full = analyze_text(text, Dialect::Hspice, parse_statements(text), false);
    EXPECT_FALSE(full.extracted);
    EXPECT_EQ(full.dialect, Dialect::Hspice);
    // The model is found under "M" although the text defines "m", so this lookup ignores case.
    EXPECT_TRUE(definition_of(full.symbols, NameKind::Model, "M").has_value());
}

// Inside .control ... .endc, "nothere" on an x-line and "AT=200p" are not model references. The
// only occurrences are the subcircuit's definition, the instance X2 and its use of "amp", in text
// order.
TEST(AnalyzeText, CommandScriptDefinesAndRefersToNothing) {
    const std::string text =
        ".subckt amp a b\n.ends\n.control\nlet run = 0\nmeas tran o0 FIND V(ZN) AT=200p\nx1 a b nothere\n"
        ".endc\nX2 a b amp\n";
    const Analysis analysis = analyze(text);
    EXPECT_TRUE(analysis.diagnostics.empty());
    std::vector<std::string> names;
    for (const Occurrence& occurrence : analysis.symbols.occurrences) names.push_back(occurrence.name);
    EXPECT_EQ(names, (std::vector<std::string>{"amp", "X2", "amp"}));
    EXPECT_TRUE(references_of(analysis.symbols, NameKind::Model, "nothere").empty());
    EXPECT_TRUE(references_of(analysis.symbols, NameKind::Model, "AT=200p").empty());
}

// The text holds a syntax error, a duplicate R1 inside the subcircuit, a second .ends, and uses of
// "s" and "nope", so every part of the analysis has something to compare.
TEST(AnalyzeParsed, SameAsTwoSeparateParses) {
    const std::string text = "&\n.subckt s a\nR1 a 0 1\nR1 a 0 2\n.ends\n.ends\nX1 n s\nM1 d g s b nope\n";
    const std::vector<SpannedStatement> statements = parse_statements(text);
    const Analysis twice = analyze_text(text, Dialect::Ngspice, statements, false);

    ParsedText parsed = parse_text(text);
    EXPECT_EQ(parsed.statements, statements);
    // The raw pointer is taken before the tree is moved, so the check below can tell whether the
    // analysis kept that very tree.
    const TSTree* const tree = parsed.tree.get();
    const Analysis once = analyze_parsed(text, Dialect::Ngspice, parsed.statements, std::move(parsed.tree), false);
    EXPECT_EQ(once.tree.get(), tree) << "the analysis takes over the tree it was given";
    EXPECT_EQ(once.diagnostics, twice.diagnostics);
    EXPECT_EQ(once.symbols.occurrences, twice.symbols.occurrences);
    EXPECT_EQ(once.symbols.outline, twice.symbols.outline);
    EXPECT_EQ(once.symbols.definitions, twice.symbols.definitions);
    EXPECT_EQ(once.symbols.references, twice.symbols.references);
    EXPECT_EQ(once.dialect, Dialect::Ngspice);
    EXPECT_GE(once.diagnostics.size(), 3u);  // the syntax error, the stray .ends and the duplicate
}

// Moving an Analysis hands its tree over and leaves the source empty; reset frees the tree.
TEST(ParseTree, OwnsOneTree) {
    Analysis first = analyze("R1 a b\n");
    TSTree* const tree = first.tree.get();
    ASSERT_NE(tree, nullptr);
    Analysis moved = std::move(first);
    EXPECT_EQ(moved.tree.get(), tree);
    EXPECT_EQ(first.tree.get(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from state is specified
    // Assigning over a tree deletes it; the sanitizer build reports a leak or double free.
    moved = analyze("C1 a b\n");
    EXPECT_NE(moved.tree.get(), nullptr);
    moved.tree.reset();
    EXPECT_EQ(moved.tree.get(), nullptr);
}

// One row of the span rule: the span expected for a diagnostic pushed at the root of the parsed
// text, given a length that may differ from that text's.
struct SpanCase {
    const char* name;
    std::string_view parsed;  // text whose root node is pushed
    std::size_t text_length;  // length given to the span rule
    Span span;
};

void PrintTo(const SpanCase& param, std::ostream* out) { *out << param.name; }

class SyntaxSpan : public testing::TestWithParam<SpanCase> {};

// The root of a text without lines is a zero-width node, which shows the widening rule.
TEST_P(SyntaxSpan, WidensZeroWidthNodesInsideTheText) {
    const auto& param = GetParam();
    // Empty or whitespace-only text parses to a zero-width root.
    const ParseTree tree = parse_tree(param.parsed);
    std::vector<NetlistDiagnostic> diagnostics;
    // text_length bounds the span. The diagnostic comes out with Error severity and no code.
    push_syntax_diagnostic(param.text_length, ts_tree_root_node(tree.get()), "missing token", diagnostics);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].span, param.span);
    EXPECT_EQ(diagnostics[0].severity, Severity::Error);
    EXPECT_FALSE(diagnostics[0].code.has_value());
}

// A zero-width node at the text's end stays empty: {0,0} for length 0, and {3,3} after "  \n". One
// at 0 in a 5-byte text widens to 0..1. A 6-byte node keeps 0..6, but with length 4 its end is cut
// to 4.
INSTANTIATE_TEST_SUITE_P(Nodes, SyntaxSpan,
                         testing::Values(SpanCase{"ZeroWidthAtEnd", "", 0, {0, 0}},
                                         SpanCase{"ZeroWidthAtEndAfterBlanks", "  \n", 3, {3, 3}},
                                         SpanCase{"ZeroWidthElsewhere", "", 5, {0, 1}},
                                         SpanCase{"WideNodeKeepsItsEnd", "R1 a b", 6, {0, 6}},
                                         SpanCase{"NeverPastTheText", "R1 a b", 4, {0, 4}}));

// Builds an Error diagnostic with an optional code and nothing in the last field.
NetlistDiagnostic diagnostic(std::string message, Span span, std::optional<std::string> code = std::nullopt) {
    return NetlistDiagnostic{std::move(message), std::move(code), span, Severity::Error, std::nullopt};
}

// The sort is stable by start, then end. It puts e 0..20 first, then c and f at 5..6 in input
// order, then b 5..9, then a and d at 10..11 in input order, giving "ecfbad".
TEST(SortDiagnostics, ByStartThenEndKeepingEqualSpansInOrder) {
    std::vector<NetlistDiagnostic> list = {
        diagnostic("a", {10, 11}), diagnostic("b", {5, 9}),  diagnostic("c", {5, 6}),
        diagnostic("d", {10, 11}), diagnostic("e", {0, 20}), diagnostic("f", {5, 6}),
    };
    sort_diagnostics(list);
    std::string order;
    for (const auto& d : list) order += d.message;
    EXPECT_EQ(order, "ecfbad");
}

// One row for dedup_diagnostics: the input list and the list it must leave.
struct DedupCase {
    const char* name;
    std::vector<NetlistDiagnostic> input;
    std::vector<NetlistDiagnostic> kept;
};

void PrintTo(const DedupCase& param, std::ostream* out) { *out << param.name; }

class Dedup : public testing::TestWithParam<DedupCase> {};

TEST_P(Dedup, DropsNeighboursEqualInSpanAndMessage) {
    std::vector<NetlistDiagnostic> list = GetParam().input;
    dedup_diagnostics(list);
    EXPECT_EQ(list, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, Dedup,
    testing::Values(DedupCase{"Empty", {}, {}},
                    DedupCase{"OnlyNeighboursCompared",
                              {diagnostic("syntax error", {0, 1}), diagnostic("missing token", {0, 1}),
                               diagnostic("syntax error", {0, 1})},
                              {diagnostic("syntax error", {0, 1}), diagnostic("missing token", {0, 1}),
                               diagnostic("syntax error", {0, 1})}},
                    DedupCase{"CodeAndSeverityIgnoredFirstKept",
                              {diagnostic("dup", {3, 4}, "spice/one"),
                               NetlistDiagnostic{"dup", "spice/two", {3, 4}, Severity::Warning, std::nullopt}},
                              {diagnostic("dup", {3, 4}, "spice/one")}},
                    DedupCase{"RunsCollapse",
                              {diagnostic("x", {1, 2}), diagnostic("x", {1, 2}), diagnostic("x", {1, 2}),
                               diagnostic("x", {1, 3})},
                              {diagnostic("x", {1, 2}), diagnostic("x", {1, 3})}},
                    DedupCase{"SameStartOtherEndStays",
                              {diagnostic("x", {1, 2}), diagnostic("x", {1, 3})},
                              {diagnostic("x", {1, 2}), diagnostic("x", {1, 3})}}));

// Runs 50000 repeats of three bad lines, then one line of more than a million characters, through
// parsing and analysis; every diagnostic span must stay inside the text.
TEST(Robustness, ManyErrorLinesAndLongLines) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "&\n\xc2\xa0x\n-.\n";
    text += "R1 " + std::string(1 << 20, 'a') + "\n";
    const std::vector<SpannedStatement> statements = parse_statements(text);
    const Analysis analysis = analyze_text(text, Dialect::Hspice, statements, false);
    ASSERT_FALSE(statements.empty());
    // The long R1 line comes last and its newline is the final byte, so its statement ends one
    // byte short of the text.
    EXPECT_EQ(statements.back().span.end, text.size() - 1);
    for (const auto& d : analysis.diagnostics) EXPECT_LE(d.span.end, text.size());
    // Found, whether kept or only counted past the limit.
    EXPECT_GE(analysis.diagnostics.size() + analysis.omitted_diagnostics, 50000u);
}

// Four threads parse and analyse one shared text at once, and each must match the results computed
// before they start.
TEST(Concurrency, CallsOnSeveralThreadsAgree) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += ".subckt s" + std::to_string(i) + " a\n&R" + std::to_string(i) + " a 0\n.ends\n";
    const std::vector<SpannedStatement> expected = parse_statements(text);
    const std::size_t expected_diagnostics = analyze(text).diagnostics.size();
    std::vector<std::thread> threads;
    // int, not bool: std::vector<bool> packs its elements into shared bits, so threads writing
    // different slots would race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::vector<SpannedStatement> statements = parse_statements(text);
            const Analysis analysis = analyze_text(text, Dialect::Hspice, statements, false);
            // Each thread writes only its own slot, and the vector is read only after every join.
            ok[t] = statements == expected && analysis.diagnostics.size() == expected_diagnostics;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

// Copies the grammar's language with its version raised to 15. set_language_or_exit must end the
// process with code 101 and a message naming that version. EXPECT_EXIT runs the call in a child
// process, so this parser is still deleted here.
TEST(LanguageCheckDeathTest, RefusedVersionEndsTheProcess) {
    TSLanguage future = *spice_language();
    future.version = 15;
    TSParser* parser = ts_parser_new();
    EXPECT_EXIT(set_language_or_exit(parser, &future), testing::ExitedWithCode(101),
                "^tree-sitter-spice language: .*version 15");
    ts_parser_delete(parser);
}

// Version 14, the grammar's own, is accepted: the call returns and the parser reports that
// language.
TEST(LanguageCheck, GrammarIsAccepted) {
    EXPECT_EQ(ts_language_version(spice_language()), 14u);
    TSParser* parser = ts_parser_new();
    set_language_or_exit(parser, spice_language());
    EXPECT_EQ(ts_parser_language(parser), spice_language());
    ts_parser_delete(parser);
}

}  // namespace
}  // namespace spice
