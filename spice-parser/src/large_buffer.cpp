/*
 * Grows a string buffer and, on Linux, asks the kernel to back its newly reserved span with huge
 * pages.
 */
#include "spice/large_buffer.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace spice {

void advise_huge_pages(const void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Only whole 2 MiB pages inside the span are advised: with begin 0x1ff000 and 5 MiB of bytes,
    // first rounds up to 0x200000 and last rounds down to 0x600000.
    const std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t last = (begin + bytes) & ~(HUGE_PAGE - 1);
    if (first < last) {
        // The madvise result is ignored; the advice is only a hint.
        static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE));
    }
#else
    static_cast<void>(data);
    static_cast<void>(bytes);
#endif
}

void resize_large_buffer(std::string& text, std::size_t size) {
    text.reserve(size);
    // The advice covers the spare capacity past the current contents, before resize writes into
    // it.
    advise_huge_pages(text.data() + text.size(), text.capacity() - text.size());
    text.resize(size);
}

}  // namespace spice
