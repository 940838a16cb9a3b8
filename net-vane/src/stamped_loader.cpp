/*
 * Serves texts from an overlay it owns and stamps every other path from disk; paths the overlay
 * holds get no stamp. The overlay's keys are copied into a set before the overlay is moved into
 * the text loader, so stamp can still check them.
 */
#include "stamped_loader.hpp"

#include <utility>

#include "file_stamp.hpp"
#include "spice/includes.hpp"

namespace net_vane {

namespace {

std::unordered_set<std::filesystem::path, PathHash> keys_of(const DocumentOverlay& overlay) {
    std::unordered_set<std::filesystem::path, PathHash> keys;
    // Reserving the overlay's size avoids rehashing while every key goes in.
    keys.reserve(overlay.size());
    for (const auto& [path, text] : overlay) keys.insert(path);
    return keys;
}

}  // namespace

// keys_of reads the overlay before std::move hands it over to texts_.
StampedLoader::StampedLoader(DocumentOverlay overlay) : open_paths_(keys_of(overlay)), texts_(std::move(overlay)) {}

std::optional<std::string> StampedLoader::load(const std::filesystem::path& path) { return texts_.load(path); }

std::optional<spice::FileStamp> StampedLoader::stamp(const std::filesystem::path& path) {
    // Looked up under the same two keys as the overlay's loader looks texts up.
    if (!open_paths_.empty() &&
        (open_paths_.contains(spice::canonical_or_raw(path)) || open_paths_.contains(path))) {
        return std::nullopt;
    }
    return stamp_file(path);
}

}  // namespace net_vane
