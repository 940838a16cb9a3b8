#include <tree_sitter/api.h>

#include <algorithm>
#include <string>

#include "analyze_internal.hpp"
#include "control_script.hpp"

namespace spice {

void push_syntax_diagnostic(std::size_t text_length, TSNode node, std::string_view message,
                            std::vector<NetlistDiagnostic>& diagnostics) {
    const std::size_t start = ts_node_start_byte(node);
    // A node of no width still gets one byte to show, except at the very end of the text.
    const std::size_t end = std::min(text_length, std::max<std::size_t>(ts_node_end_byte(node), start + 1));
    diagnostics.push_back(
        NetlistDiagnostic{std::string(message), std::nullopt, Span{start, end}, Severity::Error, std::nullopt});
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

std::vector<NetlistDiagnostic> first_syntax_diagnostics(std::string_view text, TSNode root, std::size_t keep,
                                                        std::size_t& omitted) {
    // Every node is looked at, but a problem costs only its span until it is known to be kept.
    struct Problem {
        Span span;
        bool missing;
    };
    std::vector<Problem> problems;
    walk_preorder(root, [&](TSNode node) {
        const bool error = ts_node_is_error(node);
        if (error || ts_node_is_missing(node)) {
            const std::size_t start = ts_node_start_byte(node);
            // A node of no width still gets one byte to show, except at the very end of the text.
            const std::size_t end = std::min(text.size(), std::max<std::size_t>(ts_node_end_byte(node), start + 1));
            problems.push_back(Problem{Span{start, end}, !error});
        }
        return true;
    });
    if (problems.empty()) {
        return {};
    }
    // A command script is not read as circuit lines, so none of its lines is a syntax error.
    if (const std::vector<Span> scripts = control_scripts(text); !scripts.empty()) {
        std::erase_if(problems, [&](const Problem& problem) { return in_control_script(scripts, problem.span.start); });
    }
    // Ordered and de-duplicated here as in the whole list: at equal spans the syntax errors come
    // first there, in this order, so the neighbours compared are the same.
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end < b.span.end;
    });
    problems.erase(std::unique(problems.begin(), problems.end(),
                               [](const Problem& kept, const Problem& next) {
                                   return kept.span == next.span && kept.missing == next.missing;
                               }),
                   problems.end());
    if (problems.size() > keep) {
        omitted += problems.size() - keep;
        problems.resize(keep);
    }
    std::vector<NetlistDiagnostic> diagnostics;
    diagnostics.reserve(problems.size());
    for (const Problem& problem : problems) {
        diagnostics.push_back(NetlistDiagnostic{problem.missing ? "missing token" : "syntax error", std::nullopt,
                                                problem.span, Severity::Error, std::nullopt});
    }
    return diagnostics;
}

void sort_diagnostics(std::vector<NetlistDiagnostic>& diagnostics) {
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const NetlistDiagnostic& a, const NetlistDiagnostic& b) {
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
