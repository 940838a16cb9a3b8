#pragma once

// The "file" URI under which the corpus tests open a netlist at its real path.

#include <cctype>
#include <filesystem>
#include <string>

namespace net_vane::corpus {

// A "file" URI for an absolute path: every byte but the unreserved ones and "/" percent-encoded.
inline std::string file_uri(const std::filesystem::path& path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path.native()) {
        const bool plain = std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain && c < 0x80) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(HEX[c >> 4]);
            uri.push_back(HEX[c & 0xF]);
        }
    }
    return uri;
}

}  // namespace net_vane::corpus
