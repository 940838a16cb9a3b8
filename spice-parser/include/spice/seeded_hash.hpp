#pragma once

// Hashing for every map keyed by outside text: a good string hash mixed with a salt drawn
// once per process from the system's random source, so crafted names cannot force collisions.
// Every function here may run on any number of threads at once: the salt is drawn on the first
// call (a thread-safe static) and never changes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace spice {

[[nodiscard]] std::uint64_t process_hash_salt() noexcept;

[[nodiscard]] std::uint64_t seeded_hash_bytes(std::string_view bytes, std::uint64_t seed) noexcept;

struct SeededStringHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view text) const noexcept {
        return static_cast<std::size_t>(seeded_hash_bytes(text, process_hash_salt()));
    }
};

// Hash consistent with path equality (component by component: "a//b" equals "a/b"), salted
// per process. Not noexcept, since walking the components allocates; it also lets the standard
// maps keep each key's hash rather than walk the path again when they grow.
struct PathHash {
    [[nodiscard]] std::size_t operator()(const std::filesystem::path& path) const;
};

// Folds another value into a running hash (for keys made of several fields).
[[nodiscard]] constexpr std::uint64_t hash_combine(std::uint64_t seed, std::uint64_t value) noexcept {
    value *= 0x9E3779B97F4A7C15ULL;
    value ^= value >> 32;
    return (seed ^ value) * 0xBF58476D1CE4E5B9ULL + 0x94D049BB133111EBULL;
}

}  // namespace spice
