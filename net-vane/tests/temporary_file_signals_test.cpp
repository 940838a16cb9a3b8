// Ctrl-C or a kill while `format --write` writes its temporary file, run as the real program on
// a file large enough that the write is still going on when the signal comes.

#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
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

// About 30 MB that the formatter changes on every line: writing and syncing it takes long
// enough that a signal sent when the temporary file appears comes while it is written.
const std::string& large_input() {
    static const std::string TEXT = test_support::lines_to_reformat(1'200'000);
    return TEXT;
}

const std::string& large_formatted() {
    static const std::string TEXT = spice::format_document(large_input(), spice::FormatOptions{});
    return TEXT;
}

// Writes x.sp in `dir`, starts `program` there and sends it `signal_number` as soon as the
// temporary file of x.sp exists.
ProcessResult run_signalled(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                            int signal_number) {
    dir.write("x.sp", large_input());
    DirectoryWatch watch(dir.path());
    RunOptions options;
    options.working_directory = dir.path();
    options.timeout = std::chrono::seconds(60);
    ChildProcess child(program, args, options);
    EXPECT_TRUE(watch.wait_for_created(".x.sp.net-vane.", std::chrono::seconds(60))) << "no temporary file appeared";
    EXPECT_EQ(::kill(child.pid(), signal_number), 0);
    return child.finish();
}

class TemporaryFileSignals : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(large_formatted() != large_input()); }
};

TEST_F(TemporaryFileSignals, SignalRemovesTheTemporaryFileAndEndsTheProcessByThatSignal) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal_number));
        const TempDir dir;

        const ProcessResult result = run_signalled(dir, NET_VANE_BINARY, {"format", "--write", "x.sp"}, signal_number);

        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.signal, signal_number);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(test_support::temporary_files_left(dir.path(), "x.sp"), std::vector<std::string>{});
        const std::string now = read_file(dir.path() / "x.sp");
        EXPECT_TRUE(now == large_input() || now == large_formatted())
            << "x.sp holds " << now.size() << " bytes, neither the old " << large_input().size() << " nor the new "
            << large_formatted().size();
    }
}

// Under nohup, or when the caller ignores SIGHUP otherwise, it stays ignored: the write
// completes.
TEST_F(TemporaryFileSignals, IgnoredHangUpStaysIgnored) {
    const TempDir dir;

    const ProcessResult result = run_signalled(
        dir, "/bin/sh",
        test_support::shell_arguments("trap '' HUP; ", NET_VANE_BINARY, "", {"format", "--write", "x.sp"}), SIGHUP);

    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "wrote x.sp\n");
    EXPECT_EQ(test_support::temporary_files_left(dir.path(), "x.sp"), std::vector<std::string>{});
    EXPECT_TRUE(read_file(dir.path() / "x.sp") == large_formatted());
}

}  // namespace
}  // namespace net_vane
