/*
 * Keeps the open documents' texts, versions, overlay keys and stored analyses, along with the
 * shared configuration, in one map behind a shared mutex. Writers take the lock exclusively and
 * draw new values from the single generation counter. Readers take it shared and return shared
 * pointers, so what they hand out outlives later edits. An analysis reads an AnalysisSource and
 * works without the lock, then offers its result to store_if_current. Anything being replaced is
 * held in a local declared before the lock, so it is destroyed after the lock is released.
 */
#include "server/document_store.hpp"

namespace net_vane {

// Every newly opened document shares this one empty analysis, so a snapshot never carries a null
// analysis.
DocumentStore::DocumentStore()
    : configuration_(std::make_shared<const Configuration>()),
      empty_analysis_(std::make_shared<const StoredAnalysis>()) {}

void DocumentStore::open(std::string uri, std::string text, std::int32_t version) {
    // The text and overlay keys are built before locking, since overlay_keys asks the file system.
    SharedText shared = make_document_text(std::move(text));
    auto keys = std::make_shared<const std::vector<std::filesystem::path>>(overlay_keys(uri));
    Entry replaced;  // released after the lock
    const std::unique_lock lock(mutex_);
    Entry& entry = entries_[std::move(uri)];
    // Reopening an open URI replaces its whole entry and drops its stored analysis.
    replaced = std::exchange(entry, Entry{std::move(shared), version, ++generation_, empty_analysis_, std::move(keys)});
}

void DocumentStore::refresh_overlay_keys() {
    std::vector<std::string> uris;
    {
        const std::shared_lock lock(mutex_);
        uris.reserve(entries_.size());
        for (const auto& [uri, entry] : entries_) uris.push_back(uri);
    }
    // The file system is asked outside the lock; only the serving loop opens and closes
    // documents, so none comes or goes meanwhile.
    std::vector<std::shared_ptr<const std::vector<std::filesystem::path>>> keys;
    keys.reserve(uris.size());
    for (const std::string& uri : uris)
        keys.push_back(std::make_shared<const std::vector<std::filesystem::path>>(overlay_keys(uri)));
    const std::unique_lock lock(mutex_);
    // Documents closed between the two phases are skipped. The replaced keys land in `keys` and
    // are freed after the lock is released.
    for (std::size_t i = 0; i < uris.size(); ++i) {
        if (const auto found = entries_.find(uris[i]); found != entries_.end()) {
            found->second.overlay_keys.swap(keys[i]);
        }
    }
}

void DocumentStore::close(std::string_view uri) {
    Entry dropped;  // released after the lock
    const std::unique_lock lock(mutex_);
    if (const auto found = entries_.find(uri); found != entries_.end()) {
        dropped = std::move(found->second);
        entries_.erase(found);
    }
}

bool DocumentStore::change(std::string_view uri, std::int32_t version,
                           std::span<const lsp::TextDocumentContentChangeEvent> changes) {
    SharedText replaced;  // released after the lock
    // Only the serving loop changes texts, one notification at a time; the edits are applied
    // under the lock all the same, so that the version and the text always change together.
    const std::unique_lock lock(mutex_);
    const auto found = entries_.find(uri);
    if (found == entries_.end()) return false;
    Entry& entry = found->second;
    replaced = entry.text;
    entry.version = version;
    entry.text = apply_changes(entry.text, changes);
    // The generation moves on with every change, even one that leaves the text unchanged. For
    // example, an analysis stamped with generation 5 is refused once this step sets it to 6.
    entry.generation = ++generation_;
    return true;
}

std::optional<DocumentSnapshot> DocumentStore::snapshot(std::string_view uri) const {
    const std::shared_lock lock(mutex_);
    const auto found = entries_.find(uri);
    if (found == entries_.end()) return std::nullopt;
    return DocumentSnapshot{found->first, found->second.text, found->second.version, found->second.analysis};
}

// The caller must hold the lock, because configuration_ and its generation are read here.
AnalysisSource DocumentStore::source_of(const std::string& uri, const Entry& entry) const {
    return AnalysisSource{uri, entry.text, entry.version, configuration_,
                          AnalysisStamp{entry.generation, configuration_generation_}};
}

std::optional<AnalysisSource> DocumentStore::analysis_source(std::string_view uri) const {
    const std::shared_lock lock(mutex_);
    const auto found = entries_.find(uri);
    if (found == entries_.end()) return std::nullopt;
    return source_of(found->first, found->second);
}

std::vector<AnalysisSource> DocumentStore::analysis_sources() const {
    const std::shared_lock lock(mutex_);
    std::vector<AnalysisSource> sources;
    sources.reserve(entries_.size());
    for (const auto& [uri, entry] : entries_) sources.push_back(source_of(uri, entry));
    return sources;
}

std::vector<OpenText> DocumentStore::open_texts() const {
    const std::shared_lock lock(mutex_);
    std::vector<OpenText> texts;
    texts.reserve(entries_.size());
    for (const auto& [uri, entry] : entries_) texts.push_back(OpenText{uri, entry.text, entry.overlay_keys});
    return texts;
}

spice::Dialect DocumentStore::dialect() const {
    const std::shared_lock lock(mutex_);
    return configuration_->dialect;
}

Settings DocumentStore::settings() const {
    const std::shared_lock lock(mutex_);
    return configuration_->settings;
}

void DocumentStore::replace_configuration(const std::function<void(Configuration&)>& change) {
    std::shared_ptr<const Configuration> old;  // released after the lock
    const std::unique_lock lock(mutex_);
    // Copy on write: readers already holding the old configuration keep it unchanged.
    auto updated = std::make_shared<Configuration>(*configuration_);
    // `change` runs under the exclusive lock, so it must not call back into the store.
    change(*updated);
    old = std::exchange(configuration_, std::move(updated));
    // Sharing the counter gives each configuration change a value that no earlier stamp carries.
    configuration_generation_ = ++generation_;
}

void DocumentStore::set_dialect(spice::Dialect dialect) {
    replace_configuration([dialect](Configuration& configuration) { configuration.dialect = dialect; });
}

void DocumentStore::set_settings(Settings settings) {
    replace_configuration([&settings](Configuration& configuration) { configuration.settings = std::move(settings); });
}

bool DocumentStore::store_if_current(std::string_view uri, std::shared_ptr<const StoredAnalysis> analysis) {
    std::shared_ptr<const StoredAnalysis> replaced;  // released after the lock
    const std::unique_lock lock(mutex_);
    const auto found = entries_.find(uri);
    if (found == entries_.end()) return false;
    // `analysis` must be non-null. Both generations must match exactly: with the document at 8 and
    // the configuration at 6, only a stamp of {8, 6} is stored.
    if (analysis->stamp != AnalysisStamp{found->second.generation, configuration_generation_}) return false;
    replaced = std::exchange(found->second.analysis, std::move(analysis));
    return true;
}

}  // namespace net_vane
