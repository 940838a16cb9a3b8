#include <system_error>

#include "spice/include_resolution.hpp"
#include "spice/includes.hpp"
#include "spice/seeded_hash.hpp"

namespace spice {

namespace fs = std::filesystem;

namespace {

// The OS reads a path only up to its first NUL byte, so such a path would name some other
// file: it neither exists nor canonicalises.
bool has_nul(const fs::path& path) noexcept {
    return path.native().find('\0') != fs::path::string_type::npos;
}

bool path_exists(const fs::path& path) {
    if (has_nul(path)) {
        return false;
    }
    std::error_code error;
    return fs::exists(path, error) && !error;
}

bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) noexcept {
    return byte >= low && byte <= high;
}

// Length of the well-formed UTF-8 sequence at `pos`, or 0 together with the length of its
// longest well-formed prefix in `bad` (at least 1), which is shown as one U+FFFD.
std::size_t utf8_sequence(std::string_view text, std::size_t pos, std::size_t& bad) noexcept {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(pos);
    bad = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const bool first = i == 1;
        if (pos + i >= text.size() || !is_continuation(at(pos + i), first ? low : 0x80, first ? high : 0xBF)) {
            bad = i;
            return 0;
        }
    }
    return length;
}

}  // namespace

fs::path canonical_or_raw(const fs::path& path) {
    if (has_nul(path)) {
        return path;
    }
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error) {
        return path;
    }
    return canonical;
}

std::optional<fs::path> resolve_include_path(std::string_view path, const fs::path& base,
                                             const std::vector<fs::path>& library_paths) {
    const fs::path written{std::string(path)};
    if (written.is_absolute()) {
        if (!path_exists(written)) {
            return std::nullopt;
        }
        return canonical_or_raw(written);
    }
    fs::path candidate = base / written;
    if (path_exists(candidate)) {
        return canonical_or_raw(candidate);
    }
    for (const fs::path& library : library_paths) {
        candidate = library / written;
        if (path_exists(candidate)) {
            return canonical_or_raw(candidate);
        }
    }
    return std::nullopt;
}

std::string path_display_text(const fs::path& path) {
    const std::string_view bytes = path.native();
    std::string shown;
    shown.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t length = utf8_sequence(bytes, pos, bad);
        if (length > 0) {
            shown.append(bytes.substr(pos, length));
            pos += length;
        } else {
            shown.append("\xEF\xBF\xBD");
            pos += bad;
        }
    }
    return shown;
}

std::size_t PathHash::operator()(const fs::path& path) const {
    // Equal paths have equal components ("a//b" equals "a/b"), so hash the components, not
    // the spelling.
    const std::uint64_t salt = process_hash_salt();
    std::uint64_t hash = salt;
    for (const fs::path& component : path) {
        hash = hash_combine(hash, seeded_hash_bytes(component.native(), salt));
    }
    return static_cast<std::size_t>(hash);
}

}  // namespace spice
