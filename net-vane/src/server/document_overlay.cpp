/*
 * Holds the texts of open documents, keyed by file path, and serves file loads from them before
 * the disk. overlay_keys turns a URI into its raw path and, when the file exists, that path's
 * canonical form. add_to_overlay enters one shared text under each of those keys. OverlayLoader
 * looks a path up by its canonical form, then as given, and otherwise reads the file or stats it.
 */
#include "server/document_overlay.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <system_error>

#include "server/file_uri.hpp"
#include "spice/include_resolution.hpp"
#include "support/file_read.hpp"
#include "utf8/utf8.hpp"

namespace net_vane {

std::vector<std::filesystem::path> overlay_keys(std::string_view uri) {
    std::vector<std::filesystem::path> keys;
    auto path = file_uri_to_path(uri);
    if (!path) return keys;
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(*path, error);
    keys.push_back(std::move(*path));
    // A failed canonical lookup keeps only the raw path. When the path is already canonical, both
    // keys are equal and the second insert just reassigns the first.
    if (!error) keys.push_back(std::move(canonical));
    return keys;
}

void add_to_overlay(DocumentOverlay& overlay, const std::vector<std::filesystem::path>& keys,
                    const SharedString& text) {
    for (const std::filesystem::path& key : keys) overlay.insert_or_assign(key, text);
}

void add_to_overlay(DocumentOverlay& overlay, std::string_view uri, const SharedString& text) {
    add_to_overlay(overlay, overlay_keys(uri), text);
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
    // A file larger than the whole load budget of an analysis can never be taken.
    std::string text;
    // A true result from read_whole_file is taken as failure, so a size over the cap or a
    // non-regular file gives nothing.
    if (read_whole_file(path, text, {.max_size = spice::DEFAULT_INCLUDE_LOAD_BUDGET, .regular_only = true})) {
        return std::nullopt;
    }
    if (!utf8::is_valid(text)) return std::nullopt;
    return text;
}

const std::string* OverlayLoader::open_text(const std::filesystem::path& path) const {
    // With no documents open, both lookups are skipped.
    if (overlay_->empty()) return nullptr;
    if (const auto found = overlay_->find(spice::canonical_or_raw(path)); found != overlay_->end()) {
        // The pointer is into text owned by overlay_, and it stays valid while this loader holds
        // that overlay.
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
    // A failed stat, a non-regular file or a negative size gives nothing.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace net_vane
