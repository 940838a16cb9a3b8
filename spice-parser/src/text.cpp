#include "spice/text.hpp"

namespace spice {

DecodedChar decode_utf8(std::string_view text, std::size_t pos) noexcept {
    constexpr DecodedChar INVALID{U'\uFFFD', 1};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    } else {
        return INVALID;
    }
    if (pos + length > text.size()) {
        return INVALID;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return INVALID;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return INVALID;
    }
    return {cp, length};
}

bool is_white_space(char32_t c) noexcept {
    if (c <= 0x20) {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    }
    if (c < 0x85) {
        return false;
    }
    switch (c) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::size_t white_space_length_at(std::string_view text, std::size_t pos) noexcept {
    if (pos >= text.size()) {
        return 0;
    }
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        return (lead == ' ' || (lead >= 0x09 && lead <= 0x0D)) ? 1 : 0;
    }
    const DecodedChar decoded = decode_utf8(text, pos);
    return is_white_space(decoded.code_point) ? decoded.length : 0;
}

std::string_view trim_start(std::string_view text) noexcept {
    std::size_t pos = 0;
    while (const std::size_t n = white_space_length_at(text, pos)) {
        pos += n;
    }
    return text.substr(pos);
}

namespace {
// Length of the white-space character that ends text[0, end), or 0.
std::size_t white_space_length_before(std::string_view text, std::size_t end) noexcept {
    if (end == 0) {
        return 0;
    }
    // Step back to the start of the last character (at most 4 bytes).
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    const std::size_t n = white_space_length_at(text, start);
    return (n != 0 && start + n == end) ? n : 0;
}
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 character at `pos`, or of the maximal ill-formed prefix
// (at least 1) as a negative number.
std::ptrdiff_t next_char(std::string_view bytes, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(pos);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;   // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= bytes.size()) {
            return -static_cast<std::ptrdiff_t>(i);
        }
        const unsigned char next = at(pos + i);
        const bool fits = i == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!fits) {
            return -static_cast<std::ptrdiff_t>(i);
        }
    }
    return static_cast<std::ptrdiff_t>(length);
}

}  // namespace

std::string_view trim_end(std::string_view text) noexcept {
    std::size_t end = text.size();
    while (const std::size_t n = white_space_length_before(text, end)) {
        end -= n;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) noexcept { return trim_end(trim_start(text)); }

std::vector<std::string_view> split_white_space(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size()) {
        if (const std::size_t n = white_space_length_at(text, pos)) {
            if (word_start != std::string_view::npos) {
                words.push_back(text.substr(word_start, pos - word_start));
                word_start = std::string_view::npos;
            }
            pos += n;
            continue;
        }
        if (word_start == std::string_view::npos) {
            word_start = pos;
        }
        ++pos;
    }
    if (word_start != std::string_view::npos) {
        words.push_back(text.substr(word_start));
    }
    return words;
}

bool is_valid_utf8(std::string_view text) noexcept {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const DecodedChar decoded = decode_utf8(text, pos);
        if (decoded.code_point == U'\uFFFD' && decoded.length == 1) {
            return false;
        }
        pos += decoded.length;
    }
    return true;
}

bool is_char_boundary(std::string_view text, std::size_t offset) noexcept {
    if (offset == 0 || offset >= text.size()) {
        return offset <= text.size();
    }
    return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

std::string to_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::ptrdiff_t step = next_char(bytes, pos);
        if (step > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(step)));
            pos += static_cast<std::size_t>(step);
        } else {
            out.append(REPLACEMENT_CHARACTER);
            pos += static_cast<std::size_t>(-step);
        }
    }
    return out;
}

std::string to_ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = ascii_lower(c);
    }
    return out;
}

std::string to_ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = ascii_upper(c);
    }
    return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace spice
