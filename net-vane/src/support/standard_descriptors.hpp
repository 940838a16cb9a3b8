#pragma once

// A process started with standard input, output or error closed would hand those numbers to
// the first files it opens: the server's own stop pipe would become its standard input, and a
// temporary file its standard output. Each closed one is filled with /dev/null opened for
// reading only, so reading it gives end of input and writing it fails with EBADF, as writing a
// closed descriptor does.

namespace net_vane {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, each on exactly its
// number. Call first thing in main, before anything opens a file or starts a thread. Where
// /dev/null cannot be opened the descriptor stays closed: there is nowhere to report it.
void fill_closed_standard_descriptors() noexcept;

}  // namespace net_vane
