#pragma once

// Reading a whole file into memory, with a limit on its size.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

namespace net_vane {

struct FileReadOptions {
    // The most bytes the file may hold. A larger file fails with EFBIG: a regular file whose
    // size says so before anything is allocated for it (a sparse file can claim terabytes),
    // anything else as soon as one byte more has been read.
    std::uint64_t max_size = std::numeric_limits<std::uint64_t>::max();
    // Reads only a regular file, and only the bytes it held when it was opened. Anything else (a
    // device, a FIFO, a socket, a directory) fails with EINVAL at once, without blocking even
    // on a FIFO that has no writer; a file that grows while it is read fails with EFBIG, since
    // its text is no consistent whole. Otherwise any file is read up to its end, however it
    // changes meanwhile.
    bool regular_only = false;
};

// Reads the whole file at `path` into `text` (replacing what it held). Returns the error of
// the open or of the read that failed, or the refusal the options describe; `text` then holds
// no meaningful content. Touches no shared state: any thread may call it.
[[nodiscard]] std::error_code read_whole_file(const std::filesystem::path& path, std::string& text,
                                              const FileReadOptions& options = {});

}  // namespace net_vane
