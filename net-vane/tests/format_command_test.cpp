// The `format` subcommand, run as the real program on real files.

#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spice/format.hpp>

#include "support/run_process.hpp"
#include "support/temp_dir.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;
using testing::read_file;
using testing::RunOptions;
using testing::OutputTarget;
using testing::TempDir;

std::string formatted(std::string_view text) { return spice::format_document(text, spice::FormatOptions{}); }

// Inputs the formatter changes: one ending with a line feed, one without, one whose formatted
// text is empty.
const std::string messy = "* rc\n.model  dmod   d(is=1e-14)\nR1 in  out 1k ; load\nC12  out 0   10p\n";
const std::string messy_unterminated = "R1   a  b";
const std::string blank_only = "   ";
const std::string not_utf8 = "R1 a b 1k\n* caf\xE9\n";

std::string os_error(int number) { return std::strerror(number); }

// A named pipe: opening it for reading blocks until a writer comes, so a run that opens it
// hangs and times out. It stands for a file that must not be opened.
fs::path make_fifo(const fs::path& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    return path;
}

class FormatCommand : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(formatted(messy), messy);
        ASSERT_NE(formatted(messy_unterminated), messy_unterminated);
        ASSERT_NE(formatted(messy_unterminated).back(), '\n');
        ASSERT_EQ(formatted(blank_only), "");
        dir_.write("messy.sp", messy);
        dir_.write("unterminated.sp", messy_unterminated);
        dir_.write("blank.sp", blank_only);
        dir_.write("neat.sp", formatted(messy));
        dir_.write("neat2.sp", formatted(messy_unterminated));
        dir_.write("latin1.sp", not_utf8);
        dir_.write("-", messy);
        make_fifo(dir_.path() / "fifo.sp");
    }

    [[nodiscard]] ProcessResult run(const std::vector<std::string>& args, RunOptions options = {}) const {
        options.working_directory = dir_.path();
        options.timeout = std::chrono::seconds(10);
        return testing::run_process(NET_VANE_BINARY, args, options);
    }

    TempDir dir_;
};

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

TEST_F(FormatCommand, PrintsChecksAndReportsAsEachModeSays) {
    const std::vector<Case> cases{
        {"one changed file alone, nothing added", {"format", "messy.sp"}, formatted(messy), "", 0},
        {"one unterminated file alone", {"format", "unterminated.sp"}, formatted(messy_unterminated), "", 0},
        {"formatted file prints nothing", {"format", "neat.sp"}, "", "", 0},
        {"several files: header only for changed ones, line end added",
         {"format", "neat.sp", "unterminated.sp", "neat2.sp", "messy.sp", "blank.sp"},
         "--- unterminated.sp\n" + formatted(messy_unterminated) + "\n--- messy.sp\n" + formatted(messy) +
             "--- blank.sp\n\n",
         "",
         0},
        {"check reports every changed file in order",
         {"format", "--check", "unterminated.sp", "neat.sp", "messy.sp"},
         "",
         "would reformat unterminated.sp\nwould reformat messy.sp\n",
         1},
        {"check with nothing to change", {"format", "--check", "neat.sp", "neat2.sp"}, "", "", 0},
        {"check and write together open no file",
         {"format", "--check", "--write", "fifo.sp", "missing.sp"},
         "",
         "error: use either --check or --write, not both\n",
         1},
        {"missing first file stops before the second",
         {"format", "missing.sp", "fifo.sp"},
         "",
         "error: missing.sp: " + os_error(ENOENT) + "\n",
         1},
        {"first file handled completely before the error",
         {"format", "messy.sp", "missing.sp", "fifo.sp"},
         "--- messy.sp\n" + formatted(messy),
         "error: missing.sp: " + os_error(ENOENT) + "\n",
         1},
        {"check stops at an unreadable file",
         {"format", "--check", "messy.sp", "latin1.sp", "fifo.sp"},
         "",
         "would reformat messy.sp\nerror: latin1.sp: stream did not contain valid UTF-8\n",
         1},
        {"a directory cannot be read", {"format", "."}, "", "error: .: " + os_error(EISDIR) + "\n", 1},
        {"paths are shown as written",
         {"format", "--check", "./messy.sp", "../" + dir_.path().filename().native() + "/unterminated.sp"},
         "",
         "would reformat ./messy.sp\nwould reformat ../" + dir_.path().filename().native() + "/unterminated.sp\n",
         1},
        {"\"-\" names a file", {"format", "-"}, formatted(messy), "", 0},
        {"--stdio before format", {"--stdio", "format", "messy.sp"}, formatted(messy), "", 0},
        {"--stdio after the files", {"format", "messy.sp", "--stdio"}, formatted(messy), "", 0},
        {"after -- every argument is a file",
         {"format", "neat.sp", "--", "--check"},
         "",
         "error: --check: " + os_error(ENOENT) + "\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.input = "R9 stdin is never read\n";
        const ProcessResult result = run(c.args, options);
        ASSERT_FALSE(result.timed_out) << "a file that must not be opened was opened";
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST_F(FormatCommand, PathThatIsNotUtf8IsShownWithReplacementCharacters) {
    dir_.write("b\xFF\xFE.sp", messy);
    const ProcessResult result = run({"format", "--check", "b\xFF\xFE.sp"});
    EXPECT_EQ(result.err, "would reformat b\xEF\xBF\xBD\xEF\xBF\xBD.sp\n");
    EXPECT_EQ(result.status, 1);
}

void set_old_mtime(const fs::path& path) {
    const timeval times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

struct stat stat_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info;
}

TEST_F(FormatCommand, WriteRewritesOnlyChangedFiles) {
    const fs::path changed = dir_.path() / "messy.sp";
    const fs::path unchanged = dir_.path() / "neat.sp";
    ASSERT_EQ(::chmod(changed.c_str(), 0640), 0);
    set_old_mtime(unchanged);
    const struct stat before = stat_of(unchanged);

    const ProcessResult result = run({"format", "--write", "messy.sp", "neat.sp"});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "wrote messy.sp\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(changed), formatted(messy));
    EXPECT_EQ(stat_of(changed).st_mode & 07777, 0640);
    const struct stat after = stat_of(unchanged);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_file(unchanged), formatted(messy));
}

TEST_F(FormatCommand, WriteStopsAtTheFirstErrorKeepingEarlierWrites) {
    const ProcessResult result = run({"format", "--write", "messy.sp", "missing.sp", "unterminated.sp"});

    EXPECT_EQ(result.err, "wrote messy.sp\nerror: missing.sp: " + os_error(ENOENT) + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir_.path() / "messy.sp"), formatted(messy));
    EXPECT_EQ(read_file(dir_.path() / "unterminated.sp"), messy_unterminated);
}

TEST_F(FormatCommand, WriteThroughASymbolicLinkKeepsTheLink) {
    fs::create_symlink("messy.sp", dir_.path() / "link.sp");

    const ProcessResult result = run({"format", "--write", "link.sp"});

    EXPECT_EQ(result.err, "wrote link.sp\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.sp"));
    EXPECT_EQ(read_file(dir_.path() / "messy.sp"), formatted(messy));
}

TEST_F(FormatCommand, OutputThatCannotBeWrittenEndsWithStatus101) {
    struct Target {
        const char* name;
        OutputTarget target;
        int error;
    };
    for (const Target& t : {Target{"closed pipe", OutputTarget::ClosedPipe, EPIPE},
                            Target{"full device", OutputTarget::DevFull, ENOSPC}}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"format", "messy.sp"}, std::vector<std::string>{"--version"},
              std::vector<std::string>{"help", "format"}}) {
            SCOPED_TRACE(std::string(t.name) + " " + args.front());
            RunOptions options;
            options.stdout_target = t.target;
            const ProcessResult result = run(args, options);
            EXPECT_EQ(result.signal, 0);
            EXPECT_EQ(result.status, 101);
            EXPECT_EQ(result.err, "failed printing to stdout: " + os_error(t.error) + "\n");
        }
    }
}

TEST_F(FormatCommand, ReportsThatCannotBeWrittenEndWithStatus101) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"format", "--check", "messy.sp"}, std::vector<std::string>{"format", "missing.sp"},
          std::vector<std::string>{"format", "--bogus"}}) {
        SCOPED_TRACE(args.back());
        RunOptions options;
        options.stderr_target = OutputTarget::DevFull;
        const ProcessResult result = run(args, options);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace net_vane
