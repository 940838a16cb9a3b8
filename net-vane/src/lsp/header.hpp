#pragma once

// The header block in front of every message body: at most two fields, each a line
// "Name: value"; "Content-Length" is required, "Content-Type" optional, other fields ignored.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace net_vane::lsp {

inline constexpr std::size_t MAX_HEADER_FIELDS = 2;
// A header line longer than this (without its "\r\n") makes the message undecodable.
inline constexpr std::size_t MAX_HEADER_LINE = 8 * 1024;

// Collects the fields of one header block, line by line.
class HeaderBlock {
public:
    // Takes one field line without its "\r\n"; false when the block is undecodable.
    [[nodiscard]] bool add_field(std::string_view line);
    // The body length once the block has ended; nothing when "Content-Length" was missing.
    [[nodiscard]] std::optional<std::uint64_t> content_length() const noexcept { return content_length_; }

private:
    std::size_t fields_ = 0;
    std::optional<std::uint64_t> content_length_;
};

// An unsigned 64-bit decimal number with an optional leading "+"; nothing else is accepted.
[[nodiscard]] std::optional<std::uint64_t> parse_content_length(std::string_view value) noexcept;

// Whether a "Content-Type" value names the UTF-8 charset: its first parameter that begins with
// "charset=" (parameters trimmed) must be exactly "charset=utf-8" or "charset=utf8".
[[nodiscard]] bool is_utf8_content_type(std::string_view value) noexcept;

}  // namespace net_vane::lsp
