#pragma once

// The texts of open documents, by file path, and the file loader that serves includes from
// them before it turns to the disk.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spice/includes.hpp"
#include "spice/seeded_hash.hpp"

namespace net_vane {

// Open texts are shared with the documents that hold them, never copied into the overlay.
using SharedString = std::shared_ptr<const std::string>;
using DocumentOverlay = std::unordered_map<std::filesystem::path, SharedString, spice::PathHash>;

// Enters one open document under the path its URI names and under that path's canonical form
// (when the file exists); a URI that names no local file adds nothing. A later entry under
// the same key replaces the earlier one.
void add_to_overlay(DocumentOverlay& overlay, std::string_view uri, const SharedString& text);

// The keys add_to_overlay enters a document under: the path its URI names, then its canonical
// form. Finding the canonical form asks the file system, so a server with many open documents
// finds it once per document (and again when files change on disk), not once per analysis.
[[nodiscard]] std::vector<std::filesystem::path> overlay_keys(std::string_view uri);
// Enters a document under keys found by overlay_keys.
void add_to_overlay(DocumentOverlay& overlay, const std::vector<std::filesystem::path>& keys, const SharedString& text);

// Reads a whole file as UTF-8 text. Only regular files are read: a device, a FIFO, a socket
// or a directory gives nothing without blocking, and so does a file larger than the whole load
// budget of an analysis, one that grows while it is read, or one whose text is not valid UTF-8.
[[nodiscard]] std::optional<std::string> read_regular_file(const std::filesystem::path& path);

// Serves a path from the overlay (by its canonical form, then as given) and otherwise reads
// it from disk. Analyses that run one after another on the same open texts share one overlay.
class OverlayLoader final : public spice::FileLoader {
public:
    explicit OverlayLoader(std::shared_ptr<const DocumentOverlay> overlay) : overlay_(std::move(overlay)) {}
    explicit OverlayLoader(DocumentOverlay overlay)
        : overlay_(std::make_shared<const DocumentOverlay>(std::move(overlay))) {}
    [[nodiscard]] std::optional<std::string> load(const std::filesystem::path& path) override;
    [[nodiscard]] std::optional<std::uint64_t> size(const std::filesystem::path& path) override;

private:
    // The text of the open document at `path`, or null when none is open there.
    [[nodiscard]] const std::string* open_text(const std::filesystem::path& path) const;

    std::shared_ptr<const DocumentOverlay> overlay_;
};

}  // namespace net_vane
