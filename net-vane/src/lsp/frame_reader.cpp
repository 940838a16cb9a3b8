#include "lsp/frame_reader.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include <poll.h>
#include <unistd.h>

#include "lsp/header.hpp"

namespace net_vane::lsp {
namespace {

constexpr std::size_t chunk_size = 64 * 1024;
// A body is read into a string of its own; this much of it is reserved at once, so that a
// document of some megabytes is neither copied nor faulted in twice while its string grows, and
// a "Content-Length" far beyond the data only reserves address space, never memory in use.
constexpr std::size_t max_body_reservation = 64 * 1024 * 1024;

}  // namespace

FrameReader::Fill FrameReader::fill() { return fill(buffer_, chunk_size); }

FrameReader::Fill FrameReader::fill(std::string& into, std::size_t limit) {
    for (;;) {
        std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop_fd_, POLLIN, 0}};
        const nfds_t count = stop_fd_ >= 0 ? 2 : 1;
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fill::failed;
        }
        if (count == 2 && fds[1].revents != 0) {
            return Fill::end;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        const std::size_t old_size = into.size();
        into.resize(old_size + limit);
        const ssize_t got = ::read(fd_, into.data() + old_size, limit);
        into.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got > 0) {
            return Fill::more;
        }
        if (got == 0) {
            return Fill::end;
        }
        if (errno == EINTR || errno == EAGAIN) {
            continue;
        }
        return Fill::failed;
    }
}

void FrameReader::compact() {
    buffer_.erase(0, start_);
    start_ = 0;
}

Frame FrameReader::next() {
    compact();
    HeaderBlock header;
    std::size_t scanned = 0;  // bytes of the current line already searched for "\r\n"
    // Header block: one line at a time until the empty line.
    for (;;) {
        const std::string_view rest = std::string_view(buffer_).substr(start_);
        const std::size_t from = scanned == 0 ? 0 : scanned - 1;
        const std::size_t line_end = rest.find("\r\n", from);
        if (line_end == std::string_view::npos) {
            scanned = rest.size();
            if (rest.size() > max_header_line + 1) {
                return Frame{Frame::Kind::undecodable, {}};
            }
            const Fill fill_result = fill();
            if (fill_result == Fill::failed) {
                return Frame{Frame::Kind::undecodable, {}};
            }
            if (fill_result == Fill::end) {
                const bool between_messages = buffer_.size() == start_;
                return Frame{between_messages ? Frame::Kind::end : Frame::Kind::undecodable, {}};
            }
            continue;
        }
        if (line_end > max_header_line) {
            return Frame{Frame::Kind::undecodable, {}};
        }
        const std::string_view line = rest.substr(0, line_end);
        start_ += line_end + 2;
        scanned = 0;
        if (line.empty()) {
            break;
        }
        if (!header.add_field(line)) {
            return Frame{Frame::Kind::undecodable, {}};
        }
    }
    const std::optional<std::uint64_t> length = header.content_length();
    if (!length) {
        return Frame{Frame::Kind::undecodable, {}};
    }
    return read_body(static_cast<std::size_t>(*length));
}

Frame FrameReader::read_body(std::size_t length) {
    Frame frame{Frame::Kind::body, {}};
    const std::size_t buffered = buffer_.size() - start_;
    if (buffered >= length) {
        frame.body.assign(buffer_, start_, length);
        start_ += length;
        return frame;
    }
    // The rest is read straight into the body, never past its end, so the buffer is empty
    // afterwards; the body grows only with the bytes read.
    frame.body.reserve(std::min(length, max_body_reservation));
    frame.body.assign(buffer_, start_, buffered);
    buffer_.clear();
    start_ = 0;
    while (frame.body.size() < length) {
        if (fill(frame.body, std::min(length - frame.body.size(), chunk_size)) != Fill::more) {
            return Frame{Frame::Kind::undecodable, {}};
        }
    }
    return frame;
}

}  // namespace net_vane::lsp
