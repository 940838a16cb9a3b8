/*
 * Finds where a netlist line's inline comment begins, in either the `;` form or the `$` form.
 * code_before_comment first cuts at the `;` that split_inline_comment finds. It then cuts the
 * remaining code at the `$` token that dollar_comment_start reports, so a `$` after a `;` plays no
 * part.
 */
#include "inline_comment.hpp"

#include <cstring>

#include "format_internal.hpp"

namespace spice {

CodeAndComment split_inline_comment(std::string_view line) noexcept {
    using format_detail::trim_end_fast;
    const char* const begin = line.data();
    const std::size_t size = line.size();
    // Without any `;`, the quote scan is skipped.
    if (size == 0 || std::memchr(begin, ';', size) == nullptr) {
        return {trim_end_fast(line), std::nullopt};
    }
    char quote = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = begin[i];
        // Inside a quote only the same mark closes it, so `'a;b'` and `"x'y;z"` hold no comment;
        // an unclosed quote hides every later `;`.
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            // The comment part keeps its leading `;`.
            return {trim_end_fast(line.substr(0, i)), trim_end_fast(line.substr(i))};
        }
    }
    return {trim_end_fast(line), std::nullopt};
}

std::size_t dollar_comment_start(std::string_view code) noexcept {
    if (code.empty() || std::memchr(code.data(), '$', code.size()) == nullptr) {
        return std::string_view::npos;
    }
    std::size_t found = std::string_view::npos;
    format_detail::tokenize_format_line(code, [&](format_detail::FormatToken token) {
        if (token.text[0] == '$') {
            found = static_cast<std::size_t>(token.text.data() - code.data());
        }
        // The callback answers false once a `$` token has been seen; `found` is that token's
        // offset within `code`.
        return found == std::string_view::npos;
    });
    return found;
}

std::string_view code_before_comment(std::string_view line) noexcept {
    const std::string_view code = split_inline_comment(line).code;
    const std::size_t dollar = dollar_comment_start(code);
    return dollar == std::string_view::npos ? code : format_detail::trim_end_fast(code.substr(0, dollar));
}

}  // namespace spice
