#include "server/analysis_freshness.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "spice/include_resolution.hpp"
#include "spice/seeded_hash.hpp"

namespace net_vane {

namespace fs = std::filesystem;

namespace {

// The open text a fresh analysis's loader would serve for `path`, looked up as it looks.
std::optional<std::string_view> open_text_at(const DocumentOverlay& open_texts, const fs::path& path) {
    if (open_texts.empty()) return std::nullopt;
    if (const auto found = open_texts.find(spice::canonical_or_raw(path)); found != open_texts.end()) {
        return *found->second;
    }
    if (const auto found = open_texts.find(path); found != open_texts.end()) return *found->second;
    return std::nullopt;
}

// The texts that open documents gave the stored analysis: those its included documents keep.
// A file that added no document (refused, or its section missing) is not among them.
class TextsUsed {
public:
    explicit TextsUsed(const spice::IncludeContext& includes) : includes_(includes) {}
    [[nodiscard]] std::optional<std::string_view> at(const fs::path& path) {
        if (!texts_) {
            texts_.emplace();
            for (const spice::IncludedDocument& document : includes_.documents) {
                texts_->try_emplace(document.path, document.text());
            }
        }
        const auto found = texts_->find(path);
        if (found == texts_->end()) return std::nullopt;
        return found->second;
    }

private:
    const spice::IncludeContext& includes_;
    std::optional<std::unordered_map<fs::path, std::string_view, spice::PathHash>> texts_;
};

bool read_is_unchanged(const spice::ReadFile& read, TextsUsed& texts_used, const DocumentOverlay& open_texts,
                       const FileStamper& stamper) {
    const std::optional<std::string_view> open = open_text_at(open_texts, read.path);
    // A racy stamp does not promise the text read with it, so the file may have changed
    // whatever its stamp says now.
    if (read.stamp) return !open && !read.stamp->racy && stamper.stamp(read.path) == read.stamp;
    const std::optional<std::string_view> used = texts_used.at(read.path);
    return open && used && *open == *used;
}

}  // namespace

bool analysis_is_current(const StoredAnalysis& stored, const AnalysisStamp& current, const DocumentOverlay& open_texts,
                         const FileStamper& stamper) {
    if (stored.stamp != current) return false;
    for (const fs::path& path : stored.reads.missing) {
        if (spice::include_path_exists(path)) return false;
    }
    // A file reached many times is checked once for each stamp it was read with.
    std::unordered_map<fs::path, std::optional<spice::FileStamp>, spice::PathHash> checked;
    TextsUsed texts_used(stored.includes);
    for (const spice::ReadFile& read : stored.reads.files) {
        const auto [seen, first] = checked.try_emplace(read.path, read.stamp);
        if (!first && seen->second == read.stamp) continue;
        seen->second = read.stamp;
        if (!read_is_unchanged(read, texts_used, open_texts, stamper)) return false;
    }
    return true;
}

}  // namespace net_vane
