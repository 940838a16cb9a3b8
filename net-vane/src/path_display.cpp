/*
 * Makes arbitrary bytes printable as UTF-8. next_char classifies one character or one ill-formed
 * run, and utf8_lossy copies valid characters while putting one replacement mark in place of each
 * run.
 */
#include "path_display.hpp"

#include <cstddef>

namespace net_vane {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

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
        // Leads 0x80 to 0xC1 and above 0xF4 start no sequence and are replaced one byte at a time.
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // A run cut by the end of the bytes, or by a byte outside the range, ends before that
        // byte; e.g. 0xE2 0x82 at the end gives -2, one mark for both bytes, while 0xE2 then '('
        // gives -1 and keeps the '('.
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

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::ptrdiff_t step = next_char(bytes, pos);
        if (step > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(step)));
            pos += static_cast<std::size_t>(step);
        } else {
            out.append(replacement);
            pos += static_cast<std::size_t>(-step);
        }
    }
    return out;
}

std::string display_path(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace net_vane
