#include "spice/include_cache.hpp"

#include <utility>

#include "spice/analysis.hpp"
#include "spice/seeded_hash.hpp"
#include "symbol_build.hpp"

namespace spice {

namespace fs = std::filesystem;

std::size_t IncludeCacheKeyHash::operator()(const IncludeCacheKey& key) const {
    std::uint64_t hash = PathHash{}(key.path);
    if (key.section) {
        hash = hash_combine(hash, seeded_hash_bytes(*key.section, process_hash_salt()));
    }
    for (const std::uint64_t part :
         {key.stamp.device, key.stamp.inode, key.stamp.size, static_cast<std::uint64_t>(key.stamp.modified_ns),
          static_cast<std::uint64_t>(key.stamp.changed_ns), key.extracted_byte_threshold,
          static_cast<std::uint64_t>(key.root_extracted), static_cast<std::uint64_t>(key.dialect)}) {
        hash = hash_combine(hash, part);
    }
    return static_cast<std::size_t>(hash);
}

std::shared_ptr<const IndexedInclude> IncludeCache::find(const IncludeCacheKey& key) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second.lock();
}

std::shared_ptr<const IndexedInclude> IncludeCache::insert(const IncludeCacheKey& key,
                                                           std::shared_ptr<const IndexedInclude> indexed) {
    const std::lock_guard lock(mutex_);
    std::weak_ptr<const IndexedInclude>& slot = entries_[key];
    if (std::shared_ptr<const IndexedInclude> stored = slot.lock()) {
        // Same key, same inputs besides the text: with the same text, the same index.
        if (!key.stamp.racy || stored->file.text == indexed->file.text) {
            return stored;
        }
    }
    slot = indexed;
    if (entries_.size() >= sweep_at_) {
        drop_released_entries();
    }
    return indexed;
}

void IncludeCache::clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
    sweep_at_ = 64;
}

std::size_t IncludeCache::size() {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

void IncludeCache::drop_released_entries() {
    std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
    // Sweeping again only once the map has doubled keeps the sweeps' cost linear in the
    // insertions, while released entries never outnumber the held ones by much.
    sweep_at_ = 2 * entries_.size() + 64;
}

std::shared_ptr<const IndexedInclude> index_include(std::string text, const std::optional<std::string>& section,
                                                    bool extracted) {
    auto indexed = std::make_shared<IndexedInclude>();
    std::vector<SpannedStatement> kept;
    {
        std::vector<SpannedStatement> statements = parse_statements(text);
        if (section) {
            kept = extract_lib_section(statements, *section);
            indexed->section_missing = kept.empty() && !has_lib_section_header(statements, *section);
        } else {
            kept = std::move(statements);
        }
    }
    if (!indexed->section_missing) {
        // The diagnostics of an included file are never shown.
        indexed->file.symbols = build_symbols(kept, extracted, SymbolDiagnostics::None).table;
        indexed->directives = collect_include_directives(kept);
    }
    indexed->file.text = std::move(text);
    return indexed;
}

IncludeReader::IncludeReader(FileLoader& loader, IncludeCache* cache, const AnalysisOptions& options,
                             bool root_extracted)
    : loader_(loader), cache_(cache), options_(options), root_extracted_(root_extracted) {}

std::shared_ptr<const IndexedInclude> IncludeReader::obtain(const fs::path& path,
                                                            const std::optional<std::string>& section,
                                                            const std::function<bool(std::uint64_t)>& fits) {
    // The stamp comes before the text: a file that changes after it is stamped is stored
    // under a stamp that no later look-up gives, never the other way round (a racy stamp
    // aside, which no look-up trusts).
    std::optional<FileStamp> stamp = loader_.stamp(path);
    reads_.files.push_back(ReadFile{path, stamp});
    std::optional<IncludeCacheKey> key;
    if (cache_ != nullptr && stamp) {
        key = IncludeCacheKey{
            path, section, *stamp, root_extracted_, options_.extracted_byte_threshold, options_.dialect};
        if (std::shared_ptr<const IndexedInclude> cached = stamp->racy ? nullptr : cache_->find(*key)) {
            return fits(cached->file.text.size()) ? cached : nullptr;
        }
    }
    // A file too large for what is left is refused by its size, unread, when the loader can tell it.
    if (const std::optional<std::uint64_t> size = loader_.size(path); size && !fits(*size)) {
        return nullptr;
    }
    std::optional<std::string> text = loader_.load(path);
    if (!text || !fits(text->size())) {
        return nullptr;
    }
    const bool extracted = included_is_extracted(root_extracted_, text->size(), options_);
    std::shared_ptr<const IndexedInclude> indexed = index_include(std::move(*text), section, extracted);
    return key ? cache_->insert(*key, std::move(indexed)) : indexed;
}

}  // namespace spice
