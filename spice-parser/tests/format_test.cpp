/*
 * Checks format_document against tables of cases. Each Case pairs an input with its expected
 * output under some FormatOptions, and run_cases asserts both the formatting and that formatting
 * the expected text once more leaves it unchanged. Small builders return default options with one
 * or two fields set. Separate tests cover what a table row cannot express: the indent cap, the
 * pad-width limit, and inputs whose second pass is known to differ, so those call format_document
 * directly. The last tests drive the tokenizer and inline-comment splitter from
 * format_internal.hpp.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../src/format_internal.hpp"
#include "spice/format.hpp"

namespace {

using spice::DirectiveCase;
using spice::format_document;
using spice::FormatOptions;

// One table row: name labels failures, and options starts as the default FormatOptions, so most
// rows give only input and expected text.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
    FormatOptions options{};
};

// Only max_width differs from the default; the Wrapping cases show a value below 20 acting as 20,
// since width(3) leaves the 20-character line "R1 aaaaaaaa bbbbbbbb" unwrapped.
FormatOptions width(std::uint64_t max_width) {
    FormatOptions options;
    options.max_width = max_width;
    return options;
}

// Only the keyword case mode changes: Preserve keeps the keyword as typed, Lower lowers it, and
// the default raises it, as the Directives cases show.
FormatOptions directive_case(DirectiveCase mode) {
    FormatOptions options;
    options.directive_case = mode;
    return options;
}

// With alignment off, the tokens of consecutive statements are single-spaced instead of padded to
// shared columns.
FormatOptions unaligned() {
    FormatOptions options;
    options.align = false;
    return options;
}

// Both fields are set because the indent after "+" only shows on a wrapped line;
// IndentIsCappedAtTheWidthLimit shows an indent above max_width acting as max_width.
FormatOptions indent(std::uint64_t spaces, std::uint64_t max_width) {
    FormatOptions options;
    options.indent = spaces;
    options.max_width = max_width;
    return options;
}

// Every expected text must itself be a fixed point, so a row whose output would format differently
// again fails here; such inputs belong in KnownSecondPassChanges instead.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(format_document(c.input, c.options), c.expected) << c.name;
        // Formatting what the formatter wrote changes nothing.
        EXPECT_EQ(format_document(c.expected, c.options), c.expected) << c.name << " (second pass)";
    }
}

// Consecutive statements are aligned by padding each column to its widest token plus one space: in
// the simple deck "R1" gets two spaces to match "C12". Comment lines, data lines and other lines
// end a run, and a ";" comment on a joined group is set two spaces after the code.
TEST(FormatDocument, StatementsCommentsAndAlignment) {
    run_cases({
        {"simple deck",
         "* Simple RC\n.model  dmod   d(is=1e-14)\nR1 in  out 1k ; load\nC12  out 0   10p\n.tran 1n   10n\n",
         "* Simple RC\n.MODEL dmod d(is=1e-14)\nR1  in  out 1k  ; load\nC12 out 0   10p\n.TRAN 1n 10n\n"},
        {"continuation joined, last line's comment kept", "R1 a b 1k\n+ 2k\n  + 3k ; third   \n",
         "R1 a b 1k 2k 3k  ; third\n"},
        {"data block joined", ".data d\n+ 1 2\n+ 3 4\n.enddata\n", ".DATA d 1 2 3 4\n.ENDDATA\n"},
        {"comment line ends a group", "R1 a b\n* note\n+ c\n", "R1 a b\n* note\n+ c\n"},
        {"orphan group single-spaced", "+2   3\n", "+ 2 3\n"},
        {"comment line keeps its indentation", "   *  note  \t\n", "   *  note\n"},
        {"blank lines emptied", "R1 a b\n \t \n\nR2 c d\n", "R1 a b\n\n\nR2 c d\n"},
        {"widths in bytes, pads in characters",
         "R1 \xC2\xB5"
         "a b\nR22 c d\n",
         "R1  \xC2\xB5"
         "a  b\nR22 c   d\n"},
        {"quoted semicolon is no comment", "R1 a b 'x ; y'  ; real\n", "R1 a b 'x ; y'  ; real\n"},
        {"data and other lines end a run", "R1 a b\n-1  2\nR22 c d\n'q  r\n- 5\n",
         "R1 a b\n-1 2\nR22 c d\n'q  r\n- 5\n"},
        {"shorter statement pads its last token", "R1 a b c\nR22 dd\n", "R1  a  b c\nR22 dd\n"},
        {"no alignment", "R1   a  b\nC12 c d\n", "R1 a b\nC12 c d\n", unaligned()},
        {"tokens keep case and quotes", "V1 in 0 PULSE(0 1  1n)  w='a  b'c\n", "V1 in 0 PULSE(0 1 1n) w='a  b'c\n"},
    });
}

// Blanks between the dot and its keyword are dropped, so ". model" becomes ".MODEL"; a quoted
// keyword changes case as a whole, and in the last case only the ASCII "t" is raised while both é
// stay.
TEST(FormatDocument, Directives) {
    run_cases({
        {"spaced dot", ". model x\n.Model   x\n", ".MODEL x\n.MODEL x\n"},
        {"lone dot with comment", ". ; note\n", ".  ; note\n"},
        {"dot number", ".5 a\n", ".5 a\n"},
        {"double dot", "..end\n", "..END\n"},
        {"quoted keyword changes case as a whole", ".'a b' x\n", ".'A B' x\n"},
        {"lower", ".MODEL D1 D\n", ".model D1 D\n", directive_case(DirectiveCase::Lower)},
        {"preserve", ".MoDeL x\n", ".MoDeL x\n", directive_case(DirectiveCase::Preserve)},
        {"non-ASCII letters keep their case", ".\xC3\xA9t\xC3\xA9 x\n", ".\xC3\xA9T\xC3\xA9 x\n"},
    });
}

// Under width(20), a line whose tokens and pads pass 20 characters breaks before the token that
// crosses, continuing with "+" and the indent, two spaces by default. A token longer than the
// limit stands alone, the ";" comment is not counted, and ".P éééééé abcdefghij" is 20 characters
// though 26 bytes, so it fits.
TEST(FormatDocument, Wrapping) {
    run_cases({
        {"trailing pad counts but fits", "X1 node_in node_out\n+  mod_a  w=1u ; inst\n",
         "X1 node_in node_out\n+  mod_a w=1u  ; inst\n", width(20)},
        {"pads make a line wrap", "R1 aaaaaaaa bbbbbbbb\nR2 c d e\n", "R1 aaaaaaaa\n+  bbbbbbbb\nR2 c\n+  d e\n",
         width(20)},
        {"limit is never below 20", "R1 aaaaaaaa bbbbbbbb\n", "R1 aaaaaaaa bbbbbbbb\n", width(3)},
        {"long token stands alone", ".param x=123456789012345678901234 y=1\n",
         ".PARAM\n+  x=123456789012345678901234\n+  y=1\n", width(20)},
        {"comment is not counted", ".tran 1n 10n ; a rather long comment here\n",
         ".TRAN 1n 10n  ; a rather long comment here\n", width(20)},
        {"indent 0", ".param aaaaaaaaaa bbbbbbbbbb\n", ".PARAM aaaaaaaaaa\n+bbbbbbbbbb\n", indent(0, 20)},
        {"indent 4", ".param aaaaaaaaaa bbbbbbbbbb\n", ".PARAM aaaaaaaaaa\n+    bbbbbbbbbb\n", indent(4, 20)},
        {"width counts characters", ".p \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 abcdefghij\n",
         ".P \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 abcdefghij\n", width(20)},
    });
}

// Indents of 20, 25 and the largest uint64 value all give "+" and 20 spaces; with that indent
// every continuation exceeds the limit, so each token after the first sits on its own line.
TEST(FormatDocument, IndentIsCappedAtTheWidthLimit) {
    const std::string input = "R1 aaaaaaaaaa bbbbbbbbbb cccc\n";
    const std::string wide = "+" + std::string(20, ' ');
    const std::string expected = "R1 aaaaaaaaaa\n" + wide + "bbbbbbbbbb\n" + wide + "cccc\n";
    EXPECT_EQ(format_document(input, indent(std::numeric_limits<std::uint64_t>::max(), 20)), expected);
    EXPECT_EQ(format_document(input, indent(25, 20)), expected);
    EXPECT_EQ(format_document(input, indent(20, 20)), expected);
}

// One CR LF anywhere makes every written line end in CR LF, wrapped lines included. A last line of
// spaces or a lone CR is dropped, a missing final newline stays missing, and a CR inside a line
// separates tokens.
TEST(FormatDocument, LineEndings) {
    run_cases({
        {"empty", "", ""},
        {"one line feed", "\n", "\n"},
        {"spaces only", "   ", ""},
        {"one CR LF makes every ending CR LF", "a\nb\r\n", "a\r\nb\r\n"},
        {"lone CR as last line", "a\n\r", "a\n"},
        {"no final newline", "R1  a b", "R1 a b"},
        {"CR LF deck with orphan group", "E1 a 0 1\r\n\r\n+ 2 3\r\n  1.0   2.0\r\n",
         "E1 a 0 1\r\n\r\n+ 2 3\r\n1.0 2.0\r\n"},
        {"CR inside a line is white space", "R1 a\rb\n", "R1 a b\n"},
        {"wrapped lines use CR LF", ".param aaaaaaaaaa bbbbbbbbbb\r\n", ".PARAM aaaaaaaaaa\r\n+  bbbbbbbbbb\r\n",
         width(20)},
    });
}

// No-break, ideographic, em and next-line characters count as white space between tokens and in
// indentation. The byte-order mark does not: it stays inside its token, and at the start of the
// text it stops the "*" line being read as a comment line.
TEST(FormatDocument, UnicodeWhiteSpaceAndByteOrderMark) {
    run_cases({
        {"no-break and ideographic spaces separate tokens",
         "R1\xC2\xA0"
         "a\xE3\x80\x80"
         "b\xE2\x80\x83\n",
         "R1 a b\n"},
        {"em space indentation removed", "\xE2\x80\x83R1 a\n", "R1 a\n"},
        {"next line character separates",
         "R1 a\xC2\x85"
         "b\n",
         "R1 a b\n"},
        {"comment trailing no-break space", "* c\xC2\xA0\n", "* c\n"},
        {"byte-order mark is no white space",
         "R1 a\xEF\xBB\xBF"
         "b\n",
         "R1 a\xEF\xBB\xBF"
         "b\n"},
        {"byte-order mark makes the title an other line", "\xEF\xBB\xBF*  title\n", "\xEF\xBB\xBF* title\n"},
    });
}

// Bytes that are not valid UTF-8 pass through unchanged, and the lines holding them are still
// aligned; a sequence cut off at the end of the text is kept as it is.
TEST(FormatDocument, InvalidUtf8IsFormattedWithoutHarm) {
    // Latin-1 micro signs, as LTspice exports them.
    run_cases({
        {"latin-1 value", "C1 out 0  1\xB5\nR22 a b\n", "C1  out 0 1\xB5\nR22 a   b\n"},
        {"truncated sequence at the end", "R1 a \xE2\x80", "R1 a \xE2\x80"},
    });
}

// Groups kept line for line: a "$" comment token, a ";" comment before the last line, and the
// numerical device models.
TEST(FormatDocument, GroupsKeptAsWritten) {
    // Every line of these groups keeps its indentation and inner spacing, losing only trailing
    // white space, and a width limit does not wrap it; the model type is recognised in any case,
    // after a spaced dot and on a continuation line.
    run_cases({
        {"$ comment on a joined line", ".param R1VAL = 10 $ value for R1\n+      R2VAL = 20 $ value for R2   \n",
         ".param R1VAL = 10 $ value for R1\n+      R2VAL = 20 $ value for R2\n"},
        {"$ comment on one line keeps its spacing", "  R1  a b   $ load  \n", "  R1  a b   $ load\n"},
        {"$ token on a continuation line", "R1 a b\n+$ c d\n", "R1 a b\n+$ c d\n"},
        {"$ token in an orphan group", "+ a\n+ b $ c\n", "+ a\n+ b $ c\n"},
        {"$ after a spaced dot", ". $x y\n", ". $x y\n"},
        {"$ comment is not wrapped", ".param aaaaaaaaaa bbbbbbbbbb $ words words\n",
         ".param aaaaaaaaaa bbbbbbbbbb $ words words\n", width(20)},
        {"; comment before the last line", "R1 a ; keep\n+ b ; lost\n", "R1 a ; keep\n+ b ; lost\n"},
        {"; comment on a middle line", "R1 a b 1k\n+ 2k ; second\n+ 3k\n", "R1 a b 1k\n+ 2k ; second\n+ 3k\n"},
        {"; comment in an orphan group's first line", "+ a ; x\n+ b\n", "+ a ; x\n+ b\n"},
        {"first, second and third comments", "R1 a b 1k ; first\n+ 2k ; second\n+ 3k ; third\n",
         "R1 a b 1k ; first\n+ 2k ; second\n+ 3k ; third\n"},
        {"numerical diode model", ".MODEL M_RES numd level=1\n  +  resistivity=1  \n",
         ".MODEL M_RES numd level=1\n  +  resistivity=1\n"},
        {"model type in any case, dot spaced", ". model q NBJT\n+ a=1\n", ". model q NBJT\n+ a=1\n"},
        {"model type on a continuation line", ".model q\n+ numos\n+ a=1\n", ".model q\n+ numos\n+ a=1\n"},
        {"indentation kept", "  .model q numd\n   + a=1\n", "  .model q numd\n   + a=1\n"},
    });
}

// Counterparts of the kept groups: a "$" or ";" inside quotes, a name or a trailing comment, a ";"
// comment on the last line only, or "numd" anywhere but the model type position leave the group to
// be joined and formatted normally.
TEST(FormatDocument, GroupsThatAreStillJoined) {
    run_cases({
        {"$ inside quotes", "R1 a b 'x $y'\n+ c\n", "R1 a b 'x $y' c\n"},
        {"$ inside a name", "R1 net$1 b\n+ c\n", "R1 net$1 b c\n"},
        {"$ after the ; comment", "R1 a\n+ b ; c $d\n", "R1 a b  ; c $d\n"},
        {"keyword glued to a $", ".$x y\n", ".$X y\n"},
        {"; inside quotes on a first line", "R1 a 'x;y'\n+ b\n", "R1 a 'x;y' b\n"},
        {"; comment of an orphan group's last line", "+ a\n+ b ; x\n", "+ a b  ; x\n"},
        {"ordinary model", ".model d1 d\n+ is=1\n", ".MODEL d1 d is=1\n"},
        {"type only starting like numd", ".model x numdx\n+ a=1\n", ".MODEL x numdx a=1\n"},
        {"numd as the name", ".model numd d\n+ a=1\n", ".MODEL numd d a=1\n"},
        {"numd in an element line", "R1 numd b\n+ c\n", "R1 numd b c\n"},
    });
}

// In the first case the runs are R1 with R22 and R333 with R4; the C1 line keeps its spacing and
// aligns with neither.
TEST(FormatDocument, KeptGroupEndsAnAlignmentRun) {
    run_cases({
        {"$ line splits the run", "R1 a b\nR22 c d\nC1  x $ c\nR333 e f\nR4 g h\n",
         "R1  a b\nR22 c d\nC1  x $ c\nR333 e f\nR4   g h\n"},
        {"; line splits the run", "R1 a b\nC1 x ; c\n+ y\nR333 e f\n", "R1 a b\nC1 x ; c\n+ y\nR333 e f\n"},
        {"kept group first in a run", "C1  x $ c\nR1 a b\nR22 c d\n", "C1  x $ c\nR1  a b\nR22 c d\n"},
    });
}

// The command script between .control and .endc is kept line for line (less trailing white
// space); the .control and .endc lines are directives like any other.
TEST(FormatDocument, CommandScriptsKeptAsWritten) {
    // Only the keyword "control" opens a script, after a spaced or doubled dot too, and a line
    // whose keyword is "endc" closes it. Without one the script runs to the end, so ".end" keeps
    // its case; a ".endc" with no open script is an ordinary directive.
    run_cases({
        {"script lines as written",
         ".control\n  let  run = 0   \ndefine unif(nom,   rvar) (nom +    (nom*rvar))\n.endc\n",
         ".CONTROL\n  let  run = 0\ndefine unif(nom,   rvar) (nom +    (nom*rvar))\n.ENDC\n"},
        {"comments, blank and + lines inside", ".control   ; run it\n\n* note   \n  +  plot v(1)\n.endc\n",
         ".CONTROL  ; run it\n\n* note\n  +  plot v(1)\n.ENDC\n"},
        {"keywords in any case, after blanks and dots", ". Control\n+ x\n  ..ENDC  extra\nR1  a  b\n",
         ".CONTROL\n+ x\n..ENDC extra\nR1 a b\n"},
        {"without .endc the script runs to the end", "R1  a b\n.control\nR2   c    d\n.end\n",
         "R1 a b\n.CONTROL\nR2   c    d\n.end\n"},
        {"script ends an alignment run", "R1 a b\nR22 c d\n.control\nlet  x = 1\n.endc\nR3 e f\nR4444 g h\n",
         "R1  a b\nR22 c d\n.CONTROL\nlet  x = 1\n.ENDC\nR3    e f\nR4444 g h\n"},
        {".endc alone opens nothing", ".endc\nR1  a  b\n", ".ENDC\nR1 a b\n"},
        {"longer keyword is no .control", ".controls\nR1  a  b\n", ".CONTROLS\nR1 a b\n"},
        {"line endings kept", ".control\r\nlet x =  1  \r\n.endc\r\n", ".CONTROL\r\nlet x =  1\r\n.ENDC\r\n"},
        {"directive case applies", ".CONTROL\nSET X\n.ENDC\n", ".control\nSET X\n.endc\n",
         directive_case(DirectiveCase::Lower)},
    });
}

// Pad widths go up to 65535 characters; a run beyond that is written single-spaced.
TEST(FormatDocument, PadWidthLimit) {
    // Builds a two-statement run whose first line holds a token of the given size, in the middle
    // column or last, and formats it under the given width limit.
    const auto run = [](std::size_t size, std::uint64_t max_width, bool last) {
        const std::string token(size, 'x');
        const std::string text = last ? "R1 a " + token + "\nR22 c d\n" : "R1 " + token + " b\nR22 c d\n";
        return format_document(text, width(max_width));
    };
    // 2^20 characters is far above any line here, so only the pad limit decides the layout.
    const std::uint64_t wide = 1u << 20;
    // Column 2 is 65534 wide, so "c" is padded by 65533 spaces plus the one separating space,
    // 65534 in all, before "d".
    EXPECT_EQ(run(65534, wide, false),
              "R1  " + std::string(65534, 'x') + " b\nR22 c" + std::string(65534, ' ') + "d\n");
    // One character more takes the column past the pad limit, so both lines are written
    // single-spaced.
    EXPECT_EQ(run(65535, wide, false), "R1 " + std::string(65535, 'x') + " b\nR22 c d\n");
    // In the last position the pad counts only towards the width test: "R22 c " and "d" padded
    // to the last column's width do not fit, so the line wraps.
    EXPECT_EQ(run(65535, 65540, true), "R1  a\n+  " + std::string(65535, 'x') + "\nR22 c\n+  d\n");
    // At 65536 characters the run is single-spaced, so "R1 a " plus the token is 65541 characters,
    // exactly the limit, and nothing wraps.
    EXPECT_EQ(run(65536, 65541, true), "R1 a " + std::string(65536, 'x') + "\nR22 c d\n");
}

// The smallest inputs whose formatted text formats differently once more, by the formatting
// rules themselves (no real netlist of the corpus shows either):
// - a lone "." followed by continuation lines comes out as ". x", and ". x" is the directive
//   whose keyword is "x";
// - an unclosed quote runs to the end of its line only; once the following line is joined
//   behind it, the next pass reads that line inside the quote, where a quote can close and
//   let a ";" start a comment (or merge tokens and so change the columns of a run).
TEST(FormatDocument, KnownSecondPassChanges) {
    const FormatOptions options;
    // The lone dot joined with "+x" gives ". x", which the next pass reads as the directive whose
    // keyword is x.
    EXPECT_EQ(format_document(".\n+x\n", options), ". x\n");
    EXPECT_EQ(format_document(". x\n", options), ".X\n");
    // After joining, the second quote closes the first, so the next pass reads ";" as a comment
    // and sets it two spaces off.
    EXPECT_EQ(format_document("'\n+';\n", options), "' ';\n");
    EXPECT_EQ(format_document("' ';\n", options), "' '  ;\n");
    // Joining "+b" behind the unclosed quote of "a'" makes the next pass read "a' b" as one token,
    // 4 wide, so "c" gets four spaces instead of two.
    EXPECT_EQ(format_document("a'\n+b\nc d e\n", options), "a' b\nc  d e\n");
    EXPECT_EQ(format_document("a' b\nc  d e\n", options), "a' b\nc    d e\n");
}

// Tokens split on white space outside quotes; a quote of either kind keeps its spaces and glues on
// the text after it, an unclosed quote runs to the end with its trailing spaces, and parentheses
// do not group.
TEST(FormatInternals, Tokenizer) {
    const auto tokens = [](std::string_view code) {
        std::vector<std::string> out;
        spice::format_detail::tokenize_format_line(code, [&](spice::format_detail::FormatToken token) {
            out.emplace_back(token.text);
            return true;
        });
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(tokens("  w='a b'  x"), (V{"w='a b'", "x"}));
    EXPECT_EQ(tokens("'a b'c d"), (V{"'a b'c", "d"}));
    EXPECT_EQ(tokens("a \"b 'c\" d"), (V{"a", "\"b 'c\"", "d"}));
    EXPECT_EQ(tokens("a 'b c  "), (V{"a", "'b c  "}));
    EXPECT_EQ(tokens("f(a, b)=c"), (V{"f(a,", "b)=c"}));
    EXPECT_EQ(tokens(" \t "), V{});
}

// The code part loses its trailing spaces and the comment keeps its ";" but not its trailing
// spaces; a ";" inside a closed or unclosed quote stays code, and "*" or "$" mid-line starts no
// comment.
TEST(FormatInternals, SplitInlineComment) {
    using spice::format_detail::split_inline_comment;
    const auto a = split_inline_comment("a 'x;y' ; z  ");
    EXPECT_EQ(a.code, "a 'x;y'");
    EXPECT_EQ(a.comment, "; z");
    const auto b = split_inline_comment("a \"x;y  ");
    EXPECT_EQ(b.code, "a \"x;y");
    EXPECT_FALSE(b.comment.has_value());
    const auto c = split_inline_comment("r1 a * b $ c");
    EXPECT_EQ(c.code, "r1 a * b $ c");
    EXPECT_FALSE(c.comment.has_value());
}

}  // namespace
