// The formatter's output buffer.

#include <algorithm>

#include "format_internal.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace spice::format_detail {
namespace {

// Sets `text` to `size` bytes. A large buffer is first marked for transparent huge pages, before
// anything touches it: filling a fresh buffer of a hundred megabytes otherwise costs one page
// fault per 4 kB, which on some machines takes longer than the formatting itself.
void resize_fresh(std::string& text, std::size_t size) {
    text.reserve(size);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data()) + text.size();
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity();
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = end & ~(kHugePage - 1);
    if (first < last) {
        // Only a hint: where it is refused, the buffer works all the same.
        static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
    }
#endif
    text.resize(size);
}

}  // namespace

OutputBuffer::OutputBuffer(std::string& text, std::size_t expected) : text_(text) {
    resize_fresh(text_, expected);
    cursor_ = text_.data();
    end_ = cursor_ + text_.size();
}

void OutputBuffer::grow(std::size_t count) {
    const std::size_t used = static_cast<std::size_t>(cursor_ - text_.data());
    const std::size_t size = std::max(text_.size() * 2, used + count);
    std::string larger;
    resize_fresh(larger, size);
    std::memcpy(larger.data(), text_.data(), used);
    text_.swap(larger);
    cursor_ = text_.data() + used;
    end_ = text_.data() + text_.size();
}

}  // namespace spice::format_detail
