#pragma once

// The include problems the server may report on the real netlists: those of the library-level
// corpus test, and one kind of its own: the server reads only UTF-8 files, so an include of a
// file in another encoding is "not readable".

#include <vector>

#include "test_support/corpus_include_allowances.hpp"

namespace net_vane::corpus {

using ::corpus::IncludeAllowance;

inline const std::vector<IncludeAllowance> INCLUDE_ALLOWANCES = [] {
    std::vector<IncludeAllowance> all = ::corpus::INCLUDE_ALLOWANCES;
    // clang-format off
    // The HBT model files carry a Latin-1 "µ" in comments.
    all.push_back({"ihp_sg13g2", R"(ihp_sg13g2/ihp-sg13g2/libs.tech/(ngspice|xyce)/models/cornerHBT\.lib)",
                   R"(include file not readable: '.*/models/sg13g2_hbt_mod(_mismatch)?\.lib')", "included file is not UTF-8"});
    // clang-format on
    return all;
}();

}  // namespace net_vane::corpus
