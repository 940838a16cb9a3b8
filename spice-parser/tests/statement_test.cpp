/*
 * Checks parse_statement, which reads the line in a given byte range of a document and returns one
 * Statement alternative whose spans count from the document's start. A single table of lines and
 * expected statements is run twice. The first run parses each line alone. The second embeds each
 * line between other lines and moves the expected spans with shifted. describe turns any Statement
 * into text for failure messages. Smaller tests pin the end clamp, multi-byte offsets,
 * continuation lines and the quote and span helpers.
 */
#include "spice/statement.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace spice {
namespace {

// Shortcuts for the expected statements; spans are relative to the start of the line.
Statement subckt(std::string name, Span span) { return stmt::Subckt{std::move(name), span}; }
Statement model(std::string name, Span span) { return stmt::Model{std::move(name), span}; }
Statement param(std::string name, Span span) { return stmt::Param{std::move(name), span}; }
Statement ends(std::optional<std::string> name = std::nullopt) { return stmt::Ends{std::move(name)}; }
Statement endl(std::optional<std::string> name = std::nullopt) { return stmt::EndLib{std::move(name)}; }
Statement include(std::string path, Span span) { return stmt::Include{std::move(path), span}; }
Statement lib_include(std::string path, Span path_span, std::string section, Span section_span) {
    return stmt::LibInclude{std::move(path), path_span, std::move(section), section_span};
}
Statement section(std::string name, Span span) { return stmt::LibSection{std::move(name), span}; }
// Leaving ref as nullopt expects an Instance with no model reference, as for R, Q and D lines.
Statement element(std::string name, Span span, std::optional<ModelRef> ref = std::nullopt) {
    return stmt::Instance{std::move(name), span, std::move(ref)};
}
ModelRef ref(std::string name, Span span) { return ModelRef{std::move(name), span}; }
Statement other() { return stmt::Other{}; }
Statement conditional(stmt::ConditionalKind kind) { return stmt::Conditional{kind}; }

// Both ends move by the same amount, so the length is kept: {8, 11} shifted by 13 becomes {21,
// 24}.
void shift(Span& span, std::size_t by) {
    span.start += by;
    span.end += by;
}

// Takes the statement by value, moves the copy's spans and returns it. Which spans exist is
// decided per alternative at compile time. Alternatives without spans, such as Ends, EndLib,
// Conditional and Other, come back unchanged.
Statement shifted(Statement statement, std::size_t by) {
    std::visit(
        [by](auto& s) {
            using T = std::decay_t<decltype(s)>;
            // The requires-expression is true only for alternatives that have a name_span member,
            // so the others compile without touching it.
            if constexpr (requires { s.name_span; }) {
                shift(s.name_span, by);
            }
            if constexpr (requires { s.path_span; }) {
                shift(s.path_span, by);
            }
            // section_span exists only on LibInclude, so it is tested by type rather than by
            // member.
            if constexpr (std::is_same_v<T, stmt::LibInclude>) {
                shift(s.section_span, by);
            }
            if constexpr (std::is_same_v<T, stmt::Instance>) {
                // An absent reference has no span; only a present one is moved.
                if (s.model_ref) {
                    shift(s.model_ref->span, by);
                }
            }
        },
        statement);
    return statement;
}

// Builds a one-line text form for failure messages: "tag" and the variant's index, then the fields
// of that alternative, with each span shown as a half-open [start,end). For example, element("X1",
// {0,2}, ref("amp", {7,10})) prints «X1» [0,2) ref «amp» [7,10) after its tag.
std::string describe(const Statement& statement) {
    std::ostringstream out;
    const auto span = [&](Span s) { out << " [" << s.start << "," << s.end << ")"; };
    out << "tag " << statement.index();
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            // Writing "none" for a missing name keeps it apart from an empty one, which prints as
            // «». The ".endl ''" case expects the empty one.
            if constexpr (std::is_same_v<T, stmt::Ends> || std::is_same_v<T, stmt::EndLib>) {
                out << " " << (s.name ? "«" + *s.name + "»" : "none");
            } else if constexpr (std::is_same_v<T, stmt::Include>) {
                out << " «" << s.path << "»";
                span(s.path_span);
            } else if constexpr (std::is_same_v<T, stmt::LibInclude>) {
                out << " «" << s.path << "»";
                span(s.path_span);
                out << " «" << s.section << "»";
                span(s.section_span);
            } else if constexpr (std::is_same_v<T, stmt::Conditional>) {
                // The kind is printed as its integer value.
                out << " kind " << static_cast<int>(s.kind);
            } else if constexpr (!std::is_same_v<T, stmt::Other>) {
                out << " «" << s.name << "»";
                span(s.name_span);
                if constexpr (std::is_same_v<T, stmt::Instance>) {
                    if (s.model_ref) {
                        out << " ref «" << s.model_ref->name << "»";
                        span(s.model_ref->span);
                    }
                }
            }
        },
        statement);
    return out.str();
}

// One table row: the whole line and the statement expected when only that line is parsed, with
// spans counted from the line's first byte.
struct LineCase {
    std::string line;
    Statement expected;
};

const std::vector<LineCase>& line_cases() {
    static const std::vector<LineCase> CASES = {
        // Definitions; the keyword's case and extra dots or blanks after the dot do not matter.
        {".SUBCKT amp in out", subckt("amp", {8, 11})},
        {".subckt sub in", subckt("sub", {8, 11})},
        {".model d D(is=1e-14)", model("d", {7, 8})},
        {"..model nch nmos", model("nch", {8, 11})},
        {". model nch nmos", model("nch", {8, 11})},
        {".model nch nmos\r", model("nch", {7, 10})},
        {".model", other()},
        {".modelx nch", other()},
        {".end", other()},
        {".includes x.sp", other()},
        {".", other()},
        {"...", other()},
        {".subckt", other()},
        // Parameters: only the first name, up to its "=".
        {".param a=1", param("a", {7, 8})},
        {".PARAM vdd=1.8 b=2", param("vdd", {7, 10})},
        {".param a = 1", param("a", {7, 8})},
        {".param", other()},
        {".param =1", other()},
        // Closers.
        {".ENDS", ends()},
        {".ends amp", ends("amp")},
        {".ends 'amp'", ends("'amp'")},
        {".endl", endl()},
        {".endl 'tt'", endl("tt")},
        {".ENDL tt", endl("tt")},
        {".endl ''", endl("")},
        // Includes: unquoted paths whose spans leave the quotes out.
        {".include 'models/nmos.inc'", include("models/nmos.inc", {10, 25})},
        {".INC \"a.sp\"", include("a.sp", {6, 10})},
        {".inc plain", include("plain", {5, 10})},
        {".include 'my lib.sp'", include("'my", {9, 12})},
        {".inc ''", other()},
        {".include", other()},
        // .lib: a file alone, a file with a section, or a section header.
        {".lib models.lib", include("models.lib", {5, 15})},
        {".lib 'models.lib'", include("models.lib", {6, 16})},
        {".lib tt", section("tt", {5, 7})},
        {".lib 'tt'", section("tt", {6, 8})},
        {".lib tt extra", section("tt", {5, 7})},
        {".lib 'models.lib' TT", lib_include("models.lib", {6, 16}, "TT", {18, 20})},
        {".lib models.lib 'ff'", lib_include("models.lib", {5, 15}, "ff", {17, 19})},
        {".LIB /abs/p tt", lib_include("/abs/p", {5, 11}, "tt", {12, 14})},
        {".lib \"tt\" ss", lib_include("tt", {6, 8}, "ss", {10, 12})},
        {".lib", other()},
        {".lib ''", other()},
        {".lib '' tt", other()},
        {".lib models.lib ''", other()},
        // Elements: the name is the leading run of name characters.
        {"R1 a b 1k", element("R1", {0, 2})},
        {"R a b 1k", other()},
        {"R1(x) a b", element("R1", {0, 2})},
        {"R1.a<0>[2]#$:-_ x y", element("R1.a<0>[2]#$:-_", {0, 15})},
        {"Q1 c b e npn", element("Q1", {0, 2})},
        {"D1 a k dmod", element("D1", {0, 2})},
        // "/" joins the levels of a flattened name; "(" still ends a name.
        {"mnd#/mp1 47 13 57 57 pn2", element("mnd#/mp1", {0, 8}, ref("pn2", {21, 24}))},
        // M: the last word before the parameters, flags and comment, with three to seven
        // terminals before it.
        {"M1 d g s b nmos w=1u", element("M1", {0, 2}, ref("nmos", {11, 15}))},
        {"m1 d g s b nch", element("m1", {0, 2}, ref("nch", {11, 14}))},
        {"M1 d g s nmos", element("M1", {0, 2}, ref("nmos", {9, 13}))},
        {"M1 d g s nmos w=1u", element("M1", {0, 2}, ref("nmos", {9, 13}))},
        {"MN0 out0 in VS VS VS N1 W=5u", element("MN0", {0, 3}, ref("N1", {21, 23}))},
        {"mp1 out in vdd p1 m=2", element("mp1", {0, 3}, ref("p1", {15, 17}))},
        {"MQ1 +V N010 N012 tn tcn IRFP240 thermal", element("MQ1", {0, 3}, ref("IRFP240", {24, 31}))},
        {"M1 d g s b nch OFF", element("M1", {0, 2}, ref("nch", {11, 14}))},
        {"M1 d g s b nch W = 1u", element("M1", {0, 2}, ref("nch", {11, 14}))},
        {"M1 d g s b nch ; W is slightly below", element("M1", {0, 2}, ref("nch", {11, 14}))},
        {"M1 d g s b nch $ bulk tied", element("M1", {0, 2}, ref("nch", {11, 14}))},
        {"M1 1 2 3 4 5 6 7 8 nch", element("M1", {0, 2})},  // eight terminals: no MOSFET
        {"M1 d g nch", element("M1", {0, 2})},
        {"M1 d g s w=1u", element("M1", {0, 2})},
        // X: the last word before the parameters and comment.
        {"X1 a b amp", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"X1 amp", element("X1", {0, 2}, ref("amp", {3, 6}))},
        {"X1 a b amp w=2", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"X1 a b amp ; note", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"xb1 in mid buffer ; bridge will be used.", element("xb1", {0, 3}, ref("buffer", {11, 17}))},
        {"X1 a b amp;note", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"X1 a b amp $ note", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"X1 a b$c amp", element("X1", {0, 2}, ref("amp", {9, 12}))},  // "$" inside a word
        {"X1 a b amp w='a $b;c' d", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"X1 1 2 7 6 XOR params: p1=1", element("X1", {0, 2}, ref("XOR", {11, 14}))},
        {"X1 a b amp PARAMS: w l", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"Xr 2 0 subr rint = 7 rint1 = 9", element("Xr", {0, 2}, ref("subr", {7, 11}))},
        {"Xr 2 0 subr rint =7", element("Xr", {0, 2}, ref("subr", {7, 11}))},
        {"Xr 2 0 subr rint= 7", element("Xr", {0, 2}, ref("subr", {7, 11}))},
        {"X1 a b amp off", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"X1", element("X1", {0, 2})},
        {"X1 w=1", element("X1", {0, 2})},
        {"X1 ; a b amp", element("X1", {0, 2})},
        {"X1 =1", element("X1", {0, 2})},
        {"xu1 in out filt", element("xu1", {0, 3}, ref("filt", {11, 15}))},
        {"X1 sub2 sub", element("X1", {0, 2}, ref("sub", {8, 11}))},
        {"X1 a b amp\r", element("X1", {0, 2}, ref("amp", {7, 10}))},
        {"  X1 a b amp", element("X1", {2, 4}, ref("amp", {9, 12}))},
        // The lines of an .if chain.
        {".if (a == 1)", conditional(stmt::ConditionalKind::If)},
        {".IF(a>1)", conditional(stmt::ConditionalKind::If)},
        {".elseif (a == 2)", conditional(stmt::ConditionalKind::ElseIf)},
        {".else", conditional(stmt::ConditionalKind::Else)},
        {".ENDIF", conditional(stmt::ConditionalKind::EndIf)},
        {".iffy", other()},
        {".else(x)", other()},
        // Unicode white space separates tokens and is skipped at the start.
        {"X1\u00A0a b\u3000amp", element("X1", {0, 2}, ref("amp", {10, 13}))},
        {"\u2003.model m nmos", model("m", {10, 11})},
        {"\u00A0\u00A0R1 a b", element("R1", {4, 6})},
        // Nothing to recognise.
        {"", other()},
        {"   \t", other()},
        {"* comment", other()},
        {"+ amp", other()},
        {"1.0 2.0", other()},
        {"\u00E9l a b", other()},
    };
    // A reference to the static is returned, so callers never copy the table.
    return CASES;
}

// Each line is parsed over its full length from offset 0, so the table's spans apply without
// shifting.
TEST(ParseStatement, ReadsEachLineKind) {
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE("line «" + c.line + "»");
        const Statement actual = parse_statement(c.line, 0, c.line.size());
        // Both descriptions are printed so a failure shows which alternative or span differs.
        EXPECT_EQ(actual, c.expected) << describe(actual) << "\nexpected " << describe(c.expected);
    }
}

// Inside a document the spans count from the document's start, and nothing past `end` is read
// but "+" lines: the next line ends with a token that the X and M rules would otherwise pick up.
TEST(ParseStatement, ReadsOnlyItsRangeOfTheDocument) {
    // before is 13 bytes long, so every expected span is shifted by 13. after begins with "\n", so
    // the next line lies just past the range's end. That line is not a "+" line, so "late" must
    // never become a reference.
    const std::string before = "* first line\n";
    const std::string after = "\nX9 a b c d e late\n";
    for (const LineCase& c : line_cases()) {
        SCOPED_TRACE("line «" + c.line + "»");
        const std::string document = before + c.line + after;
        // The range ends exactly at the line's last byte; the "\n" of after is outside it.
        const Statement actual = parse_statement(document, before.size(), before.size() + c.line.size());
        const Statement expected = shifted(c.expected, before.size());
        EXPECT_EQ(actual, expected) << describe(actual) << "\nexpected " << describe(expected);
    }
}

// The reference of an M or X element may stand on a "+" line of its statement; the first line
// is parsed over its own range, as the text analysis does, and the span lies on the "+" line.
TEST(ParseStatement, ReadsTheReferenceOverTheContinuationLines) {
    // A case holds the text and the name of the expected reference. The reference is located with
    // rfind, so it must be the last appearance of that name in the text. For example, "c" in "X1 a
    // b\n+ sub $ a comment\n+ c\n" resolves to the final line's "c".
    struct Case {
        std::string text;
        std::optional<std::string> reference;  // spans are found in the text
    };
    const std::vector<Case> cases = {
        {"xI40 1 0 3 4 5\n+ 6 7 8 9 10 11 cram#top\n", "cram#top"},
        {"X1 a b sub\n+ w=1\n", "sub"},
        {"X1 a b\n+ sub\n+ w=1 l=2\n", "sub"},
        {"X1 a b\r\n  + sub w=1\r\n", "sub"},
        {"X1 a b\n+ sub ; a comment\n", "sub"},
        {"X1 a b\n+ sub $ a comment\n+ c\n", "c"},  // a "$" comment ends its own line only
        {"X1 a b sub params:\n+ p=1\n", "sub"},
        {"X1 a b sub\n+ p\n+ = 1\n", "sub"},     // a parameter's name on one line, its "=" on the next
        {"X1 a cell\n* note\n+ sub\n", "cell"},  // a comment line ends the statement
        {"X1 a cell\n\n+ sub\n", "cell"},
        {"X1 a cell\nX2 c d\n", "cell"},
        {"M1 d g s b\n+ nch W=1u\n", "nch"},
        {"M1 d g s\n+ b nch\n", "nch"},
        {"MN0 out0 in VS VS VS\n+ N1 W=5u\n", "N1"},
        {"M1 d g s b nch w=1\n+ amp\n", "nch"},
        {"X1 a cell\n+", "cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text «" + c.text + "»");
        // The range stops at the first "\r" or "\n". For "X1 a b\r\n  + sub w=1\r\n" it ends
        // before the "\r", so reaching "sub" depends on the parser reading past end into the
        // indented "+" line.
        const std::size_t line_end = c.text.find_first_of("\r\n");
        const Statement actual = parse_statement(c.text, 0, line_end);
        // get_if yields null for any alternative other than Instance. On failure, ASSERT_NE
        // returns from the whole test, so later cases are not run and the dereferences below are
        // never reached.
        const auto* instance = std::get_if<stmt::Instance>(&actual);
        ASSERT_NE(instance, nullptr) << describe(actual);
        ASSERT_TRUE(instance->model_ref.has_value()) << describe(actual);
        // Using rfind means that for "X1 a cell\n* note\n+ sub\n" the expected "cell" is the one
        // on the first line, the only appearance.
        const std::size_t at = c.text.rfind(*c.reference);
        EXPECT_EQ(instance->model_ref, ref(*c.reference, {at, at + c.reference->size()})) << describe(actual);
    }
}

// An end of 1000 behaves like text.size(). A start equal to the text's size leaves an empty range,
// which gives Other.
TEST(ParseStatement, EndPastTheTextIsTheTextsEnd) {
    const std::string text = "X1 a b amp";
    EXPECT_EQ(parse_statement(text, 0, 1000), element("X1", {0, 2}, ref("amp", {7, 10})));
    EXPECT_EQ(parse_statement(text, text.size(), 1000), other());
}

TEST(ParseStatement, MultiByteTokensKeepByteSpans) {
    const std::string text = "Xµ1 a b ampé";  // "µ" and "é" are two bytes each
    const Statement actual = parse_statement(text, 0, text.size());
    // "µ" is not a name character, so the name stops before it and is one byte: no element.
    EXPECT_EQ(actual, other());
    // "é" is two bytes, so "ampé" spans 7 to 7 + 3 + 2 = 12. Non-ASCII bytes are accepted inside a
    // reference even though "µ" ended the element name above.
    const std::string text2 = "X1 a b ampé";
    EXPECT_EQ(parse_statement(text2, 0, text2.size()), element("X1", {0, 2}, ref("ampé", {7, 12})));
}

// Only a matching pair at both ends is removed. A lone quote, mixed quotes or a single opening
// quote come back unchanged. "'a'b'" loses just its outer pair, leaving "a'b".
TEST(StripQuotes, RemovesOnlyAMatchingPair) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\"a\"", "a"},   {"'a'", "a"},   {"''", ""}, {"'", "'"}, {"\"", "\""},
        {"'a\"", "'a\""}, {"'ab", "'ab"}, {"a", "a"}, {"", ""},   {"'a'b'", "a'b"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(strip_quotes(input), expected) << "input «" << input << "»";
    }
}

// The cases expect a lone quote to count as a path and an unbalanced pair such as "'tt" or "'tt\""
// not to. Any "/", "\\" or "." in a bare word makes a path, while a bare word like "tt" does not.
TEST(LooksLikePath, QuotedOrHoldingSeparatorOrDot) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"'", true},   {"''", true},   {"'tt'", true}, {"\"tt\"", true}, {"a/b", true}, {"a\\b", true},
        {"a.b", true}, {"/abs", true}, {"tt", false},  {"'tt\"", false}, {"", false},   {"'tt", false},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(looks_like_path(input), expected) << "input «" << input << "»";
    }
}

// The token views are substrings of view itself. view.substr(2, 4) is "'ab'": token_span gives {2,
// 6} and the unquoted span {3, 5}. The unquoted "cd" at 7 and the lone "'" at 10 keep their full
// spans, matching strip_quotes.
TEST(TokenSpans, UnquotedSpanDropsTheQuotes) {
    const std::string text = "x 'ab' cd '";
    const std::string_view view = text;
    EXPECT_EQ(token_span(view, view.substr(2, 4)), (Span{2, 6}));
    EXPECT_EQ(unquoted_token_span(view, view.substr(2, 4)), (Span{3, 5}));
    EXPECT_EQ(unquoted_token_span(view, view.substr(7, 2)), (Span{7, 9}));
    EXPECT_EQ(unquoted_token_span(view, view.substr(10, 1)), (Span{10, 11}));
}

}  // namespace
}  // namespace spice
