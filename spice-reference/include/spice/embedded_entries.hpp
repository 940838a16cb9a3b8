#pragma once

// The reference documentation compiled into the program: one row per entry, its JSON text
// embedded at build time from entries/. Nothing is read from disk at run time. The table and
// the text its views show are static and constant: valid for the whole run, readable from any
// thread.

#include <array>
#include <cstddef>
#include <string_view>

namespace spice {

struct EmbeddedEntry {
    // "hspice", "ngspice", "ltspice" or "shared": the dialect the store files the entry under.
    std::string_view dialect;
    // The row's kind and name only name the row in a failure message; the store keys the
    // entry by what its JSON says.
    std::string_view kind;
    std::string_view name;
    std::string_view json;
};

inline constexpr std::size_t EMBEDDED_ENTRY_COUNT = 37;

extern const std::array<EmbeddedEntry, EMBEDDED_ENTRY_COUNT> EMBEDDED_ENTRIES;

}  // namespace spice
