#pragma once

// Included files loaded and indexed once and shared by every analysis that reaches them, for
// as long as some analysis result still holds them and the loader's stamp of the file is the
// same. A racy stamp (see FileStamp) is never trusted: a file stamped so is loaded again at
// every use, until a stamp that is not racy is taken.
//
// Thread safety: one IncludeCache may be used by any number of analyses at once, on different
// threads. Each member function takes the cache's own lock for one map lookup or insertion,
// never while a file is loaded or indexed; what it hands out is immutable and may be read from
// any thread. Two analyses that miss the same file at once both index it; the first stored
// copy wins and the second analysis takes it, so the file is still held once.
//
// The cache never keeps a file alive by itself: it holds weak references, so its memory is
// what the kept analysis results hold, and a file that no result holds any more is indexed
// again when it is next reached.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "spice/dialect.hpp"
#include "spice/include_reads.hpp"
#include "spice/include_resolution.hpp"
#include "spice/includes.hpp"

namespace spice {

// One file as one directive selects it: the text and symbols that IncludedDocument shares,
// and what the walk needs to go on from it.
struct IndexedInclude {
    IncludedFile file;
    std::vector<IncludeDirective> directives;  // among the kept statements, in text order
    bool section_missing = false;              // the directive names a section the file has no header for
};

// Everything that decides an IndexedInclude besides the file's text.
struct IncludeCacheKey {
    std::filesystem::path path;
    std::optional<std::string> section;
    FileStamp stamp;
    bool root_extracted = false;
    std::uint64_t extracted_byte_threshold = 0;
    Dialect dialect = Dialect::Hspice;
    friend bool operator==(const IncludeCacheKey&, const IncludeCacheKey&) = default;
};

struct IncludeCacheKeyHash {
    [[nodiscard]] std::size_t operator()(const IncludeCacheKey& key) const;
};

class IncludeCache {
public:
    // The file stored under `key` while some analysis result still holds it.
    [[nodiscard]] std::shared_ptr<const IndexedInclude> find(const IncludeCacheKey& key);
    // Stores `indexed` under `key` and gives the copy to use: one stored meanwhile by another
    // analysis when it is still held, else `indexed`. Under a racy stamp the stored copy may
    // hold an older text of the file, so it is kept only when its text is the same as
    // `indexed`'s; otherwise `indexed` replaces it.
    [[nodiscard]] std::shared_ptr<const IndexedInclude> insert(const IncludeCacheKey& key,
                                                               std::shared_ptr<const IndexedInclude> indexed);
    // Forgets every file, so that each is loaded again when next reached (a watched-file event:
    // a file rewritten within one tick of its modification time keeps its stamp).
    void clear();
    // Entries stored, released ones included until they are swept.
    [[nodiscard]] std::size_t size();

private:
    void drop_released_entries();

    std::mutex mutex_;
    std::unordered_map<IncludeCacheKey, std::weak_ptr<const IndexedInclude>, IncludeCacheKeyHash> entries_;
    std::size_t sweep_at_ = 64;
};

// Loads the text of `text`'s file into an IndexedInclude: its statements, the selected
// section's statements (all of them without a section), their symbols and include directives.
[[nodiscard]] std::shared_ptr<const IndexedInclude> index_include(std::string text,
                                                                  const std::optional<std::string>& section,
                                                                  bool extracted);

// One analysis's way to included files: through the shared cache when there is one and the
// loader can stamp the file, else loaded and indexed for this analysis alone. Keeps the record
// of what was read. It belongs to one analysis on one thread, and borrows `loader`, `cache`
// and `options`, which must outlive it.
class IncludeReader {
public:
    IncludeReader(FileLoader& loader, IncludeCache* cache, const AnalysisOptions& options, bool root_extracted);

    // The file at `path` as `section` selects it. The loader's stamp is taken first; a file
    // cached under the same key is taken as it is, unless the stamp is racy; any other is loaded
    // and indexed. `fits` gets the text's length, cached or loaded, and may refuse it; on a cache
    // miss it first gets the loader's size when the loader can tell it, so that a refused file
    // is not read.
    // Nothing when the loader gives no text or `fits` refuses; a refused text is not indexed.
    [[nodiscard]] std::shared_ptr<const IndexedInclude> obtain(const std::filesystem::path& path,
                                                               const std::optional<std::string>& section,
                                                               const std::function<bool(std::uint64_t)>& fits);

    // Where resolve_include_path notes the candidates that did not exist.
    [[nodiscard]] std::vector<std::filesystem::path>& missing() noexcept { return reads_.missing; }
    [[nodiscard]] IncludeReads take_reads() noexcept { return std::move(reads_); }

private:
    FileLoader& loader_;
    IncludeCache* cache_;
    const AnalysisOptions& options_;
    bool root_extracted_;
    IncludeReads reads_;
};

}  // namespace spice
