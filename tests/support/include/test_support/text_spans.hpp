#pragma once

// Where a piece of text stands in a netlist, for tests that name spans by their text instead of
// counting offsets.

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "spice/span.hpp"

namespace spice::test_support {

// The span of the `nth` (from 0) occurrence of `needle` in `text`; a test failure when there is
// none.
inline Span span_of(std::string_view text, std::string_view needle, std::size_t nth = 0) {
    std::size_t at = text.find(needle);
    for (std::size_t i = 0; i < nth && at != std::string_view::npos; ++i) {
        at = text.find(needle, at + 1);
    }
    EXPECT_NE(at, std::string_view::npos) << "«" << needle << "» #" << nth;
    return Span{at, at + needle.size()};
}

}  // namespace spice::test_support
