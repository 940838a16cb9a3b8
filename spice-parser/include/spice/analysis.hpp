#pragma once

// A netlist text run through the line grammar: its statements, and its analysis with syntax
// and structural diagnostics in a stable order.
//
// The entry points are reentrant: each call parses on a parser of its own and reads `text` and
// `statements` only while it runs, so any number of calls may run at once on any threads.
// Results own what they hold: names are copied out of the text, and places in it are Spans
// (byte offsets), never pointers.

#include <string_view>
#include <vector>

#include "spice/dialect.hpp"
#include "spice/span.hpp"
#include "spice/statement.hpp"
#include "spice/symbols.hpp"

struct TSTree;

namespace spice {

// Owns one parse tree: moving moves it, destruction deletes it. get() lends the tree, valid
// until this owner is reset, moved from or destroyed. A tree is not safe to use on two threads
// at once (tree-sitter's rule: give each thread its own ts_tree_copy).
class ParseTree {
public:
    ParseTree() noexcept = default;
    explicit ParseTree(TSTree* tree) noexcept : tree_(tree) {}
    ParseTree(ParseTree&& other) noexcept : tree_(other.tree_) { other.tree_ = nullptr; }
    ParseTree& operator=(ParseTree&& other) noexcept;
    ParseTree(const ParseTree&) = delete;
    ParseTree& operator=(const ParseTree&) = delete;
    ~ParseTree();

    [[nodiscard]] TSTree* get() const noexcept { return tree_; }
    void reset() noexcept;

private:
    TSTree* tree_ = nullptr;
};

struct Analysis {
    std::vector<NetlistDiagnostic> diagnostics;
    SymbolTable symbols;
    ParseTree tree;
    bool extracted = false;
    Dialect dialect = Dialect::Hspice;
    // Problems found but not in `diagnostics`, past the first KEPT_DIAGNOSTICS_PER_KIND of their
    // kind: every one of them sorts after the first KEPT_DIAGNOSTICS_PER_KIND entries of
    // `diagnostics`, which are exactly the first of the whole list.
    std::size_t omitted_diagnostics = 0;
};

[[nodiscard]] std::vector<SpannedStatement> parse_statements(std::string_view text);
[[nodiscard]] Analysis analyze_text(std::string_view text, Dialect dialect,
                                    const std::vector<SpannedStatement>& statements, bool extracted);

// One parse of a text serving both of the above: the statements that parse_statements gives
// and the tree that analyze_text would parse again, for analyze_parsed to take over.
struct ParsedText {
    std::vector<SpannedStatement> statements;
    ParseTree tree;
};
[[nodiscard]] ParsedText parse_text(std::string_view text);
// The same Analysis as analyze_text(text, dialect, statements, extracted), built on `tree`,
// which parse_text made from this same text; the Analysis takes the tree over.
[[nodiscard]] Analysis analyze_parsed(std::string_view text, Dialect dialect,
                                      const std::vector<SpannedStatement>& statements, ParseTree tree, bool extracted);

// Stable sort by (span.start, span.end).
void sort_diagnostics(std::vector<NetlistDiagnostic>& diagnostics);
// Drops entries equal to the previously kept one in start, end and message.
void dedup_diagnostics(std::vector<NetlistDiagnostic>& diagnostics);

}  // namespace spice
