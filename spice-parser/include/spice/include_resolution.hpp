#pragma once

// The steps behind analyze_document: include directives taken from statements, path lookup,
// library sections, the walk over included files, and the filter that drops unknown-model
// warnings answered by an included file. Exposed for tests; the server uses includes.hpp.
// The same rules hold as for analyze_document: no state kept between calls, arguments
// borrowed for the call only, results owned; views returned point into an argument.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "spice/includes.hpp"
#include "spice/span.hpp"
#include "spice/statement.hpp"
#include "spice/symbols.hpp"

namespace spice {

struct IncludeDirective {
    bool is_lib = false;  // `.lib FILE SECTION`
    std::string path;     // as written, quotes removed
    Span path_span;
    std::optional<std::string> section;  // present exactly when is_lib
    Span section_span;
    friend bool operator==(const IncludeDirective&, const IncludeDirective&) = default;
};

[[nodiscard]] std::optional<IncludeDirective> include_directive_of(const Statement& statement);
[[nodiscard]] std::vector<IncludeDirective> collect_include_directives(const std::vector<SpannedStatement>& statements);

// The statements between the `.lib` headers naming `section` and the `.endl` that closes each.
[[nodiscard]] std::vector<SpannedStatement> extract_lib_section(const std::vector<SpannedStatement>& statements,
                                                                std::string_view section);
[[nodiscard]] bool has_lib_section_header(const std::vector<SpannedStatement>& statements, std::string_view section);
[[nodiscard]] std::optional<Span> find_lib_section_header(std::string_view text, std::string_view section);

// An absolute path is looked up as is; a relative one next to the including file, then in
// each library directory in order. Existing paths come back canonical when that succeeds.
// Each candidate found not to exist is appended to `missing` when given.
[[nodiscard]] std::optional<std::filesystem::path> resolve_include_path(
    std::string_view path, const std::filesystem::path& base, const std::vector<std::filesystem::path>& library_paths,
    std::vector<std::filesystem::path>* missing = nullptr);

// Whether a candidate counts as existing for resolve_include_path (a directory does).
[[nodiscard]] bool include_path_exists(const std::filesystem::path& path);

// One file on the current chain of includes: its path, and the library section a `.lib`
// directive entered it for, lower-cased in ASCII. A file is on the chain once per section, so a
// library whose sections select one another is no cycle; the same section again is one.
struct ChainEntry {
    std::filesystem::path path;
    std::optional<std::string> section;
    friend bool operator==(const ChainEntry&, const ChainEntry&) = default;
};
[[nodiscard]] ChainEntry chain_entry(const std::filesystem::path& path, const std::optional<std::string>& section);

struct ChainEntryHash {
    [[nodiscard]] std::size_t operator()(const ChainEntry& entry) const;
};
using VisitedPaths = std::unordered_set<ChainEntry, ChainEntryHash>;

[[nodiscard]] bool root_is_extracted(std::size_t text_length, const AnalysisOptions& options) noexcept;
[[nodiscard]] bool included_is_extracted(bool root_extracted, std::size_t text_length,
                                         const AnalysisOptions& options) noexcept;

// Bound on the work of one analysis. Files are entered again on every chain that reaches
// them, so a few small files that include each other repeatedly would otherwise grow
// exponentially with depth. Each loaded file costs its length plus a fixed overhead, each
// include warning a fixed amount. A file that would overrun the budget is reported as not
// readable, by itself: the walk goes on with the next directive until the budget cannot pay
// for one more warning.
inline constexpr std::uint64_t DEFAULT_INCLUDE_LOAD_BUDGET = 256ULL * 1024 * 1024;
inline constexpr std::uint64_t INCLUDED_DOCUMENT_OVERHEAD = 4096;
inline constexpr std::uint64_t INCLUDE_DIAGNOSTIC_COST = 256;

struct LoadBudget {
    std::uint64_t remaining = DEFAULT_INCLUDE_LOAD_BUDGET;
    bool exhausted = false;
};

// A file entered by resolve_include: its own directives still to be followed.
struct EnteredFile {
    std::filesystem::path path;
    std::filesystem::path base;  // directory its relative paths resolve against
    std::vector<IncludeDirective> directives;
};

// Checks, loads and indexes the file of one directive and appends it to `context.documents`,
// or appends one include diagnostic (carrying `root_span`) and gives nothing. The caller
// follows the returned directives at depth + 1 and removes the path from `visited` afterwards.
class IncludeReader;

[[nodiscard]] std::optional<EnteredFile> resolve_include(const IncludeDirective& directive,
                                                         const std::filesystem::path& base,
                                                         const AnalysisOptions& options, IncludeReader& reader,
                                                         IncludeContext& context, VisitedPaths& visited,
                                                         std::uint64_t depth, std::optional<Span> root_span,
                                                         LoadBudget& budget);

// Files come through `reader` (shared through its cache, and recorded), which knows whether
// the root is extracted; the overload with a plain loader loads and indexes every file for
// this call alone.
[[nodiscard]] IncludeContext resolve_includes(const std::vector<SpannedStatement>& statements,
                                              const AnalysisOptions& options, IncludeReader& reader,
                                              std::uint64_t load_budget = DEFAULT_INCLUDE_LOAD_BUDGET);
[[nodiscard]] IncludeContext resolve_includes(std::string_view root_text,
                                              const std::vector<SpannedStatement>& statements,
                                              const AnalysisOptions& options, FileLoader& loader,
                                              std::uint64_t load_budget = DEFAULT_INCLUDE_LOAD_BUDGET);

// The text between the first two single quotes of a message, as a view into `message`.
[[nodiscard]] std::optional<std::string_view> quoted_name(std::string_view message) noexcept;
[[nodiscard]] bool keep_root_diagnostic(const NetlistDiagnostic& diagnostic, const SymbolTable& root_symbols,
                                        const IncludeContext& context);
// The same test against the models and subcircuits of every included document gathered once
// by included_definitions, so that n warnings against m documents cost n + m lookups.
[[nodiscard]] bool keep_root_diagnostic(const NetlistDiagnostic& diagnostic, const SymbolTable& root_symbols,
                                        const SymbolTable& included_definitions);
// A table holding, for each model and subcircuit name that some included document defines,
// one definition (no occurrences, outline or references).
[[nodiscard]] SymbolTable included_definitions(const IncludeContext& context);

}  // namespace spice
