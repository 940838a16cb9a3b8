#pragma once

#include <cstddef>
#include <string>

namespace spice {

// Resizes `text` to `size` bytes for a buffer that is about to be filled in bulk. A large
// buffer is first marked for transparent huge pages, before anything touches it: filling a
// fresh buffer of a hundred megabytes otherwise costs one page fault per 4 kB, which on some
// machines takes longer than the work that fills it. Only a hint; where the system refuses
// it, the buffer works all the same. It touches only the caller's buffer: any thread may call it.
void resize_large_buffer(std::string& text, std::size_t size);

// The same hint for `bytes` of untouched memory at `data` (for instance the spare capacity of a
// freshly reserved vector). Only the whole huge pages inside the range are marked.
void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

}  // namespace spice
