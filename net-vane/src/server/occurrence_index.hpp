#pragma once

// Finds the name under the cursor among a symbol table's occurrences without walking them all:
// a large netlist holds millions, and definition, references and hover each ask once per request.

#include <cstddef>
#include <vector>

#include "spice/symbols.hpp"

namespace net_vane {

class OccurrenceIndex {
public:
    OccurrenceIndex() = default;
    // Indexes `occurrences`, which must not change while the index is used with them. A table of
    // another size than the one indexed (an index made for none) is walked whole.
    explicit OccurrenceIndex(const std::vector<spice::Occurrence>& occurrences);

    // The occurrence that spice::occurrence_at finds in the same table: the first in table order
    // whose name span contains `offset`; null when none does. O(log n) plus the few names that
    // start within the longest name's length before `offset`.
    [[nodiscard]] const spice::Occurrence* at(const std::vector<spice::Occurrence>& occurrences,
                                              std::size_t offset) const;

private:
    [[nodiscard]] std::size_t start_at(std::size_t k) const;

    // Table indices in order of their name's start (stable); empty when the table is already in
    // that order, as the analysis builds it, so that the index costs no memory then.
    std::vector<std::size_t> by_start_;
    std::size_t longest_ = 0;  // the longest name span
    std::size_t count_ = 0;    // the size of the table indexed
};

}  // namespace net_vane
