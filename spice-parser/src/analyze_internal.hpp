#pragma once

// The pieces of text analysis below the public entry points: running the line grammar,
// walking its tree and turning nodes into statements and syntax diagnostics.

#include <tree_sitter/api.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "spice/analysis.hpp"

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

void push_syntax_diagnostic(std::size_t text_length, TSNode node, std::string_view message,
                            std::vector<NetlistDiagnostic>& diagnostics);
void collect_syntax_diagnostics(std::size_t text_length, TSNode node,
                                std::vector<NetlistDiagnostic>& diagnostics);

[[nodiscard]] Analysis assemble_analysis(std::string_view text, Dialect dialect, bool extracted, ParseTree tree,
                                         const std::vector<SpannedStatement>& statements);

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
