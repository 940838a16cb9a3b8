#pragma once

// Whole-document analysis: the root text plus every file reached through .include, .inc and
// .lib, read through a loader the caller supplies.
//
// analyze_document is reentrant: it keeps no state between calls, and any number may run at
// once on different threads, each with a loader of its own; they may share one IncludeCache,
// which locks for itself (include_cache.hpp). The text, the options and the loader are only
// borrowed for the call, and the result owns or shares (never borrows) all it holds.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spice/analysis.hpp"
#include "spice/dialect.hpp"
#include "spice/include_reads.hpp"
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

// Called only on the thread that runs the analysis, and only during it: a loader used by one
// analysis at a time needs no lock.
class FileLoader {
public:
    virtual ~FileLoader() = default;
    // The whole text of the file, or nothing when it cannot be loaded.
    [[nodiscard]] virtual std::optional<std::string> load(const std::filesystem::path& path) = 0;
    // The length in bytes of the text `load` would give, when the loader can tell without
    // reading it, so that a file too large for what is left of the analysis's budget is refused
    // unread. Nothing when unknown: the text is then measured once loaded.
    [[nodiscard]] virtual std::optional<std::uint64_t> size(const std::filesystem::path&) { return std::nullopt; }
    // What identifies the text that `load` would give now; nothing when the loader cannot
    // tell, and then the file is neither taken from nor kept in an include cache.
    [[nodiscard]] virtual std::optional<FileStamp> stamp(const std::filesystem::path&) { return std::nullopt; }
};

// The text of an included file and the symbols of the statements kept from it, shared by
// every analysis that reached the same file in the same way (see include_cache.hpp).
struct IncludedFile {
    std::string text;
    SymbolTable symbols;
};

// `file` is immutable and shared: with a cache, every analysis that reached the same file the
// same way holds the one copy, which lives as long as its last holder.
struct IncludedDocument {
    std::filesystem::path path;
    std::shared_ptr<const IncludedFile> file;
    std::optional<std::string> section;

    [[nodiscard]] const std::string& text() const noexcept { return file->text; }
    [[nodiscard]] const SymbolTable& symbols() const noexcept { return file->symbols; }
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
    IncludeReads reads;
};

class IncludeCache;

// `document` points into the `documents` of the IncludeContext searched: valid while that
// context (or the one it was moved into) lives and its `documents` are not changed; a copy of
// the context does not make it point into the copy.
struct IncludedDefinition {
    const IncludedDocument* document;
    NameKind kind;
    Span name_span;
};

// `document` as in IncludedDefinition.
struct IncludeTarget {
    const IncludedDocument* document;
    Span span;
};

// With a cache, included files are shared with the other analyses that use it; the result is
// the same as without one.
[[nodiscard]] DocumentAnalysis analyze_document(std::string_view text, const AnalysisOptions& options,
                                                FileLoader& loader, IncludeCache* cache = nullptr);
[[nodiscard]] std::optional<IncludedDefinition> find_definition_in_includes(const IncludeContext& context,
                                                                            std::string_view name);
[[nodiscard]] std::optional<IncludeTarget> include_link_at(const IncludeContext& context, std::size_t offset);
[[nodiscard]] std::filesystem::path canonical_or_raw(const std::filesystem::path& path);

}  // namespace spice
