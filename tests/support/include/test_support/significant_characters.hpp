#pragma once

// What formatting must keep of a netlist: used by the formatter's corpus test and its fuzz target.

#include <cstddef>
#include <string>
#include <string_view>

#include "spice/text.hpp"

namespace spice::test_support {

// The non-white-space characters of a text, ASCII letters lower-cased, without the "+" that
// opens a continuation line.
inline std::string significant_characters(std::string_view text) {
    std::string out;
    bool line_start = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\n') {
            line_start = true;
            ++pos;
            continue;
        }
        if (const std::size_t ws = spice::white_space_length_at(text, pos)) {
            pos += ws;
            continue;
        }
        if (line_start && text[pos] == '+') {
            line_start = false;
            ++pos;
            continue;
        }
        line_start = false;
        out.push_back(spice::ascii_lower(text[pos]));
        ++pos;
    }
    return out;
}

}  // namespace spice::test_support
