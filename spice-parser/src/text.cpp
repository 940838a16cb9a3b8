/*
 * Provides UTF-8 aware text helpers: decoding one character, recognizing Unicode white space,
 * trimming and splitting on it, checking character boundaries, replacing ill-formed sequences, and
 * byte-wise case mapping and comparison. The white-space functions decode multi-byte characters
 * through decode_utf8 so that non-ASCII spaces such as U+00A0 count, while ASCII bytes take a
 * direct path. Each case function applies ascii_lower or ascii_upper to every byte.
 */
#include "spice/text.hpp"

#include "utf8/utf8.hpp"

namespace spice {

DecodedChar decode_utf8(std::string_view text, std::size_t pos) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // pos must be inside text, because the lead byte is read without a bounds check.
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const utf8::Sequence sequence = utf8::sequence_at(text, pos);
    if (!sequence.well_formed) {
        // Length 1 makes a caller advance past only the bad lead byte.
        return {U'\uFFFD', 1};
    }
    // The lead byte carries 5, 4 or 3 bits of the code point, each continuation byte 6.
    char32_t cp = lead & (0x7Fu >> sequence.length);
    for (std::size_t i = 1; i < sequence.length; ++i) {
        cp = (cp << 6) | (byte(pos + i) & 0x3Fu);
    }
    return {cp, sequence.length};
}

bool is_white_space(char32_t c) noexcept {
    // Below 0x21 only the space and tab through carriage return count; 0x21 to 0x84 hold no white
    // space.
    if (c <= 0x20) {
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    }
    if (c < 0x85) {
        return false;
    }
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // U+2000 through U+200A are the remaining spaces.
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::size_t white_space_length_at(std::string_view text, std::size_t pos) noexcept {
    if (pos >= text.size()) {
        return 0;
    }
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        // This is the same ASCII set as is_white_space, checked without decoding.
        return (lead == ' ' || (lead >= 0x09 && lead <= 0x0D)) ? 1 : 0;
    }
    const DecodedChar decoded = decode_utf8(text, pos);
    // The multi-byte length is returned so callers skip whole characters.
    return is_white_space(decoded.code_point) ? decoded.length : 0;
}

std::string_view trim_start(std::string_view text) noexcept {
    std::size_t pos = 0;
    // white_space_length_at returns 0 at the end, so the loop also stops there.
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
    // Bytes of the form 10xxxxxx are continuation bytes; stepping back over at most three reaches
    // the lead byte.
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    const std::size_t n = white_space_length_at(text, start);
    // For "a\xC2\xA0" with end 3, start steps back to 1 and the no-break space decodes to length
    // 2; since 1 + 2 == 3, the result is 2.
    return (n != 0 && start + n == end) ? n : 0;
}
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

}  // namespace

std::string_view trim_end(std::string_view text) noexcept {
    std::size_t end = text.size();
    while (const std::size_t n = white_space_length_before(text, end)) {
        end -= n;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) noexcept { return trim_end(trim_start(text)); }

// Runs of white space separate words, and leading or trailing space gives no empty word, so "  a
// b " yields {"a", "b"}.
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
        // A byte that is not white space joins the current word one byte at a time, so multi-byte
        // letters stay whole.
        ++pos;
    }
    if (word_start != std::string_view::npos) {
        words.push_back(text.substr(word_start));
    }
    return words;
}

bool is_char_boundary(std::string_view text, std::size_t offset) noexcept {
    // Offsets 0 and size are boundaries and anything past the end is not; inside, any byte not of
    // the form 10xxxxxx starts a character.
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
        const utf8::Sequence sequence = utf8::sequence_at(bytes, pos);
        if (sequence.well_formed) {
            out.append(bytes.substr(pos, sequence.length));
        } else {
            out.append(REPLACEMENT_CHARACTER);
        }
        // An ill-formed sequence becomes a single EF BF BD (U+FFFD), and the scan still moves past
        // its sequence.length bytes.
        pos += sequence.length;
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
    // Different byte lengths fail at once, before any byte is compared.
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
