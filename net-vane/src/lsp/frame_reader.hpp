#pragma once

// Reads framed messages from a file descriptor. It reads what arrives, never what a header
// promises: input comes in bounded chunks and a body grows only as its bytes arrive, so a
// "Content-Length" far beyond the data costs nothing, and a header line has a bounded length.
// A reader borrows its descriptors (it closes neither) and is used by one thread at a time; a
// Frame owns its body.

#include <cstddef>
#include <cstdint>
#include <string>

namespace net_vane::lsp {

struct Frame {
    enum class Kind : std::uint8_t {
        Body,         // a complete message body
        End,          // the input ended (or reading was stopped) between two messages
        Undecodable,  // a bad header block, or input that failed or ended inside a message
    };
    Kind kind = Kind::End;
    std::string body;
};

class FrameReader {
public:
    // Reads from `fd`. When `stop_fd` is not -1 and becomes readable, reading stops as at the end
    // of the input.
    explicit FrameReader(int fd, int stop_fd = -1) : fd_(fd), stop_fd_(stop_fd) {}

    [[nodiscard]] Frame next();

private:
    enum class Fill : std::uint8_t { More, End, Failed };
    // Appends what is available, at most `limit` bytes, to `into`.
    Fill fill(std::string& into, std::size_t limit);
    Fill fill();
    void compact();
    // The body of `length` bytes that starts at the unread part of the buffer, read as it arrives.
    Frame read_body(std::size_t length);

    int fd_;
    int stop_fd_;
    std::string buffer_;
    std::size_t start_ = 0;  // the unread part of the buffer begins here
};

}  // namespace net_vane::lsp
