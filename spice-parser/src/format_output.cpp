// The formatter's output buffer.

#include <algorithm>

#include "format_internal.hpp"

#include "spice/large_buffer.hpp"

namespace spice::format_detail {

OutputBuffer::OutputBuffer(std::string& text, std::size_t expected) : text_(text) {
    // The string is sized to the expected length up front. `put` writes through the cursor, and
    // `finish` cuts the string back to what was written.
    resize_large_buffer(text_, expected);
    cursor_ = text_.data();
    end_ = cursor_ + text_.size();
}

// Grows to twice the size, or to exactly enough if that is more. For example, size 100, used 90
// and count 30 give 200. Only the used bytes are copied.
void OutputBuffer::grow(std::size_t count) {
    const std::size_t used = static_cast<std::size_t>(cursor_ - text_.data());
    const std::size_t size = std::max(text_.size() * 2, used + count);
    std::string larger;
    resize_large_buffer(larger, size);
    std::memcpy(larger.data(), text_.data(), used);
    text_.swap(larger);
    cursor_ = text_.data() + used;
    end_ = text_.data() + text_.size();
}

}  // namespace spice::format_detail
