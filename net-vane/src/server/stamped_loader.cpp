/*
 * Loads texts and sizes through the overlay loader, and stamps from disk only those paths the
 * overlay does not hold.
 */
#include "server/stamped_loader.hpp"

#include <utility>

#include "spice/includes.hpp"

namespace net_vane {

// texts_ is built from the member overlay_, which holds the pointer by then because it is declared
// first.
StampedLoader::StampedLoader(std::shared_ptr<const DocumentOverlay> overlay, const FileStamper& stamper)
    : overlay_(std::move(overlay)), texts_(overlay_), stamper_(stamper) {}

StampedLoader::StampedLoader(DocumentOverlay overlay, const FileStamper& stamper)
    : StampedLoader(std::make_shared<const DocumentOverlay>(std::move(overlay)), stamper) {}

std::optional<std::string> StampedLoader::load(const std::filesystem::path& path) { return texts_.load(path); }

std::optional<std::uint64_t> StampedLoader::size(const std::filesystem::path& path) { return texts_.size(path); }

std::optional<spice::FileStamp> StampedLoader::stamp(const std::filesystem::path& path) {
    // Looked up under the same two keys as the overlay's loader looks texts up.
    if (!overlay_->empty() && (overlay_->contains(spice::canonical_or_raw(path)) || overlay_->contains(path))) {
        return std::nullopt;
    }
    return stamper_.stamp(path);
}

}  // namespace net_vane
