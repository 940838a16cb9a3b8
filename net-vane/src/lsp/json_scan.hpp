#pragma once

// The inner loop of reading and writing JSON strings: most of a string's bytes are copied as
// they are, so the search for the next byte that needs a closer look goes a word at a time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace net_vane::lsp {

// Whether a JSON string holds `byte` only through an escape or as part of a multi-byte
// character: '"', '\\', a control character below 0x20, or a byte of 0x80 or above.
[[nodiscard]] constexpr bool is_string_stop(unsigned char byte) noexcept {
    return byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80;
}

// The offset of the first byte at or after `from` for which `is_string_stop` holds, or the
// length of `text` when there is none.
[[nodiscard]] inline std::size_t find_string_stop(std::string_view text, std::size_t from) noexcept {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
    std::size_t i = from;
    for (; text.size() - i >= 8; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        // A byte's high bit is set when it is zero after the xor, below 0x20, or 0x80 and above.
        // A borrow only starts at a byte that is flagged rightly, so the lowest flag is exact.
        const std::uint64_t quotes = word ^ (ONES * '"');
        const std::uint64_t backslashes = word ^ (ONES * '\\');
        const std::uint64_t flagged =
            (((quotes - ONES) & ~quotes) | ((backslashes - ONES) & ~backslashes) | (word - ONES * 0x20) | word) & HIGHS;
        if (flagged != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
            }
            break;
        }
    }
    while (i < text.size() && !is_string_stop(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return i;
}

}  // namespace net_vane::lsp
