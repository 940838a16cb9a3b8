
/*
 * Turns parsed statements into include directives and reads library sections out of a statement
 * list. An `.include` becomes a plain directive with no section, and a `.lib` with both a path and
 * a section becomes a library directive. collect_include_directives keeps these in document order.
 * extract_lib_section keeps the body of a named section, matching names without regard to ASCII
 * case. first_header serves both the statement-list lookup and the raw-text lookup for a section
 * header.
 */
#include "spice/analysis.hpp"
#include "spice/include_resolution.hpp"
#include "spice/text.hpp"

namespace spice {

std::optional<IncludeDirective> include_directive_of(const Statement& statement) {
    if (const auto* include = std::get_if<stmt::Include>(&statement)) {
        // The first field tells a library directive from a plain one; a plain include carries no
        // section and a default section span.
        return IncludeDirective{false, include->path, include->path_span, std::nullopt, Span{}};
    }
    if (const auto* lib = std::get_if<stmt::LibInclude>(&statement)) {
        return IncludeDirective{true, lib->path, lib->path_span, lib->section, lib->section_span};
    }
    return std::nullopt;
}

std::vector<IncludeDirective> collect_include_directives(const std::vector<SpannedStatement>& statements) {
    std::vector<IncludeDirective> directives;
    for (const SpannedStatement& spanned : statements) {
        // Every other kind of statement yields nothing and is skipped, so the result keeps the
        // directives in input order.
        if (auto directive = include_directive_of(spanned.statement)) {
            directives.push_back(std::move(*directive));
        }
    }
    return directives;
}

std::vector<SpannedStatement> extract_lib_section(const std::vector<SpannedStatement>& statements,
                                                  std::string_view section) {
    std::vector<SpannedStatement> kept;
    bool inside = false;
    for (const SpannedStatement& spanned : statements) {
        if (const auto* header = std::get_if<stmt::LibSection>(&spanned.statement)) {
            if (inside) {
                kept.push_back(spanned);
            } else {
                // A header outside the section opens it only if its name matches; a header met
                // inside is body. For section `tt`, the lines `.lib tt`, `.lib ff`, `.endl ff`,
                // `.endl tt` keep the `ff` header and its `.endl`.
                inside = equals_ignore_ascii_case(header->name, section);
            }
            continue;
        }
        if (const auto* end = std::get_if<stmt::EndLib>(&spanned.statement)) {
            if (!inside) {
                continue;
            }
            // Only an .endl naming another section stays inside; it belongs to the body.
            if (end->name && !equals_ignore_ascii_case(*end->name, section)) {
                kept.push_back(spanned);
            } else {
                // An unnamed `.endl`, or one naming this section, closes it; a later matching
                // header opens it again, so repeated sections are joined in order.
                inside = false;
            }
            continue;
        }
        if (inside) {
            kept.push_back(spanned);
        }
    }
    return kept;
}

namespace {

// The first header in document order whose name matches without regard to ASCII case, or null; the
// pointer points into `statements`.
const stmt::LibSection* first_header(const std::vector<SpannedStatement>& statements, std::string_view section) {
    for (const SpannedStatement& spanned : statements) {
        const auto* header = std::get_if<stmt::LibSection>(&spanned.statement);
        if (header != nullptr && equals_ignore_ascii_case(header->name, section)) {
            return header;
        }
    }
    return nullptr;
}

}  // namespace

bool has_lib_section_header(const std::vector<SpannedStatement>& statements, std::string_view section) {
    return first_header(statements, section) != nullptr;
}

std::optional<Span> find_lib_section_header(std::string_view text, std::string_view section) {
    // The text is parsed afresh; the span is copied out before the local statements go away, and
    // its offsets count in `text`.
    const std::vector<SpannedStatement> statements = parse_statements(text);
    if (const stmt::LibSection* header = first_header(statements, section)) {
        return header->name_span;
    }
    return std::nullopt;
}

}  // namespace spice
