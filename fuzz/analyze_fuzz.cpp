// Any text analyses without failing, and every span it reports lies inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "spice/analysis.hpp"
#include "spice/statement.hpp"
#include "spice/symbols.hpp"

namespace {

// Aborts, so the fuzzer records a crash, when a span is reversed or ends past the text; an end
// equal to size passes, e.g. {3, 5} in a five-byte text.
void check_span(const spice::Span& span, std::size_t size) {
    if (span.start > span.end || span.end > size) {
        std::abort();
    }
}

// Walks the outline depth first, recursing into children so nested entries are checked too;
// ends_span is optional and checked only when present.
void check_outline(const std::vector<spice::OutlineSymbol>& outline, std::size_t size) {
    for (const auto& entry : outline) {
        check_span(entry.name_span, size);
        check_span(entry.statement_span, size);
        if (entry.ends_span) {
            check_span(*entry.ends_span, size);
        }
        check_outline(entry.children, size);
    }
}

void check_statement(const spice::Statement& statement, std::size_t size) {
    std::visit(
        [size](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            // The requires-expressions pick name_span and path_span by presence in each
            // alternative, while section_span and model_ref are checked only for the two named
            // types.
            if constexpr (requires { s.name_span; }) {
                check_span(s.name_span, size);
            }
            if constexpr (requires { s.path_span; }) {
                check_span(s.path_span, size);
            }
            if constexpr (std::is_same_v<S, spice::stmt::LibInclude>) {
                check_span(s.section_span, size);
            }
            if constexpr (std::is_same_v<S, spice::stmt::Instance>) {
                // model_ref may be empty, so its span is checked only when set.
                if (s.model_ref) {
                    check_span(s.model_ref->span, size);
                }
            }
        },
        statement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Parsed once and shared by both analyses below.
    const auto statements = spice::parse_statements(text);
    std::size_t previous_start = 0;
    for (const auto& spanned : statements) {
        check_span(spanned.span, size);
        // Starts must not decrease; equal starts pass because the comparison is strict.
        if (spanned.span.start < previous_start) {
            std::abort();
        }
        previous_start = spanned.span.start;
        check_statement(spanned.statement, size);
        // The same line parsed on its own gives the same statement.
        if (!(spice::parse_statement(text, spanned.span.start, spanned.span.end) == spanned.statement)) {
            std::abort();
        }
    }

    // Analyses both with and without the extracted flag, so both paths meet the same checks.
    for (const bool extracted : {false, true}) {
        const spice::Analysis analysis = spice::analyze_text(text, spice::Dialect::Hspice, statements, extracted);
        for (std::size_t i = 0; i < analysis.diagnostics.size(); ++i) {
            check_span(analysis.diagnostics[i].span, size);
            if (i > 0) {
                const auto& a = analysis.diagnostics[i - 1].span;
                const auto& b = analysis.diagnostics[i].span;
                // Diagnostics must be sorted by start, then by end: {2,5} followed by {2,4}
                // aborts.
                if (a.start > b.start || (a.start == b.start && a.end > b.end)) {
                    std::abort();
                }
            }
        }
        for (const auto& occurrence : analysis.symbols.occurrences) {
            check_span(occurrence.name_span, size);
            check_span(occurrence.statement_span, size);
        }
        check_outline(analysis.symbols.outline, size);
        // Definitions and references both map keys to span lists, so one loop covers both.
        for (const auto* map : {&analysis.symbols.definitions, &analysis.symbols.references}) {
            for (const auto& [key, spans] : *map) {
                for (const auto& span : spans) {
                    check_span(span, size);
                }
            }
        }
    }
    return 0;
}
