/*
 * Checks bytes for well-formed UTF-8. utf8_sequence_length judges one sequence from its lead byte
 * and an allowed range for its second byte. is_valid_utf8 walks the text with it, first skipping
 * sixteen-byte blocks that hold only ASCII.
 */
#include "lsp/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace net_vane::lsp {
namespace {

// One top bit per byte of a 64-bit word; the OR of two words masked by it is zero only when all
// sixteen bytes are below 0x80.
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

std::uint64_t load_word(const char* at) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t at) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    // Requires at < text.size(): the lead byte is read before any bound check.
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
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    // The length is checked before any byte past the lead is read; e.g. 0xE0 then 0x80 fails,
    // since after 0xE0 the second byte must be at least 0xA0.
    if (text.size() - at < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool is_valid_utf8(std::string_view text) noexcept {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII are the common case: step over them sixteen bytes at a time.
        if (size - i >= 16 && ((load_word(text.data() + i) | load_word(text.data() + i + 8)) & HIGH_BITS) == 0) {
            i += 16;
            continue;
        }
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace net_vane::lsp
