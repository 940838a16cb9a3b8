// The statement head under every offset of any text, compared with a plain reading of the
// line: skip its leading white space, then a "." with the word after it or a single letter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "spice/hover_token.hpp"
#include "spice/text.hpp"

namespace {

std::optional<spice::HoverToken> read_head(std::string_view text, std::size_t offset) {
    const std::size_t o = offset < text.size() ? offset : text.size();
    const std::size_t before = o == 0 ? std::string_view::npos : text.rfind('\n', o - 1);
    std::size_t pos = before == std::string_view::npos ? 0 : before + 1;
    std::size_t end = text.find('\n', o);
    if (end == std::string_view::npos) {
        end = text.size();
    }
    const std::string_view line = text.substr(0, end);
    while (const std::size_t n = spice::white_space_length_at(line, pos)) {
        pos += n;
    }
    if (pos >= end) {
        return std::nullopt;
    }
    const char first = text[pos];
    if (first == '.') {
        std::size_t word_end = pos + 1;
        while (word_end < end && (spice::is_ascii_letter(text[word_end]) || spice::is_ascii_digit(text[word_end]) ||
                                  text[word_end] == '_')) {
            ++word_end;
        }
        if (word_end == pos + 1) {
            return std::nullopt;
        }
        return spice::HoverToken{
            "." + spice::to_ascii_lower(text.substr(pos + 1, word_end - pos - 1)), {pos, word_end}, false};
    }
    if (spice::is_ascii_letter(first)) {
        return spice::HoverToken{std::string(1, spice::ascii_upper(first)), {pos, pos + 1}, true};
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Offsets on character boundaries, as the hover request passes them, and past the end.
    for (std::size_t offset = 0; offset <= size + 1;) {
        if (spice::hover_token(text, offset) != read_head(text, offset)) {
            std::abort();
        }
        offset += offset < size ? spice::decode_utf8(text, offset).length : 1;
    }
    return 0;
}
