#pragma once

// Whole-document analysis: the root text plus every file reached through .include, .inc and
// .lib, read through a loader the caller supplies.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "spice/analysis.hpp"
#include "spice/dialect.hpp"
#include "spice/span.hpp"
#include "spice/symbols.hpp"

namespace spice {

inline constexpr std::uint64_t DEFAULT_MAX_DEPTH = 16;
inline constexpr std::uint64_t DEFAULT_EXTRACTED_BYTE_THRESHOLD = 16ULL * 1024 * 1024;

struct AnalysisOptions {
    std::filesystem::path base_dir;
    std::vector<std::filesystem::path> library_paths;
    std::uint64_t max_depth = DEFAULT_MAX_DEPTH;
    std::uint64_t extracted_byte_threshold = DEFAULT_EXTRACTED_BYTE_THRESHOLD;
    Dialect dialect = Dialect::Hspice;
    AnalysisMode analysis_mode = AnalysisMode::Auto;
};

class FileLoader {
public:
    virtual ~FileLoader() = default;
    // The whole text of the file, or nothing when it cannot be loaded.
    [[nodiscard]] virtual std::optional<std::string> load(const std::filesystem::path& path) = 0;
    // The length in bytes of the text `load` would give, when the loader can tell without
    // reading it, so that a file too large for what is left of the analysis's budget is refused
    // unread. Nothing when unknown: the text is then measured once loaded.
    [[nodiscard]] virtual std::optional<std::uint64_t> size(const std::filesystem::path&) { return std::nullopt; }
};

struct IncludedDocument {
    std::filesystem::path path;
    std::string text;
    SymbolTable symbols;
    std::optional<std::string> section;
};

struct IncludeLink {
    bool is_lib = false;
    std::filesystem::path target;
    std::optional<std::string> section;
    Span path_span;
    Span section_span;
};

struct IncludeContext {
    std::vector<IncludedDocument> documents;
    std::vector<NetlistDiagnostic> diagnostics;
    std::vector<IncludeLink> links;
};

struct DocumentAnalysis {
    Analysis analysis;
    IncludeContext includes;
};

struct IncludedDefinition {
    const IncludedDocument* document;
    NameKind kind;
    Span name_span;
};

struct IncludeTarget {
    const IncludedDocument* document;
    Span span;
};

[[nodiscard]] DocumentAnalysis analyze_document(std::string_view text, const AnalysisOptions& options,
                                                FileLoader& loader);
[[nodiscard]] std::optional<IncludedDefinition> find_definition_in_includes(const IncludeContext& context,
                                                                          std::string_view name);
[[nodiscard]] std::optional<IncludeTarget> include_link_at(const IncludeContext& context, std::size_t offset);
[[nodiscard]] std::filesystem::path canonical_or_raw(const std::filesystem::path& path);

}  // namespace spice
