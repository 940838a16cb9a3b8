#pragma once

#include <string_view>

namespace net_vane::lsp {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates
// or code points above U+10FFFF.
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

}  // namespace net_vane::lsp
