/*
 * Resolves the path written in an include directive to a file on disk, and builds the key used to
 * detect include cycles. An absolute path is tried alone. Otherwise the path is tried under the
 * including file's base directory and then under each library path in order; every missing
 * candidate is reported, and the first hit is canonicalised when possible. chain_entry lowers the
 * section name, and ChainEntryHash hashes the path together with that lowered name using the
 * process salt.
 */
#include <system_error>

#include "spice/include_resolution.hpp"
#include "spice/includes.hpp"
#include "spice/seeded_hash.hpp"
#include "spice/text.hpp"

namespace spice {

namespace fs = std::filesystem;

namespace {

// The OS reads a path only up to its first NUL byte, so such a path would name some other
// file: it neither exists nor canonicalises.
bool has_nul(const fs::path& path) noexcept { return path.native().find('\0') != fs::path::string_type::npos; }

}  // namespace

bool include_path_exists(const fs::path& path) {
    if (has_nul(path)) {
        return false;
    }
    std::error_code error;
    // A failed existence check counts as absent rather than throwing.
    return fs::exists(path, error) && !error;
}

fs::path canonical_or_raw(const fs::path& path) {
    if (has_nul(path)) {
        return path;
    }
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    // On any error the path comes back as given, so a caller always gets a path.
    if (error) {
        return path;
    }
    return canonical;
}

std::optional<fs::path> resolve_include_path(std::string_view path, const fs::path& base,
                                             const std::vector<fs::path>& library_paths,
                                             std::vector<fs::path>* missing) {
    // Every candidate that does not exist is noted: its appearing later could change the result.
    const auto exists = [missing](const fs::path& candidate) {
        const bool found = include_path_exists(candidate);
        if (!found && missing != nullptr) {
            missing->push_back(candidate);
        }
        return found;
    };
    const fs::path written{std::string(path)};
    // An absolute path is checked on its own; the base and library paths are not consulted.
    if (written.is_absolute()) {
        if (!exists(written)) {
            return std::nullopt;
        }
        return canonical_or_raw(written);
    }
    // With base `/p` and written `m/a.lib`, `/p/m/a.lib` is tried first, then `<library>/m/a.lib`
    // for each library path in order; the first that exists wins.
    fs::path candidate = base / written;
    if (exists(candidate)) {
        return canonical_or_raw(candidate);
    }
    for (const fs::path& library : library_paths) {
        candidate = library / written;
        if (exists(candidate)) {
            return canonical_or_raw(candidate);
        }
    }
    return std::nullopt;
}

ChainEntry chain_entry(const fs::path& path, const std::optional<std::string>& section) {
    // Sections `TT` and `tt` both become `tt`, so the cycle check treats them as one entry.
    return ChainEntry{path, section ? std::optional<std::string>(to_ascii_lower(*section)) : std::nullopt};
}

std::size_t ChainEntryHash::operator()(const ChainEntry& entry) const {
    const std::size_t path = PathHash{}(entry.path);
    // A plain include hashes as its path alone; for a `.lib`, the section's bytes are mixed in
    // with the process salt.
    if (!entry.section) {
        return path;
    }
    return static_cast<std::size_t>(hash_combine(path, seeded_hash_bytes(*entry.section, process_hash_salt())));
}

}  // namespace spice
