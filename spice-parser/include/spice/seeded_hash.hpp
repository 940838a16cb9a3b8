#pragma once

// Hashing for every map keyed by outside text: a good string hash mixed with a salt drawn
// once per process from the system's random source, so crafted names cannot force collisions.

#include <cstddef>
#include <cstdint>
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

// Folds another value into a running hash (for keys made of several fields).
[[nodiscard]] constexpr std::uint64_t hash_combine(std::uint64_t seed, std::uint64_t value) noexcept {
    value *= 0x9E3779B97F4A7C15ULL;
    value ^= value >> 32;
    return (seed ^ value) * 0xBF58476D1CE4E5B9ULL + 0x94D049BB133111EBULL;
}

}  // namespace spice
