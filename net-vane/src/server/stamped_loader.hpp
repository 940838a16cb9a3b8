#pragma once

// The server's file loader with stamps: open documents are served from the overlay and carry
// no stamp, so the include cache never stands in for an editor's text; every other file is
// stamped from the disk by the stamper, which must outlive the loader.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "server/document_overlay.hpp"
#include "server/file_stamp.hpp"
#include "spice/includes.hpp"

namespace net_vane {

class StampedLoader final : public spice::FileLoader {
public:
    StampedLoader(std::shared_ptr<const DocumentOverlay> overlay, const FileStamper& stamper);
    StampedLoader(DocumentOverlay overlay, const FileStamper& stamper);
    [[nodiscard]] std::optional<std::string> load(const std::filesystem::path& path) override;
    [[nodiscard]] std::optional<std::uint64_t> size(const std::filesystem::path& path) override;
    [[nodiscard]] std::optional<spice::FileStamp> stamp(const std::filesystem::path& path) override;

private:
    std::shared_ptr<const DocumentOverlay> overlay_;
    OverlayLoader texts_;
    const FileStamper& stamper_;
};

}  // namespace net_vane
