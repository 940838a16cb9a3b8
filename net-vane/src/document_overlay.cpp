/*
 * Keeps editor-supplied document texts in an overlay keyed by file path and serves them in place
 * of disk contents. add_to_overlay files a text under its URI's path and, when that path resolves
 * on disk, under the canonical path as well. OverlayLoader looks in the overlay first and only
 * then reads or stats the real file.
 */
#include "document_overlay.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <system_error>

#include "file_uri.hpp"
#include "spice/include_resolution.hpp"
#include "support/file_read.hpp"
#include "utf8/utf8.hpp"

namespace net_vane {

void add_to_overlay(DocumentOverlay& overlay, std::string_view uri, const SharedString& text) {
    const auto path = file_uri_to_path(uri);
    // A URI that maps to no file path is not stored.
    if (!path) return;
    overlay.insert_or_assign(*path, text);
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(*path, error);
    // Canonicalising fails for a file not yet on disk, so such a document is found only by its raw
    // path.
    if (!error) overlay.insert_or_assign(canonical, text);
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
    // A file larger than the whole load budget of an analysis can never be taken.
    std::string text;
    if (read_whole_file(path, text, {.max_size = spice::DEFAULT_INCLUDE_LOAD_BUDGET, .regular_only = true})) {
        return std::nullopt;
    }
    if (!utf8::is_valid(text)) return std::nullopt;
    return text;
}

const std::string* OverlayLoader::open_text(const std::filesystem::path& path) const {
    if (overlay_->empty()) return nullptr;
    // The canonical key is tried first, then the raw path, matching the two keys add_to_overlay
    // stores.
    if (const auto found = overlay_->find(spice::canonical_or_raw(path)); found != overlay_->end()) {
        return found->second.get();
    }
    if (const auto found = overlay_->find(path); found != overlay_->end()) return found->second.get();
    return nullptr;
}

std::optional<std::string> OverlayLoader::load(const std::filesystem::path& path) {
    if (const std::string* text = open_text(path)) return *text;
    return read_regular_file(path);
}

std::optional<std::uint64_t> OverlayLoader::size(const std::filesystem::path& path) {
    if (const std::string* text = open_text(path)) return text->size();
    // Only a regular file's reported length is its text's; for anything else the read decides.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace net_vane
