#include "utf8/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace utf8 {
namespace {

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

std::uint64_t load_word(const char* at) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

Sequence sequence_at(std::string_view text, std::size_t at) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {1, true};
    }
    // The lead byte fixes the length and the range of the second byte; every later byte is a
    // plain continuation byte (0x80-0xBF).
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;  // 0xC0 and 0xC1 could only start overlong forms
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;  // no overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return {1, false};
    }
    const std::size_t available = text.size() - at;
    for (std::size_t k = 1; k < length; ++k) {
        if (k == available) {
            return {k, false};
        }
        const unsigned char next = byte(k);
        const bool fits = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!fits) {
            return {k, false};
        }
    }
    return {length, true};
}

bool is_valid(std::string_view text) noexcept {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII are the common case: step over them sixteen bytes at a time.
        if (size - i >= 16 && ((load_word(text.data() + i) | load_word(text.data() + i + 8)) & HIGH_BITS) == 0) {
            i += 16;
            continue;
        }
        const Sequence sequence = sequence_at(text, i);
        if (!sequence.well_formed) {
            return false;
        }
        i += sequence.length;
    }
    return true;
}

}  // namespace utf8
