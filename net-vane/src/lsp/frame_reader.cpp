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

constexpr std::size_t CHUNK_SIZE = 64 * 1024;
// A body is read into a string of its own; this much of it is reserved at once, so that a
// document of some megabytes is neither copied nor faulted in twice while its string grows, and
// a "Content-Length" far beyond the data only reserves address space, never memory in use.
constexpr std::size_t MAX_BODY_RESERVATION = 64 * 1024 * 1024;

}  // namespace

FrameReader::Fill FrameReader::fill() { return fill(buffer_, CHUNK_SIZE); }

FrameReader::Fill FrameReader::fill(std::string& into, std::size_t limit) {
    for (;;) {
        std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{stop_fd_, POLLIN, 0}};
        const nfds_t count = stop_fd_ >= 0 ? 2 : 1;
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fill::Failed;
        }
        if (count == 2 && fds[1].revents != 0) {
            return Fill::End;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        const std::size_t old_size = into.size();
        into.resize(old_size + limit);
        const ssize_t got = ::read(fd_, into.data() + old_size, limit);
        into.resize(old_size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got > 0) {
            return Fill::More;
        }
        if (got == 0) {
            return Fill::End;
        }
        if (errno == EINTR || errno == EAGAIN) {
            continue;
        }
        return Fill::Failed;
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
            if (rest.size() > MAX_HEADER_LINE + 1) {
                return Frame{Frame::Kind::Undecodable, {}};
            }
            const Fill fill_result = fill();
            if (fill_result == Fill::Failed) {
                return Frame{Frame::Kind::Undecodable, {}};
            }
            if (fill_result == Fill::End) {
                const bool between_messages = buffer_.size() == start_;
                return Frame{between_messages ? Frame::Kind::End : Frame::Kind::Undecodable, {}};
            }
            continue;
        }
        if (line_end > MAX_HEADER_LINE) {
            return Frame{Frame::Kind::Undecodable, {}};
        }
        const std::string_view line = rest.substr(0, line_end);
        start_ += line_end + 2;
        scanned = 0;
        if (line.empty()) {
            break;
        }
        if (!header.add_field(line)) {
            return Frame{Frame::Kind::Undecodable, {}};
        }
    }
    const std::optional<std::uint64_t> length = header.content_length();
    if (!length) {
        return Frame{Frame::Kind::Undecodable, {}};
    }
    return read_body(static_cast<std::size_t>(*length));
}

Frame FrameReader::read_body(std::size_t length) {
    Frame frame{Frame::Kind::Body, {}};
    const std::size_t buffered = buffer_.size() - start_;
    if (buffered >= length) {
        frame.body.assign(buffer_, start_, length);
        start_ += length;
        return frame;
    }
    // The rest is read straight into the body, never past its end, so the buffer is empty
    // afterwards; the body grows only with the bytes read.
    frame.body.reserve(std::min(length, MAX_BODY_RESERVATION));
    frame.body.assign(buffer_, start_, buffered);
    buffer_.clear();
    start_ = 0;
    while (frame.body.size() < length) {
        if (fill(frame.body, std::min(length - frame.body.size(), CHUNK_SIZE)) != Fill::More) {
            return Frame{Frame::Kind::Undecodable, {}};
        }
    }
    return frame;
}

}  // namespace net_vane::lsp
