#include "server/document_overlay.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "server/file_uri.hpp"
#include "spice/include_resolution.hpp"
#include "spice/seeded_hash.hpp"
#include "spice/text.hpp"

namespace net_vane {

namespace {

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const noexcept { return fd_; }

private:
    int fd_;
};

// Reads up to `size` bytes; nothing on an error. Stops early at the end of the file.
std::optional<std::string> read_up_to(int fd, std::size_t size) {
    std::string text(size, '\0');
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd, text.data() + filled, size - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    return text;
}

}  // namespace

std::size_t PathHash::operator()(const std::filesystem::path& path) const noexcept {
    std::uint64_t hash = spice::process_hash_salt();
    for (const auto& element : path) {
        hash = spice::hash_combine(hash, spice::seeded_hash_bytes(element.native(), spice::process_hash_salt()));
    }
    return static_cast<std::size_t>(hash);
}

void add_to_overlay(DocumentOverlay& overlay, std::string_view uri, const SharedString& text) {
    const auto path = file_uri_to_path(uri);
    if (!path) return;
    overlay.insert_or_assign(*path, text);
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(*path, error);
    if (!error) overlay.insert_or_assign(canonical, text);
}

std::optional<std::string> read_regular_file(const std::filesystem::path& path) {
    // Non-blocking, so that opening a FIFO without a writer returns at once; the kind of
    // file is then checked on the open descriptor, so nothing can be swapped in between.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;

    // A file larger than the whole load budget of an analysis can never be taken; refusing it
    // here, before the buffer is sized from the reported length, keeps a huge sparse file
    // from allocating terabytes.
    if (static_cast<std::uint64_t>(info.st_size) > spice::DEFAULT_INCLUDE_LOAD_BUDGET) return std::nullopt;
    const auto size = static_cast<std::size_t>(info.st_size);
    auto text = read_up_to(fd.get(), size);
    if (!text) return std::nullopt;
    // One more byte means the file grew while it was read: its text is no consistent whole.
    char extra = 0;
    ssize_t more = 0;
    do {
        more = ::read(fd.get(), &extra, 1);
    } while (more < 0 && errno == EINTR);
    if (more != 0) return std::nullopt;
    if (!spice::is_valid_utf8(*text)) return std::nullopt;
    return text;
}

const std::string* OverlayLoader::open_text(const std::filesystem::path& path) const {
    if (overlay_->empty()) return nullptr;
    if (const auto found = overlay_->find(spice::canonical_or_raw(path)); found != overlay_->end()) {
        return found->second.get();
    }
    if (const auto found = overlay_->find(path); found != overlay_->end()) return found->second.get();
    return nullptr;
}

std::optional<std::string> OverlayLoader::load(const std::filesystem::path& path) {
    if (const std::string* text = open_text(path)) return *text;
    return read_regular_file(path);
}

std::optional<std::uint64_t> OverlayLoader::size(const std::filesystem::path& path) {
    if (const std::string* text = open_text(path)) return text->size();
    // Only a regular file's reported length is its text's; for anything else the read decides.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace net_vane
