#pragma once

// The pieces of text analysis below the public entry points: running the line grammar,
// walking its tree and turning nodes into statements and syntax diagnostics.

#include <tree_sitter/api.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "spice/analysis.hpp"
#include "symbol_build.hpp"

namespace spice {

// The line grammar's language record.
[[nodiscard]] const TSLanguage* spice_language() noexcept;

// Sets `language` on `parser` when the library accepts its version; otherwise ends the
// process with status 101, since no text could ever be analysed.
void set_language_or_exit(TSParser* parser, const TSLanguage* language);

// Parses the whole text on a parser of its own; the parser is gone when this returns.
[[nodiscard]] ParseTree parse_tree(std::string_view text);

// The library has no such query: an error node is one carrying its built-in error symbol.
[[nodiscard]] bool ts_node_is_error(TSNode node) noexcept;

// Pre-order over `root` and everything below it, children in order. `visit` returns whether
// to go into the node's children. Iterative, so the depth of the tree costs no stack.
template <typename Visit>
void walk_preorder(TSNode root, Visit&& visit);

void collect_statements(std::string_view text, TSNode node, std::vector<SpannedStatement>& statements);

// The statements of a text in which the grammar's lexer finds a token at the start of every
// line, read straight from the lines: the library's parse of such a text has exactly those line
// nodes and no error or missing node, so it would give the same statements and no syntax
// diagnostic. Nothing when some line starts no token, where the library's error recovery decides.
[[nodiscard]] std::optional<std::vector<SpannedStatement>> scan_statements(std::string_view text);

// The same road one statement at a time: whether the text can be scanned, with the number of
// its element and directive lines (the lines of a command script among them), and then the
// statements themselves, in text order, each handed over once made.
struct StatementLineCounts {
    std::size_t elements = 0;
    std::size_t directives = 0;
};
[[nodiscard]] std::optional<StatementLineCounts> count_statement_lines(std::string_view text);
// Only for a text that count_statement_lines answered.
void scan_each_statement(std::string_view text, const std::function<void(SpannedStatement&&)>& visit);

// The Analysis of a built table and the syntax diagnostics of `tree` (none without one).
[[nodiscard]] Analysis finish_analysis(std::string_view text, Dialect dialect, bool extracted, ParseTree tree,
                                       SymbolBuild build);

void push_syntax_diagnostic(std::size_t text_length, TSNode node, std::string_view message,
                            std::vector<NetlistDiagnostic>& diagnostics);
void collect_syntax_diagnostics(std::size_t text_length, TSNode node, std::vector<NetlistDiagnostic>& diagnostics);

// The syntax diagnostics of the tree (outside command scripts), ordered and de-duplicated: the
// first `keep` of them; adds the number of the others to `omitted`.
[[nodiscard]] std::vector<NetlistDiagnostic> first_syntax_diagnostics(std::string_view text, TSNode root,
                                                                      std::size_t keep, std::size_t& omitted);

// Without a tree, the text has no syntax error (see scan_statements).
[[nodiscard]] Analysis assemble_analysis(std::string_view text, Dialect dialect, bool extracted, ParseTree tree,
                                         const std::vector<SpannedStatement>& statements,
                                         SymbolDiagnostics symbol_diagnostics = SymbolDiagnostics::All);

template <typename Visit>
void walk_preorder(TSNode root, Visit&& visit) {
    struct Cursor {
        TSTreeCursor value;
        explicit Cursor(TSNode node) : value(ts_tree_cursor_new(node)) {}
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        ~Cursor() { ts_tree_cursor_delete(&value); }
    } cursor(root);

    for (;;) {
        if (visit(ts_tree_cursor_current_node(&cursor.value)) && ts_tree_cursor_goto_first_child(&cursor.value)) {
            continue;
        }
        while (!ts_tree_cursor_goto_next_sibling(&cursor.value)) {
            if (!ts_tree_cursor_goto_parent(&cursor.value)) {
                return;
            }
        }
    }
}

}  // namespace spice
