#include <utility>

#include "spice/analysis.hpp"
#include "spice/include_cache.hpp"
#include "spice/include_resolution.hpp"
#include "spice/path_display.hpp"

namespace spice {

namespace fs = std::filesystem;

bool root_is_extracted(std::size_t text_length, const AnalysisOptions& options) noexcept {
    switch (options.analysis_mode) {
        case AnalysisMode::Full:
            return false;
        case AnalysisMode::Extracted:
            return true;
        case AnalysisMode::Auto:
            break;
    }
    return text_length >= options.extracted_byte_threshold;
}

bool included_is_extracted(bool root_extracted, std::size_t text_length, const AnalysisOptions& options) noexcept {
    return root_extracted || text_length >= options.extracted_byte_threshold;
}

namespace {

constexpr std::string_view CODE_DEPTH = "spice/include-depth";
constexpr std::string_view CODE_NOT_FOUND = "spice/include-not-found";
constexpr std::string_view CODE_CYCLE = "spice/include-cycle";
constexpr std::string_view CODE_SECTION = "spice/lib-section-not-found";

// Appends one include warning; each costs the budget a fixed amount so that the list stays
// bounded however often a file full of failing directives is entered.
void report(IncludeContext& context, LoadBudget& budget, std::string message, std::string_view code, Span span,
            std::optional<Span> root_span) {
    context.diagnostics.push_back(
        NetlistDiagnostic{std::move(message), std::string(code), span, Severity::Warning, root_span});
    if (budget.remaining < INCLUDE_DIAGNOSTIC_COST) {
        budget.exhausted = true;
        budget.remaining = 0;
    } else {
        budget.remaining -= INCLUDE_DIAGNOSTIC_COST;
    }
}

std::string single_quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('\'');
    out.append(text);
    out.push_back('\'');
    return out;
}

}  // namespace

std::optional<EnteredFile> resolve_include(const IncludeDirective& directive, const fs::path& base,
                                           const AnalysisOptions& options, IncludeReader& reader,
                                           IncludeContext& context, VisitedPaths& visited, std::uint64_t depth,
                                           std::optional<Span> root_span, LoadBudget& budget) {
    const auto fail = [&](std::string message, std::string_view code, Span span) {
        report(context, budget, std::move(message), code, span, root_span);
        return std::nullopt;
    };
    if (depth >= options.max_depth) {
        return fail("include depth exceeded (max " + std::to_string(options.max_depth) + ") for " +
                        single_quoted(directive.path),
                    CODE_DEPTH, directive.path_span);
    }
    std::optional<fs::path> resolved =
        resolve_include_path(directive.path, base, options.library_paths, &reader.missing());
    if (!resolved) {
        return fail("include file not found: " + single_quoted(directive.path), CODE_NOT_FOUND, directive.path_span);
    }
    const ChainEntry entry = chain_entry(*resolved, directive.section);
    if (!visited.insert(entry).second) {
        return fail("include cycle involving " + single_quoted(path_display_text(*resolved)), CODE_CYCLE,
                    directive.path_span);
    }
    // A file that does not fit what is left of the budget is refused alone, by its size before
    // it is read when the loader can tell it; the walk goes on with the next directive.
    const auto fits = [&budget](std::uint64_t size) {
        return size <= budget.remaining && budget.remaining - size >= INCLUDED_DOCUMENT_OVERHEAD;
    };
    // Include cache: the file comes loaded and indexed, shared with other analyses when its
    // stamp is unchanged. It costs the budget its length whether it was cached or not.
    const std::shared_ptr<const IndexedInclude> indexed = reader.obtain(*resolved, directive.section, fits);
    if (!indexed) {
        visited.erase(entry);
        return fail("include file not readable: " + single_quoted(path_display_text(*resolved)), CODE_NOT_FOUND,
                    directive.path_span);
    }
    budget.remaining -= indexed->file.text.size() + INCLUDED_DOCUMENT_OVERHEAD;
    // A header that encloses nothing is fine; only a missing header is a problem.
    if (indexed->section_missing) {
        visited.erase(entry);
        return fail("library section " + single_quoted(*directive.section) + " not found in " +
                        single_quoted(directive.path),
                    CODE_SECTION, directive.section_span);
    }

    fs::path next_base = resolved->has_parent_path() ? resolved->parent_path() : base;
    // The document shares the indexed file; the aliasing pointer keeps the whole entry alive.
    context.documents.push_back(
        IncludedDocument{*resolved, std::shared_ptr<const IncludedFile>(indexed, &indexed->file), directive.section});
    return EnteredFile{std::move(*resolved), std::move(next_base), indexed->directives};
}

namespace {

// One file on the current chain of includes (the root at the bottom), with the directives it
// still has to follow. The walk keeps its own stack so that a long chain of files costs heap,
// not call stack.
struct Frame {
    std::vector<IncludeDirective> directives;
    std::size_t next = 0;
    fs::path base;
    std::uint64_t depth = 0;
    std::optional<ChainEntry> entered;  // leaves the visited set when the frame is done
    std::optional<Span> root_span;      // the root directive whose chain reached this file
};

}  // namespace

IncludeContext resolve_includes(std::string_view root_text, const std::vector<SpannedStatement>& statements,
                                const AnalysisOptions& options, FileLoader& loader, std::uint64_t load_budget) {
    IncludeReader reader(loader, nullptr, options, root_is_extracted(root_text.size(), options));
    return resolve_includes(statements, options, reader, load_budget);
}

IncludeContext resolve_includes(const std::vector<SpannedStatement>& statements, const AnalysisOptions& options,
                                IncludeReader& reader, std::uint64_t load_budget) {
    IncludeContext context;
    VisitedPaths visited;
    // The root's own path is not known here; this entry stands for it.
    visited.insert(chain_entry(options.base_dir / "__root__", std::nullopt));

    LoadBudget budget{load_budget, false};
    std::vector<Frame> chain;
    chain.push_back(Frame{collect_include_directives(statements), 0, options.base_dir, 0, std::nullopt, std::nullopt});
    while (!chain.empty()) {
        Frame& top = chain.back();
        if (top.next == top.directives.size()) {
            if (top.entered) {
                visited.erase(*top.entered);
            }
            chain.pop_back();
            continue;
        }
        const IncludeDirective directive = top.directives[top.next++];
        const bool at_root = chain.size() == 1;
        const std::uint64_t depth = top.depth;
        const std::optional<Span> root_span = top.root_span;
        const std::size_t documents_before = context.documents.size();

        std::optional<EnteredFile> entered =
            resolve_include(directive, top.base, options, reader, context, visited, depth, root_span, budget);
        if (budget.exhausted) {
            break;
        }
        if (!entered) {
            continue;
        }
        if (at_root && context.documents.size() > documents_before) {
            context.links.push_back(IncludeLink{directive.is_lib, context.documents[documents_before].path,
                                                directive.section, directive.path_span, directive.section_span});
        }
        const std::optional<Span> reached_through = at_root ? std::optional<Span>(directive.path_span) : root_span;
        chain.push_back(Frame{std::move(entered->directives), 0, std::move(entered->base), depth + 1,
                              chain_entry(entered->path, directive.section), reached_through});
    }
    return context;
}

}  // namespace spice
