// The line grammar checked through the parsing library itself: the language record it hands
// out, the line kind of each token, where tokens start and end, and how characters that
// start no line come out as error nodes.

#include <tree_sitter/api.h>
#include <tree_sitter/parser.h>
#include <tree_sitter/tree-sitter-spice.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A node's kind and its half-open byte range. The defaulted equality lets EXPECT_EQ compare whole
// vectors of nodes.
struct LineNode {
    std::string kind;
    std::uint32_t start;
    std::uint32_t end;
    friend bool operator==(const LineNode&, const LineNode&) = default;
};

// Gives failure messages a readable form, such as instance_line[0,6).
std::ostream& operator<<(std::ostream& out, const LineNode& node) {
    return out << node.kind << "[" << node.start << "," << node.end << ")";
}

using ErrorRanges = std::set<std::pair<std::uint32_t, std::uint32_t>>;

// The results of walking one tree, which are all the tests compare.
struct Parsed {
    std::vector<LineNode> lines;  // every line node, in document order
    ErrorRanges errors;           // distinct ranges of error nodes
    std::uint32_t root_child_count = 0;
    std::string root_kind;
    // True if the walk met any node the parser inserted as missing rather than read from the text.
    bool has_missing = false;
};

// Let unique_ptr free the tree and the parser through the library's own delete calls.
struct TreeDeleter {
    void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
struct ParserDeleter {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};

// Each call uses a fresh parser and parses with no old tree. set_language returns false when the
// record's version is outside what the linked library accepts.
Parsed parse(std::string_view text) {
    const std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    EXPECT_TRUE(ts_parser_set_language(parser.get(), tree_sitter_spice()));
    // Declared after the parser, so the tree is destroyed first.
    const std::unique_ptr<TSTree, TreeDeleter> tree(
        ts_parser_parse_string(parser.get(), nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
    EXPECT_NE(tree, nullptr);

    Parsed result;
    const TSNode root = ts_tree_root_node(tree.get());
    result.root_kind = ts_node_type(root);
    result.root_child_count = ts_node_child_count(root);

    // The cursor visits only visible nodes, so hidden _line and repeat nodes never show up. Their
    // line tokens appear directly under source_file.
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(&cursor);
        const std::string kind = ts_node_type(node);
        const std::uint32_t start = ts_node_start_byte(node);
        const std::uint32_t end = ts_node_end_byte(node);
        result.has_missing = result.has_missing || ts_node_is_missing(node);
        // Errors go into a set, so error nodes that share one extent count once. Every other node
        // except the root is recorded as a line in the order visited.
        if (ts_node_symbol(node) == ts_builtin_sym_error) {
            result.errors.emplace(start, end);
        } else if (kind != "source_file") {
            result.lines.push_back({kind, start, end});
        }
        // Preorder walk: go down if possible; otherwise climb until a next sibling exists. When
        // the climb reaches the root with no sibling, the walk is over.
        if (ts_tree_cursor_goto_first_child(&cursor)) continue;
        bool more = false;
        while (!(more = ts_tree_cursor_goto_next_sibling(&cursor))) {
            if (!ts_tree_cursor_goto_parent(&cursor)) break;
        }
        if (!more) break;
    }
    ts_tree_cursor_delete(&cursor);
    return result;
}

const TSLanguage* language() { return tree_sitter_spice(); }

TEST(LanguageRecord, CountsAndVersion) {
    const TSLanguage* lang = language();
    ASSERT_NE(lang, nullptr);
    // Pointer equality holds because tree_sitter_spice returns its static record.
    EXPECT_EQ(lang, tree_sitter_spice()) << "the record is one shared constant";
    EXPECT_EQ(ts_language_version(lang), 14u);
    EXPECT_EQ(ts_language_symbol_count(lang), 9u);
    EXPECT_EQ(ts_language_field_count(lang), 0u);
    EXPECT_EQ(lang->alias_count, 0u);
    EXPECT_EQ(lang->token_count, 6u);
    EXPECT_EQ(lang->external_token_count, 0u);
    EXPECT_EQ(lang->state_count, 5u);
    EXPECT_EQ(lang->large_state_count, 4u);
    EXPECT_EQ(lang->production_id_count, 1u);
    EXPECT_EQ(lang->max_alias_sequence_length, 2u);
    // No keyword lexer and no external scanner: ts_lex is the only lexer the library calls.
    EXPECT_EQ(lang->keyword_lex_fn, nullptr);
    EXPECT_EQ(lang->external_scanner.scan, nullptr);
    for (std::uint32_t state = 0; state < lang->state_count; ++state) {
        EXPECT_EQ(lang->lex_modes[state].lex_state, 0u) << "state " << state;
        EXPECT_EQ(lang->lex_modes[state].external_lex_state, 0u) << "state " << state;
        EXPECT_EQ(lang->primary_state_ids[state], state);
    }
}

TEST(LanguageRecord, SymbolsInOrderWithVisibilityAndNaming) {
    struct Expected {
        const char* name;
        bool visible;
        bool named;
    };
    const Expected expected[] = {
        {"end", false, true},
        {"comment_line", true, true},
        {"continuation_line", true, true},
        {"dot_directive_line", true, true},
        {"data_value_line", true, true},
        {"instance_line", true, true},
        {"source_file", true, true},
        {"_line", false, true},
        {"source_file_repeat1", false, false},
    };
    const TSLanguage* lang = language();
    // Nine is the symbol count checked in CountsAndVersion, and it bounds the expected table.
    for (TSSymbol symbol = 0; symbol < 9; ++symbol) {
        const Expected& want = expected[symbol];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(ts_language_symbol_name(lang, symbol), want.name);
        EXPECT_EQ(lang->symbol_metadata[symbol].visible, want.visible);
        EXPECT_EQ(lang->symbol_metadata[symbol].named, want.named);
        EXPECT_FALSE(lang->symbol_metadata[symbol].supertype);
        EXPECT_EQ(lang->public_symbol_map[symbol], symbol);
        // Invisible symbols report as auxiliary. All the visible ones here are also named, so they
        // report as regular.
        const TSSymbolType type = want.visible ? TSSymbolTypeRegular : TSSymbolTypeAuxiliary;
        EXPECT_EQ(ts_language_symbol_type(lang, symbol), type);
        // Lookup by name is checked only for visible symbols, with the named flag set.
        if (want.visible) {
            EXPECT_EQ(ts_language_symbol_for_name(lang, want.name,
                                                  static_cast<std::uint32_t>(std::string_view(want.name).size()), true),
                      symbol);
        }
    }
}

struct SingleLineCase {
    std::string_view text;
    std::string_view kind;  // the one line node the text gives
};

// Names each generated case by its escaped text instead of its index.
void PrintTo(const SingleLineCase& param, std::ostream* out) {
    *out << testing::PrintToString(std::string(param.text));
}

class SingleLine : public testing::TestWithParam<SingleLineCase> {};

// Each text is one line; its token covers all of it.
TEST_P(SingleLine, KindAndWholeLine) {
    const auto& param = GetParam();
    const Parsed parsed = parse(param.text);
    EXPECT_TRUE(parsed.errors.empty());
    ASSERT_EQ(parsed.lines.size(), 1u);
    EXPECT_EQ(parsed.lines[0], (LineNode{std::string(param.kind), 0, static_cast<std::uint32_t>(param.text.size())}));
}

// These cases pin the lexer's first-match order: "+5 6" and "+.5" are data values, while "+ 5 6",
// "+.x" and a lone "+" are continuations. Bytes of 0x80 and above are accepted inside a line.
INSTANTIATE_TEST_SUITE_P(
    LineKinds, SingleLine,
    testing::Values(SingleLineCase{"* a comment", "comment_line"}, SingleLineCase{"$ a comment", "comment_line"},
                    SingleLineCase{"; a comment", "comment_line"}, SingleLineCase{"*", "comment_line"},
                    SingleLineCase{"+5 6", "data_value_line"}, SingleLineCase{"+.5", "data_value_line"},
                    SingleLineCase{"-.5", "data_value_line"}, SingleLineCase{"-5", "data_value_line"},
                    SingleLineCase{".5", "data_value_line"}, SingleLineCase{"1e-9meg rest", "data_value_line"},
                    SingleLineCase{"10p", "data_value_line"}, SingleLineCase{"3.3", "data_value_line"},
                    SingleLineCase{"2.", "data_value_line"}, SingleLineCase{"0 anything & more", "data_value_line"},
                    SingleLineCase{"+ 5 6", "continuation_line"}, SingleLineCase{"+", "continuation_line"},
                    SingleLineCase{"+.", "continuation_line"}, SingleLineCase{"+.x", "continuation_line"},
                    SingleLineCase{"+x=1", "continuation_line"}, SingleLineCase{"+\t5", "continuation_line"},
                    SingleLineCase{".end", "dot_directive_line"}, SingleLineCase{"._x", "dot_directive_line"},
                    SingleLineCase{".MODEL nch nmos", "dot_directive_line"},
                    SingleLineCase{".param a=1 $ trailing", "dot_directive_line"},
                    SingleLineCase{"R1 a b 1k", "instance_line"}, SingleLineCase{"x", "instance_line"},
                    SingleLineCase{"Mn<3>:a.b d g s b nch", "instance_line"},
                    SingleLineCase{"R1 a b \xc2\xb5 \xe2\x82\xac", "instance_line"},
                    SingleLineCase{"R1 a b\r", "instance_line"}));

struct TextCase {
    const char* name;
    std::string_view text;
    std::vector<LineNode> lines;
    ErrorRanges errors;
};

void PrintTo(const TextCase& param, std::ostream* out) { *out << param.name; }

class Text : public testing::TestWithParam<TextCase> {};

// The root is source_file even when the text has errors, and recovery only skips bad bytes; it
// never inserts missing nodes.
TEST_P(Text, LinesAndErrors) {
    const auto& param = GetParam();
    const Parsed parsed = parse(param.text);
    EXPECT_EQ(parsed.root_kind, "source_file");
    EXPECT_EQ(parsed.lines, param.lines);
    EXPECT_EQ(parsed.errors, param.errors);
    EXPECT_FALSE(parsed.has_missing);
}

using namespace std::string_view_literals;

// In the error cases, bytes that start no token become error nodes and the next token starts after
// them. "-.x" errs over [0,2) and then reads "x" as an instance. A byte order mark is skipped only
// at offset 0; later it is an error over its three bytes. "a\xc3" has no error, because the stray
// byte sits inside the line token.
INSTANTIATE_TEST_SUITE_P(
    Texts, Text,
    testing::Values(
        TextCase{"Empty", "", {}, {}}, TextCase{"WhitespaceOnly", " \t\r\n\v\f\n  ", {}, {}},
        TextCase{"CrLfKeepsCarriageReturn", "R1 a b\r\n", {{"instance_line", 0, 7}}, {}},
        TextCase{"IndentedComment", "  * note", {{"comment_line", 2, 8}}, {}},
        TextCase{"VerticalTabAndFormFeedSkipped", "\v\fR1 a\n", {{"instance_line", 2, 6}}, {}},
        TextCase{"ContinuationNotJoined",
                 "X1 a b\n+ sub\n* X2 c\n",
                 {{"instance_line", 0, 6}, {"continuation_line", 7, 12}, {"comment_line", 13, 19}},
                 {}},
        TextCase{"BlankLinesBetween",
                 "\n\n.title t\n\n\n+1 2\n",
                 {{"dot_directive_line", 2, 10}, {"data_value_line", 13, 17}},
                 {}},
        TextCase{"NoFinalNewline", "R1 a b\nC1 a 0", {{"instance_line", 0, 6}, {"instance_line", 7, 13}}, {}},
        TextCase{"AmpersandBeforeElement", "&R1 a b", {{"instance_line", 1, 7}}, {{0, 1}}},
        TextCase{"DotSpace", ". model x", {{"instance_line", 2, 9}}, {{0, 1}}},
        TextCase{"DotParen", ".(", {}, {{0, 2}}}, TextCase{"MinusLetter", "-x", {{"instance_line", 1, 2}}, {{0, 1}}},
        TextCase{"MinusDotLetter", "-.x", {{"instance_line", 2, 3}}, {{0, 2}}},
        TextCase{"MinusAlone", "R1 a\n-\n", {{"instance_line", 0, 4}}, {{5, 6}}},
        TextCase{"NulEndsToken", "R1 a\0b c\n"sv, {{"instance_line", 0, 4}, {"instance_line", 5, 8}}, {{4, 5}}},
        TextCase{"NoBreakSpaceAtLineStart", "\xc2\xa0R1 a\n", {{"instance_line", 2, 6}}, {{0, 2}}},
        TextCase{"ByteOrderMarkAtStartSkipped", "\xef\xbb\xbfR1 a\n", {{"instance_line", 3, 7}}, {}},
        TextCase{"ByteOrderMarkLaterIsError",
                 "R1 a\n\xef\xbb\xbfR2 b\n",
                 {{"instance_line", 0, 4}, {"instance_line", 8, 12}},
                 {{5, 8}}},
        TextCase{"InvalidUtf8AtLineStart", "\xff\xfe\n*x\n", {{"comment_line", 3, 5}}, {{0, 2}}},
        TextCase{"InvalidUtf8InsideLine", "a\xc3\n", {{"instance_line", 0, 2}}, {}},
        TextCase{"UnderscoreStartsNoElement", "_x 1\n", {{"instance_line", 1, 4}}, {{0, 1}}}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A long run of lines that start no token, between good ones, still parses: the good lines
// all come out and every error lies inside the text.
TEST(ErrorRecovery, ManyBadLinesStillGiveATree) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += i % 2 == 0 ? "&\n" : "R1 a b\n";
    const Parsed parsed = parse(text);
    EXPECT_EQ(parsed.lines.size(), 10000u);
    EXPECT_FALSE(parsed.errors.empty());
    // Every error range must end within the text, even after thousands of recoveries.
    for (const auto& [start, end] : parsed.errors) EXPECT_LE(end, text.size());
}

}  // namespace
