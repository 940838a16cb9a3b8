/*
 * Answers which occurrence's name covers a text offset, using a start-ordered view of a symbol
 * table's name spans. The constructor records the longest span and the table's size, and builds a
 * stable permutation of indices only when the table is out of start order; start_at maps a sorted
 * position through that permutation, or passes it straight through when there is none. at
 * binary-searches for the occurrences starting at or before the offset, then walks back no further
 * than the longest span, keeping the lowest table index whose span contains the offset.
 */
#include "server/occurrence_index.hpp"

#include <algorithm>
#include <numeric>

namespace net_vane {

OccurrenceIndex::OccurrenceIndex(const std::vector<spice::Occurrence>& occurrences) : count_(occurrences.size()) {
    bool sorted = true;
    for (std::size_t k = 0; k < occurrences.size(); ++k) {
        const spice::Span span = occurrences[k].name_span;
        // A span whose end lies before its start counts as length zero rather than wrapping around
        // to a huge unsigned length.
        longest_ = std::max(longest_, span.end >= span.start ? span.end - span.start : 0);
        if (k > 0 && span.start < occurrences[k - 1].name_span.start) sorted = false;
    }
    if (sorted) return;
    by_start_.resize(occurrences.size());
    std::iota(by_start_.begin(), by_start_.end(), std::size_t{0});
    std::stable_sort(by_start_.begin(), by_start_.end(), [&occurrences](std::size_t a, std::size_t b) {
        return occurrences[a].name_span.start < occurrences[b].name_span.start;
    });
}

std::size_t OccurrenceIndex::start_at(std::size_t k) const { return by_start_.empty() ? k : by_start_[k]; }

const spice::Occurrence* OccurrenceIndex::at(const std::vector<spice::Occurrence>& occurrences,
                                             std::size_t offset) const {
    // A table whose size differs from the one indexed cannot use the permutation, so the answer
    // comes from a front-to-back scan, which gives the same first-in-table result.
    if (occurrences.size() != count_) {
        const auto found = std::find_if(occurrences.begin(), occurrences.end(),
                                        [offset](const spice::Occurrence& o) { return o.name_span.contains(offset); });
        return found == occurrences.end() ? nullptr : &*found;
    }
    // The positions, in start order, of the occurrences that start at or before `offset`.
    std::size_t low = 0;
    std::size_t high = occurrences.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (occurrences[start_at(middle)].name_span.start <= offset) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Walking back from the last of them: one that starts more than the longest name before
    // `offset` ends before it, and so does every one before it.
    const spice::Occurrence* found = nullptr;
    std::size_t found_index = 0;
    for (std::size_t k = low; k > 0; --k) {
        const std::size_t index = start_at(k - 1);
        const spice::Occurrence& occurrence = occurrences[index];
        // For example, with longest 5 and offset 20, an occurrence starting at 14 is 6 before, so
        // its span ends by 19 and cannot reach 20; every earlier start is further off still.
        if (offset - occurrence.name_span.start > longest_) break;
        // Spans with different starts can both contain the offset, and the later start may sit
        // earlier in the table, so the lowest table index is kept to match a front-to-back scan.
        if (occurrence.name_span.contains(offset) && (found == nullptr || index < found_index)) {
            found = &occurrence;
            found_index = index;
        }
    }
    return found;
}

}  // namespace net_vane
