/*
 * Checks replace_file_content, which gives a file new content through a temporary file made beside
 * the real target. No such file is left over, whether the write succeeds, the writer fails or
 * throws, or the final rename is refused. Permission bits, setgid included, survive. Symbolic
 * links, even chains of them, stay links while their final target is replaced, and a FIFO is
 * written in place. Unreachable paths report an error and create nothing. A FileWriter argument
 * lets a test supply its own write step.
 */
#include "cli/file_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;

// Sorted file names, so a test can compare the whole directory and see that no temporary file
// remains.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().native());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return info.st_mode & 07777;
}

TEST(FileReplace, ReplacesContentAndKeepsPermissionBits) {
    // 02750 adds the setgid bit; 0444 gives no write permission.
    for (const mode_t mode : {0600, 0640, 0755, 0444, 02750}) {
        SCOPED_TRACE(mode);
        const TempDir dir;
        const fs::path file = dir.write("a.sp", "old content that is longer\n");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        // AT_EACCESS checks as the effective user. Root may write a 0444 file, so under root that
        // mode takes the normal path instead.
        if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
            // 0444 for anyone but root: refused, and left as it was.
            EXPECT_EQ(replace_file_content(file, "new\n"), std::errc::permission_denied);
            EXPECT_EQ(read_file(file), "old content that is longer\n");
            EXPECT_EQ(mode_of(file), mode);
            continue;
        }

        // A false error_code means success.
        EXPECT_FALSE(replace_file_content(file, "new\n"));

        EXPECT_EQ(read_file(file), "new\n");
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.sp"});
    }
}

TEST(FileReplace, RelativePathInTheWorkingDirectory) {
    const TempDir dir;
    dir.write("a.sp", "old\n");
    const fs::path previous = fs::current_path();
    // The working directory is restored before any check, so a failing expectation does not leave
    // the process elsewhere.
    fs::current_path(dir.path());
    const std::error_code error = replace_file_content("a.sp", "new\n");
    fs::current_path(previous);

    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(read_file(dir.path() / "a.sp"), "new\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.sp"});
}

// A writer that stops half-way, by returning an error or by throwing (memory running out, say):
// the original stays whole and no temporary file is left beside it.
struct FailingWriterCase {
    const char* name;
    bool throws;
};

class FailingWriter : public ::testing::TestWithParam<FailingWriterCase> {};

TEST_P(FailingWriter, LeavesTheOriginalWholeAndNoTemporaryFile) {
    const TempDir dir;
    const std::string original = "R1 a b 1k\nC1 b 0 1p\n";
    const fs::path file = dir.write("a.sp", original);
    const std::string replacement(100'000, 'x');
    std::size_t written_before_failure = 0;
    const bool throws = GetParam().throws;
    // Writes the first half for real and records how much. It then throws bad_alloc, or returns an
    // error: ENOSPC unless the half write had already failed.
    const FileWriter fails_half_way = [&](int fd, std::string_view data) -> std::error_code {
        const std::error_code error = write_all(fd, data.substr(0, data.size() / 2));
        written_before_failure = data.size() / 2;
        if (throws) {
            throw std::bad_alloc();
        }
        return error ? error : std::error_code(ENOSPC, std::generic_category());
    };

    if (throws) {
        EXPECT_THROW(static_cast<void>(replace_file_content(file, replacement, fails_half_way)), std::bad_alloc);
    } else {
        EXPECT_EQ(replace_file_content(file, replacement, fails_half_way),
                  std::error_code(ENOSPC, std::generic_category()));
    }

    // Half the data really reached a file before the failure, so the intact original shows the
    // write went elsewhere.
    EXPECT_EQ(written_before_failure, replacement.size() / 2);
    EXPECT_EQ(read_file(file), original);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.sp"});  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Table, FailingWriter,
                         ::testing::Values(FailingWriterCase{"returns_an_error", false},
                                           FailingWriterCase{"throws", true}),
                         [](const ::testing::TestParamInfo<FailingWriterCase>& info) { return info.param.name; });

TEST(FileReplace, RenameRefusedLeavesNoTemporaryFile) {
    const TempDir dir;
    const fs::path file = dir.write("a.sp", "old\n");
    // Written whole, but meanwhile the name has become a directory, which no file replaces.
    const FileWriter writes_then_the_name_is_taken = [&](int fd, std::string_view data) {
        const std::error_code error = write_all(fd, data);
        // Removing the file and making a directory with an entry in it makes the final rename fail
        // with EISDIR.
        fs::remove(file);
        fs::create_directories(file / "inside");
        return error;
    };

    EXPECT_EQ(replace_file_content(file, "new\n", writes_then_the_name_is_taken),
              std::error_code(EISDIR, std::generic_category()));

    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.sp"});
}

TEST(FileReplace, SymbolicLinkKeepsTheLinkAndReplacesItsTarget) {
    const TempDir dir;
    fs::create_directories(dir.path() / "real");
    fs::create_directories(dir.path() / "links");
    const fs::path target = dir.write("real/a.sp", "old\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const fs::path link = dir.path() / "links" / "a.sp";
    // The link target is relative and resolves from the links directory.
    fs::create_symlink("../real/a.sp", link);

    EXPECT_FALSE(replace_file_content(link, "new\n"));

    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../real/a.sp");
    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_EQ(mode_of(target), 0640);
    // The temporary file was made beside the target, not beside the link.
    EXPECT_EQ(names_in(dir.path() / "real"), std::vector<std::string>{"a.sp"});
    EXPECT_EQ(names_in(dir.path() / "links"), std::vector<std::string>{"a.sp"});
}

// c.sp points to b.sp, which points to a.sp: every link is followed and neither link is replaced.
TEST(FileReplace, ChainOfLinksReachesTheFile) {
    const TempDir dir;
    const fs::path target = dir.write("a.sp", "old\n");
    fs::create_symlink("a.sp", dir.path() / "b.sp");
    fs::create_symlink("b.sp", dir.path() / "c.sp");

    EXPECT_FALSE(replace_file_content(dir.path() / "c.sp", "new\n"));

    EXPECT_EQ(read_file(target), "new\n");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "b.sp"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "c.sp"));
}

TEST(FileReplace, SomethingOtherThanAFileIsWrittenInPlace) {
    const TempDir dir;
    const fs::path fifo = dir.path() / "pipe.sp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO to write blocks until a reader opens it, so the reader thread starts first
    // and collects what arrives.
    std::thread reader([&] { received = read_file(fifo); });

    const std::error_code error = replace_file_content(fifo, "new\n");
    reader.join();

    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(received, "new\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"pipe.sp"});
}

TEST(FileReplace, UnreachableFilesReportAnErrorAndCreateNothing) {
    const TempDir dir;
    fs::create_symlink("nowhere.sp", dir.path() / "dangling.sp");
    fs::create_symlink("loop.sp", dir.path() / "loop.sp");
    for (const char* name : {"missing.sp", "dangling.sp", "loop.sp"}) {
        SCOPED_TRACE(name);
        // A true error_code means failure. A missing file is not created, a dangling link's target
        // is not created, and a link to itself cannot be resolved.
        EXPECT_TRUE(replace_file_content(dir.path() / name, "new\n"));
    }
    // Only the two links made by the test remain.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dangling.sp", "loop.sp"}));
}

}  // namespace
}  // namespace net_vane
