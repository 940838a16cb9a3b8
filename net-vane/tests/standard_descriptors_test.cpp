// The real program started with standard input or standard output closed (`<&-`, `>&-`).

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <spice/format.hpp>

#include "test_support/directory_watch.hpp"
#include "test_support/format_write.hpp"
#include "test_support/run_process.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::DirectoryWatch;
using test_support::ProcessResult;
using test_support::read_file;
using test_support::RunOptions;
using test_support::TempDir;

const std::string MESSY = "R1 in  out 1k ; load\nC12  out 0   10p\n";

std::string formatted(std::string_view text) { return spice::format_document(text, spice::FormatOptions{}); }

class StandardDescriptors : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(formatted(MESSY), MESSY); }

    // The program started by /bin/sh, which first runs `redirection` on itself.
    [[nodiscard]] static std::vector<std::string> through_shell(const std::string& redirection,
                                                                const std::vector<std::string>& args) {
        return test_support::shell_arguments("", NET_VANE_BINARY, " " + redirection, args);
    }

    [[nodiscard]] RunOptions options() const {
        RunOptions options;
        options.working_directory = dir_.path();
        // Generous: only a program that never ends takes this long.
        options.timeout = std::chrono::seconds(10);
        return options;
    }

    TempDir dir_;
};

TEST_F(StandardDescriptors, ClosedDescriptorReadsAsEndOfInputAndFailsWrites) {
    struct Case {
        const char* name;
        std::string redirection;
        std::vector<std::string> args;
        std::string err;
        int status;
        std::string messy_after;
    };
    const std::vector<Case> cases{
        // No "Parse error" answer either: the server sees no input at all, and ends.
        {"closed input: the server ends at once", "<&-", {}, "", 0, MESSY},
        {"closed output: printing fails",
         ">&-",
         {"format", "messy.sp"},
         "failed printing to stdout: Bad file descriptor\n",
         101,
         MESSY},
        {"closed output: --write prints nothing there",
         ">&-",
         {"format", "--write", "messy.sp"},
         "wrote messy.sp\n",
         0,
         formatted(MESSY)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write("messy.sp", MESSY);

        const ProcessResult result =
            test_support::run_process("/bin/sh", through_shell(c.redirection, c.args), options());

        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(read_file(dir_.path() / "messy.sp"), c.messy_after);
    }
}

// With standard output closed, the temporary file of --write would be the first file opened and
// take its number; /dev/null holds it instead while the file is written.
TEST_F(StandardDescriptors, TemporaryFileDoesNotTakeAClosedStandardOutput) {
    // Some megabytes, so that the program is still writing when it is stopped.
    const std::string large = test_support::lines_to_reformat(200'000);
    dir_.write("large.sp", large);
    DirectoryWatch watch(dir_.path());
    ChildProcess child("/bin/sh", through_shell(">&-", {"format", "--write", "large.sp"}), options());
    ASSERT_TRUE(watch.wait_for_created(".large.sp.net-vane.", std::chrono::seconds(10)));
    ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
    std::error_code error;
    const fs::path standard_output =
        fs::read_symlink("/proc/" + std::to_string(child.pid()) + "/fd/" + std::to_string(STDOUT_FILENO), error);
    ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);
    const ProcessResult result = child.finish();

    EXPECT_EQ(standard_output, "/dev/null") << (error ? error.message() : "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "wrote large.sp\n");
    EXPECT_TRUE(read_file(dir_.path() / "large.sp") == formatted(large));
}

}  // namespace
}  // namespace net_vane
