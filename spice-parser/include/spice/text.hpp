#pragma once

// Text helpers shared by every part of the netlist library: UTF-8 decoding, the Unicode
// White_Space set, trimming and ASCII case folding (UTF-8 validity is utf8/utf8.hpp's). Nothing
// here allocates unless it returns a std::string or a vector, and nothing keeps state: any
// thread may call any of them. A view returned points into the `text` given and is valid as
// long as that text is.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace spice {

// One decoded character. Invalid or truncated UTF-8 decodes as U+FFFD with length 1, so a
// walk over any byte string always advances.
struct DecodedChar {
    char32_t code_point;
    std::size_t length;
};

// `pos` must be below text.size().
[[nodiscard]] DecodedChar decode_utf8(std::string_view text, std::size_t pos) noexcept;

// The Unicode White_Space property: U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
[[nodiscard]] bool is_white_space(char32_t c) noexcept;

// Byte length of the white-space character starting at `pos`, or 0 when there is none.
[[nodiscard]] std::size_t white_space_length_at(std::string_view text, std::size_t pos) noexcept;

[[nodiscard]] std::string_view trim(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim_start(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim_end(std::string_view text) noexcept;

// Maximal runs of non-white-space characters, as views into `text`.
[[nodiscard]] std::vector<std::string_view> split_white_space(std::string_view text);

// The bytes as text for a message: each maximal ill-formed subsequence becomes one U+FFFD
// (the Unicode recommended practice), so a truncated character shows as a single mark.
[[nodiscard]] std::string to_utf8_lossy(std::string_view bytes);

// True when `offset` is 0, the text length, or the first byte of a UTF-8 sequence.
[[nodiscard]] bool is_char_boundary(std::string_view text, std::size_t offset) noexcept;

[[nodiscard]] constexpr char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] constexpr char ascii_upper(char c) noexcept {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] constexpr bool is_ascii_letter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

[[nodiscard]] std::string to_ascii_lower(std::string_view text);
[[nodiscard]] std::string to_ascii_upper(std::string_view text);
[[nodiscard]] bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept;

}  // namespace spice
