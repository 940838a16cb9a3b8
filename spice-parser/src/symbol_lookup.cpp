/*
 * Answers position queries over a document's text. line_bounds finds the line that holds an
 * offset. model_ref_at uses it to walk back from a "+" line to the line it continues, re-parses
 * the statement there, and returns its model reference only if the offset lies inside that
 * reference's span. outline_range gives the extent of an outline entry.
 */
#include "spice/symbols.hpp"

#include <tuple>

#include "spice/text.hpp"

namespace spice {

std::optional<std::pair<std::size_t, std::size_t>> line_bounds(std::string_view text, std::size_t offset) {
    if (text.empty()) {
        return std::nullopt;
    }
    // An offset past the end is clamped to the last line; for "a\nb" at offset 9 the bounds are
    // (2, 3).
    const std::size_t at = offset < text.size() ? offset : text.size();
    const std::size_t newline_before = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t start = newline_before == std::string_view::npos ? 0 : newline_before + 1;
    const std::size_t newline_after = text.find('\n', at);
    // The end takes in the line's newline, so for "a\nb" at offset 0 the bounds are (0, 2).
    const std::size_t end = newline_after == std::string_view::npos ? text.size() : newline_after + 1;
    return std::pair{start, end};
}

std::optional<ModelRef> model_ref_at(std::string_view text, std::size_t offset) {
    const auto bounds = line_bounds(text, offset);
    if (!bounds) {
        return std::nullopt;
    }
    auto [start, end] = *bounds;
    // A reference may stand on a "+" line: read the statement from the line it continues.
    while (start > 0 && trim_start(text.substr(start, end - start)).starts_with('+')) {
        // start - 1 is the previous line's newline, and line_bounds there gives that whole
        // previous line; the loop also stops at the start of the text.
        std::tie(start, end) = *line_bounds(text, start - 1);
    }
    Statement statement = parse_statement(text, start, end);
    auto* instance = std::get_if<stmt::Instance>(&statement);
    if (instance == nullptr || !instance->model_ref || !instance->model_ref->span.contains(offset)) {
        return std::nullopt;
    }
    return std::move(instance->model_ref);
}

Span outline_range(const OutlineSymbol& entry, std::size_t text_length) noexcept {
    if (entry.kind != NameKind::Subckt) {
        return entry.statement_span;
    }
    // A subcircuit with no .ends span runs to the end of the text.
    return Span{entry.statement_span.start, entry.ends_span ? entry.ends_span->end : text_length};
}

}  // namespace spice
