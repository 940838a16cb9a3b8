#pragma once

// Small helpers for tests that analyse netlist texts in process: a loader that reads files from
// disk, a root text's symbol table, and the offset of a piece of text.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "spice/analysis.hpp"
#include "spice/includes.hpp"
#include "test_support/disk_loader.hpp"

namespace net_vane::test_support {

using spice::test_support::DiskLoader;

inline spice::SymbolTable symbols_of(std::string_view text) {
    return spice::analyze_text(text, spice::Dialect::Hspice, spice::parse_statements(text), false).symbols;
}

// The offset of the `nth` (from 0) occurrence of `needle` in `text`.
inline std::size_t offset_of(std::string_view text, std::string_view needle, std::size_t nth = 0) {
    std::size_t at = text.find(needle);
    for (std::size_t i = 0; i < nth; ++i) at = text.find(needle, at + 1);
    EXPECT_NE(at, std::string_view::npos) << needle;
    return at;
}

}  // namespace net_vane::test_support
