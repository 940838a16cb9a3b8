#pragma once

// UTF-8 well-formedness by one definition, shared by the protocol layer and the netlist
// libraries: a character is well formed as the Unicode standard's table of well-formed byte
// sequences says, so overlong forms, surrogates (U+D800-U+DFFF), code points above U+10FFFF
// and stray continuation bytes are not.
//
// Pure functions over borrowed bytes: they keep no pointer into the text, allocate nothing and
// share no state, so any number of threads may call them at once.

#include <cstddef>
#include <string_view>

namespace utf8 {

// What starts at one byte of a text. When `well_formed`, `length` (1 to 4) bytes are one
// character. Otherwise `length` (1 to 3) is the maximal ill-formed subsequence there: the bytes
// that the Unicode recommended practice replaces with one U+FFFD, so that a character cut
// short shows as a single mark and the next character is not swallowed.
struct Sequence {
    std::size_t length;
    bool well_formed;
};

// The sequence that begins at `at`, which must be below text.size(). A character that the end
// of `text` cuts short is ill-formed.
[[nodiscard]] Sequence sequence_at(std::string_view text, std::size_t at) noexcept;

// Whether the whole of `text` is well-formed UTF-8.
[[nodiscard]] bool is_valid(std::string_view text) noexcept;

}  // namespace utf8
