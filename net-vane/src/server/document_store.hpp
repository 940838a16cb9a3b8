#pragma once

// The open documents and the configuration they are analysed under, behind one lock.
//
// Every text version is a `SharedText`: snapshots, analyses and requests share it and never copy
// it. One generation counter stamps every change of a document (open, edit, version) and every
// change of the configuration (dialect, settings); an analysis carries the stamps of what it
// started from, and its result is stored only while both are still current, so a result made
// from an older text, version, dialect or settings is never stored. Each operation takes the
// lock once, does one step and releases it; nothing calls out while it is held.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lsp/protocol.hpp"
#include "server/document_overlay.hpp"
#include "server/document_text.hpp"
#include "server/occurrence_index.hpp"
#include "server/settings.hpp"
#include "spice/dialect.hpp"
#include "spice/include_reads.hpp"
#include "spice/includes.hpp"
#include "spice/seeded_hash.hpp"
#include "spice/symbols.hpp"

namespace net_vane {

struct Configuration {
    spice::Dialect dialect = spice::Dialect::Hspice;
    Settings settings;
};

// The generations of the document and of the configuration that an analysis started from.
struct AnalysisStamp {
    std::uint64_t document = 0;
    std::uint64_t configuration = 0;
    friend bool operator==(const AnalysisStamp&, const AnalysisStamp&) = default;
};

// What the last stored analysis of a document left: it may describe an older text than the
// document's current one. The parse tree is never kept. `reads` records the files it read and
// the paths it probed, so that navigation can tell whether it still stands (analysis_freshness).
struct StoredAnalysis {
    spice::SymbolTable symbols;
    spice::IncludeContext includes;
    AnalysisStamp stamp;
    spice::IncludeReads reads;
    // Over `symbols.occurrences`, made by the analysis that stores it.
    OccurrenceIndex occurrence_index{};
};

struct DocumentSnapshot {
    std::string uri;
    SharedText text;
    std::int32_t version = 0;
    std::shared_ptr<const StoredAnalysis> analysis;  // empty tables until an analysis is stored
};

// A document's text and version and the configuration in force, read together: what one
// analysis starts from. It holds no stored analysis, so a pass over every document does not keep
// the old analyses alive while it stores new ones.
// An open document as the overlay that serves includes enters it.
struct OpenText {
    std::string uri;
    SharedText text;
    std::shared_ptr<const std::vector<std::filesystem::path>> overlay_keys;
};

struct AnalysisSource {
    std::string uri;
    SharedText text;
    std::int32_t version = 0;
    std::shared_ptr<const Configuration> configuration;
    AnalysisStamp stamp;
};

class DocumentStore {
public:
    DocumentStore();

    // Opens (or opens afresh) a document with an empty stored analysis; its overlay keys are
    // found here, once.
    void open(std::string uri, std::string text, std::int32_t version);
    // Finds every open document's overlay keys again: a file created, removed or replaced on
    // disk may change a path's canonical form.
    void refresh_overlay_keys();
    void close(std::string_view uri);
    // Sets the version, then applies the changes in order (see apply_changes); false, and
    // nothing changed, when the document is not open.
    bool change(std::string_view uri, std::int32_t version,
                std::span<const lsp::TextDocumentContentChangeEvent> changes);

    [[nodiscard]] std::optional<DocumentSnapshot> snapshot(std::string_view uri) const;
    [[nodiscard]] std::optional<AnalysisSource> analysis_source(std::string_view uri) const;
    // Every open document, in the store's order.
    [[nodiscard]] std::vector<AnalysisSource> analysis_sources() const;
    // Every open document, for the overlay that serves includes.
    [[nodiscard]] std::vector<OpenText> open_texts() const;

    [[nodiscard]] spice::Dialect dialect() const;
    [[nodiscard]] Settings settings() const;
    void set_dialect(spice::Dialect dialect);
    void set_settings(Settings settings);

    // Stores `analysis` in its document if the document is open and both generations in its
    // stamp are still current; false otherwise.
    bool store_if_current(std::string_view uri, std::shared_ptr<const StoredAnalysis> analysis);

private:
    struct Entry {
        SharedText text;
        std::int32_t version = 0;
        std::uint64_t generation = 0;
        std::shared_ptr<const StoredAnalysis> analysis;
        std::shared_ptr<const std::vector<std::filesystem::path>> overlay_keys;
    };
    using EntryMap = std::unordered_map<std::string, Entry, spice::SeededStringHash, std::equal_to<>>;

    [[nodiscard]] AnalysisSource source_of(const std::string& uri, const Entry& entry) const;
    void replace_configuration(const std::function<void(Configuration&)>& change);

    mutable std::shared_mutex mutex_;
    EntryMap entries_;
    std::shared_ptr<const Configuration> configuration_;
    std::uint64_t configuration_generation_ = 0;
    std::uint64_t generation_ = 0;  // the one counter: the last value handed out
    std::shared_ptr<const StoredAnalysis> empty_analysis_;
};

}  // namespace net_vane
