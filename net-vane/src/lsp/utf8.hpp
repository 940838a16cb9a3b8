#pragma once

#include <cstddef>
#include <string_view>

namespace net_vane::lsp {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates
// or code points above U+10FFFF.
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// The length of the well-formed UTF-8 sequence that begins at `at` (1 to 4 bytes), or 0 when
// the bytes there are no such sequence (cut short by the end of `text` included).
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view text, std::size_t at) noexcept;

}  // namespace net_vane::lsp
