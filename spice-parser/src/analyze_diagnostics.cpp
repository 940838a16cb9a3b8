#include <tree_sitter/api.h>

#include <algorithm>
#include <string>

#include "analyze_internal.hpp"

namespace spice {

void push_syntax_diagnostic(std::size_t text_length, TSNode node, std::string_view message,
                            std::vector<NetlistDiagnostic>& diagnostics) {
    const std::size_t start = ts_node_start_byte(node);
    // A node of no width still gets one byte to show, except at the very end of the text.
    const std::size_t end = std::min(text_length, std::max<std::size_t>(ts_node_end_byte(node), start + 1));
    diagnostics.push_back(NetlistDiagnostic{std::string(message), std::nullopt, Span{start, end}, Severity::Error,
                                            std::nullopt});
}

void collect_syntax_diagnostics(std::size_t text_length, TSNode node, std::vector<NetlistDiagnostic>& diagnostics) {
    walk_preorder(node, [&](TSNode current) {
        if (ts_node_is_error(current)) {
            push_syntax_diagnostic(text_length, current, "syntax error", diagnostics);
        } else if (ts_node_is_missing(current)) {
            push_syntax_diagnostic(text_length, current, "missing token", diagnostics);
        }
        return true;
    });
}

void sort_diagnostics(std::vector<NetlistDiagnostic>& diagnostics) {
    std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const NetlistDiagnostic& a, const NetlistDiagnostic& b) {
        return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
    });
}

void dedup_diagnostics(std::vector<NetlistDiagnostic>& diagnostics) {
    const auto same = [](const NetlistDiagnostic& kept, const NetlistDiagnostic& next) {
        return kept.span.start == next.span.start && kept.span.end == next.span.end && kept.message == next.message;
    };
    diagnostics.erase(std::unique(diagnostics.begin(), diagnostics.end(), same), diagnostics.end());
}

}  // namespace spice
