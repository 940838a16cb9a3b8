// Parsing and analysis assembly: a netlist text run through the line grammar into its
// statements (spice/analysis.hpp), then its symbol table and sorted diagnostics.

#include <tree_sitter/api.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "analyze_internal.hpp"
#include "control_script.hpp"
#include "spice/large_buffer.hpp"

namespace spice {

namespace {

// The kinds that become statements, as symbols of the grammar, so the walk compares numbers
// rather than kind names.
struct StatementKinds {
    TSSymbol instance_line;
    TSSymbol dot_directive_line;

    explicit StatementKinds(const TSLanguage* language)
        : instance_line(symbol_named(language, "instance_line")),
          dot_directive_line(symbol_named(language, "dot_directive_line")) {}

    [[nodiscard]] bool contains(TSSymbol symbol) const noexcept {
        return symbol == instance_line || symbol == dot_directive_line;
    }

private:
    static TSSymbol symbol_named(const TSLanguage* language, const char* name) noexcept {
        return ts_language_symbol_for_name(language, name, static_cast<std::uint32_t>(std::strlen(name)), true);
    }
};

}  // namespace

void collect_statements(std::string_view text, TSNode node, std::vector<SpannedStatement>& statements) {
    const StatementKinds kinds(spice_language());
    // Counting first is a cheap walk; growing the list instead would copy it and touch about
    // twice its memory, which costs more than the walk on large texts.
    std::size_t count = 0;
    walk_preorder(node, [&](TSNode current) {
        if (!kinds.contains(ts_node_symbol(current))) {
            return true;
        }
        ++count;
        return false;
    });
    statements.reserve(statements.size() + count);
    advise_huge_pages(statements.data() + statements.size(), count * sizeof(SpannedStatement));

    // The lines of a command script are no circuit lines: they give no statement.
    const std::vector<Span> scripts = control_scripts(text);
    walk_preorder(node, [&](TSNode current) {
        if (!kinds.contains(ts_node_symbol(current))) {
            return true;
        }
        const std::size_t start = ts_node_start_byte(current);
        const std::size_t end = ts_node_end_byte(current);
        if (!scripts.empty() && in_control_script(scripts, start)) {
            return false;
        }
        statements.push_back(SpannedStatement{Span{start, end}, parse_statement(text, start, end)});
        return false;
    });
}

std::vector<SpannedStatement> parse_statements(std::string_view text) {
    if (std::optional<std::vector<SpannedStatement>> scanned = scan_statements(text)) {
        return std::move(*scanned);
    }
    return parse_text(text).statements;
}

ParsedText parse_text(std::string_view text) {
    ParsedText parsed{{}, parse_tree(text)};
    collect_statements(text, ts_tree_root_node(parsed.tree.get()), parsed.statements);
    return parsed;
}

Analysis assemble_analysis(std::string_view text, Dialect dialect, bool extracted, ParseTree tree,
                           const std::vector<SpannedStatement>& statements, SymbolDiagnostics symbol_diagnostics) {
    return finish_analysis(text, dialect, extracted, std::move(tree),
                           build_symbols(statements, extracted, symbol_diagnostics));
}

Analysis finish_analysis(std::string_view text, Dialect dialect, bool extracted, ParseTree tree, SymbolBuild build) {
    std::size_t omitted = build.omitted_diagnostics;

    std::vector<NetlistDiagnostic> diagnostics;
    if (tree.get() != nullptr) {
        diagnostics = first_syntax_diagnostics(text, ts_tree_root_node(tree.get()), KEPT_DIAGNOSTICS_PER_KIND, omitted);
    }
    diagnostics.insert(diagnostics.end(), std::make_move_iterator(build.diagnostics.begin()),
                       std::make_move_iterator(build.diagnostics.end()));
    sort_diagnostics(diagnostics);
    dedup_diagnostics(diagnostics);

    return Analysis{std::move(diagnostics), std::move(build.table), std::move(tree), extracted, dialect, omitted};
}

Analysis analyze_parsed(std::string_view text, Dialect dialect, const std::vector<SpannedStatement>& statements,
                        ParseTree tree, bool extracted) {
    return assemble_analysis(text, dialect, extracted, std::move(tree), statements);
}

Analysis analyze_text(std::string_view text, Dialect dialect, const std::vector<SpannedStatement>& statements,
                      bool extracted) {
    return assemble_analysis(text, dialect, extracted, parse_tree(text), statements);
}

}  // namespace spice
