#include "cli/file_replace.hpp"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/temporary_file_signals.hpp"
#include "support/unique_fd.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

// Leaves room in the file name for the prefix and suffix of the temporary file.
constexpr std::size_t MAX_NAME_BYTES_KEPT = 200;

std::string temporary_template(const fs::path& target) {
    fs::path dir = target.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    const std::string name = target.filename().native().substr(0, MAX_NAME_BYTES_KEPT);
    return (dir / ("." + name + ".net-vane.XXXXXX")).native();
}

std::error_code write_in_place(const fs::path& target, std::string_view content, const FileWriter& writer) {
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.valid()) {
        return last_error();
    }
    const std::error_code error = writer(fd.get(), content);
    const std::error_code close_error = fd.close();
    return error ? error : close_error;
}

// Fills the open temporary file and makes it ready to take the original's place.
std::error_code fill_temporary(int fd, std::string_view content, const struct stat& original,
                               const FileWriter& writer) {
    if (std::error_code error = writer(fd, content)) {
        return error;
    }
    // Keeping the owner needs privileges that a user editing their own file does not need;
    // where it is refused the file stays the writer's, as any newly written file would.
    if ((original.st_uid != ::geteuid() || original.st_gid != ::getegid()) &&
        ::fchown(fd, original.st_uid, original.st_gid) != 0) {
        // not permitted: keep the current owner
    }
    // After fchown, which may clear the set-user-ID and set-group-ID bits.
    if (::fchmod(fd, original.st_mode & 07777) != 0) {
        return last_error();
    }
    if (::fsync(fd) != 0) {
        return last_error();
    }
    return {};
}

// Makes the rename durable. Some file systems cannot sync a directory; the content is in
// place by now either way, so a failure here is not reported.
void sync_directory(const fs::path& dir) {
    const UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        static_cast<void>(::fsync(fd.get()));
    }
}

// The temporary file from its creation until it is renamed over the target. On every other
// road out (an error, or an exception from the writer) it is removed, so nothing is left beside
// the target. Its name is registered for the signal handler while it exists; creation, rename
// and removal each run with the signals held back, so the handler finds either no file or a
// registered one, and never removes a name that the file no longer has. It is neither copied
// nor moved: the handler holds a pointer to its name.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!registration_) {
            return;
        }
        const TemporaryFileSignalsBlocked blocked;
        ::unlink(path_.c_str());
        registration_.reset();
    }

    // Creates a new file from `name_template`, whose name ends in "XXXXXX".
    [[nodiscard]] std::error_code create(std::string name_template) {
        path_ = std::move(name_template);
        const TemporaryFileSignalsBlocked blocked;
        fd_.reset(::mkostemp(path_.data(), O_CLOEXEC));
        if (!fd_.valid()) {
            return last_error();
        }
        registration_.emplace(path_.c_str());
        return {};
    }

    [[nodiscard]] int fd() const noexcept { return fd_.get(); }
    [[nodiscard]] std::error_code close() noexcept { return fd_.close(); }

    // Moves the file into the target's place; from then on it is the target and stays.
    [[nodiscard]] std::error_code rename_over(const fs::path& target) {
        const TemporaryFileSignalsBlocked blocked;
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            return last_error();
        }
        registration_.reset();
        return {};
    }

private:
    std::string path_;
    UniqueFd fd_;
    std::optional<TemporaryFileRegistration> registration_;
};

}  // namespace

std::error_code check_write_access(const fs::path& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return last_error();
    }
    return {};
}

std::error_code replace_file_content(const fs::path& path, std::string_view content, const FileWriter& writer) {
    std::error_code error;
    struct stat link_info {};
    if (::lstat(path.c_str(), &link_info) != 0) {
        return last_error();
    }
    const fs::path target = S_ISLNK(link_info.st_mode) ? fs::canonical(path, error) : path;
    if (error) {
        return error;
    }
    struct stat original {};
    if (::stat(target.c_str(), &original) != 0) {
        return last_error();
    }
    // The rename below would replace even a read-only file; the user marked it so to protect it.
    if (std::error_code refused = check_write_access(target)) {
        return refused;
    }
    if (!S_ISREG(original.st_mode)) {
        return write_in_place(target, content, writer);
    }

    TemporaryFile temporary;
    if (std::error_code created = temporary.create(temporary_template(target))) {
        return created;
    }
    error = fill_temporary(temporary.fd(), content, original, writer);
    const std::error_code close_error = temporary.close();
    if (!error) {
        error = close_error;
    }
    if (!error) {
        error = temporary.rename_over(target);
    }
    if (error) {
        return error;
    }
    sync_directory(target.parent_path());
    return {};
}

}  // namespace net_vane
