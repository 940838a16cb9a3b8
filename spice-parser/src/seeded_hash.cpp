#include "spice/seeded_hash.hpp"

#include <cstring>
#include <random>

namespace spice {

std::uint64_t process_hash_salt() noexcept {
    // Drawn once; never changes afterwards, so every map of the process agrees on it.
    static const std::uint64_t SALT = [] {
        try {
            std::random_device device;
            return (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (...) {
            // No random source: fall back to the address of this function, which varies with
            // address-space layout randomisation.
            return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&process_hash_salt));
        }
    }();
    return SALT;
}

std::uint64_t seeded_hash_bytes(std::string_view bytes, std::uint64_t seed) noexcept {
    // 64-bit multiply-mix over 8-byte words (wyhash-style folding).
    constexpr std::uint64_t K0 = 0xA0761D6478BD642FULL;
    constexpr std::uint64_t K1 = 0xE7037ED1A0B428DBULL;
    const auto mix = [](std::uint64_t a, std::uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    };
    std::uint64_t h = seed ^ K0 ^ bytes.size();
    std::size_t pos = 0;
    while (bytes.size() - pos >= 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + pos, 8);
        h = mix(h ^ word, K1);
        pos += 8;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + pos, bytes.size() - pos);
    return mix(h ^ tail ^ K1, K0 ^ seed);
}

std::size_t PathHash::operator()(const std::filesystem::path& path) const {
    // Equal paths have equal components ("a//b" equals "a/b"), so hash the components, not
    // the spelling.
    const std::uint64_t salt = process_hash_salt();
    std::uint64_t hash = salt;
    for (const std::filesystem::path& component : path) {
        hash = hash_combine(hash, seeded_hash_bytes(component.native(), salt));
    }
    return static_cast<std::size_t>(hash);
}

}  // namespace spice
