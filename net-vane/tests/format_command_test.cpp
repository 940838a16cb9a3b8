// The `format` subcommand, run as the real program on real files.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spice/format.hpp>

#include "test_support/format_write.hpp"
#include "test_support/run_process.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;
using test_support::OutputTarget;
using test_support::ProcessResult;
using test_support::read_file;
using test_support::RunOptions;
using test_support::TempDir;

// Expected outputs come from the formatting library with default options, so these tests pin how
// the command frames, prints and writes that text, not the formatting rules.
std::string formatted(std::string_view text) { return spice::format_document(text, spice::FormatOptions{}); }

// Inputs the formatter changes: one ending with a line feed, one without, one whose formatted
// text is empty.
const std::string MESSY = "* rc\n.model  dmod   d(is=1e-14)\nR1 in  out 1k ; load\nC12  out 0   10p\n";
const std::string MESSY_UNTERMINATED = "R1   a  b";
const std::string BLANK_ONLY = "   ";
// Holds bytes that are not valid UTF-8; the table expects reading latin1.sp to fail with the
// matching error and stop the run.
const std::string NOT_UTF8 = "R1 a b 1k\n* caf\xE9\n";

// Expected messages are built from strerror, so they match the C library's wording for each errno
// instead of a fixed text.
std::string os_error(int number) { return std::strerror(number); }

// A named pipe: opening it for reading blocks until a writer comes, so a run that opens it
// hangs and times out. It stands for a file that must not be opened.
fs::path make_fifo(const fs::path& path) {
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failure still fails the test.
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    return path;
}

class FormatCommand : public ::testing::Test {
protected:
    // These assertions guard the premises of the fixtures: each messy input really changes, the
    // unterminated one still lacks a final line feed after formatting, and blank input formats to
    // nothing. Without them a change in the formatter could make the cases below pass or fail for
    // the wrong reason.
    void SetUp() override {
        ASSERT_NE(formatted(MESSY), MESSY);
        ASSERT_NE(formatted(MESSY_UNTERMINATED), MESSY_UNTERMINATED);
        ASSERT_NE(formatted(MESSY_UNTERMINATED).back(), '\n');
        ASSERT_EQ(formatted(BLANK_ONLY), "");
        dir_.write("messy.sp", MESSY);
        dir_.write("unterminated.sp", MESSY_UNTERMINATED);
        dir_.write("blank.sp", BLANK_ONLY);
        dir_.write("neat.sp", formatted(MESSY));
        dir_.write("neat2.sp", formatted(MESSY_UNTERMINATED));
        dir_.write("latin1.sp", NOT_UTF8);
        // A file literally named "-", holding MESSY, while stdin carries other text, so the table
        // can tell that the name is read as a path.
        dir_.write("-", MESSY);
        make_fifo(dir_.path() / "fifo.sp");
    }

    // Runs execute in the temporary directory so relative names resolve there, and the timeout
    // turns a hang on the fifo into timed_out rather than a stuck test. The options arrive by
    // value, so a caller's input and output targets are kept while these two fields are
    // overridden.
    [[nodiscard]] ProcessResult run(const std::vector<std::string>& args, RunOptions options = {}) const {
        options.working_directory = dir_.path();
        options.timeout = std::chrono::seconds(10);
        return test_support::run_process(NET_VANE_BINARY, args, options);
    }

    // gtest builds a new fixture for each test, so every test gets its own directory with the
    // files from SetUp.
    TempDir dir_;
};

// One table row: the arguments, the expected stdout, stderr and exit status, and a name shown
// through SCOPED_TRACE when a row fails.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

TEST_F(FormatCommand, PrintsChecksAndReportsAsEachModeSays) {
    // With several files, only changed ones print, each under a "--- name" header, and a result
    // without a final line feed gets one. So "\n" follows unterminated.sp's text, and blank.sp,
    // whose formatted text is "" but differs from its spaces, prints its header and one line feed.
    // Files run in order and the first error stops the run, so rows that must stop list fifo.sp
    // after the failing file; reaching it would hang.
    const std::vector<Case> cases{
        {"one changed file alone, nothing added", {"format", "messy.sp"}, formatted(MESSY), "", 0},
        {"one unterminated file alone", {"format", "unterminated.sp"}, formatted(MESSY_UNTERMINATED), "", 0},
        {"formatted file prints nothing", {"format", "neat.sp"}, "", "", 0},
        {"several files: header only for changed ones, line end added",
         {"format", "neat.sp", "unterminated.sp", "neat2.sp", "messy.sp", "blank.sp"},
         "--- unterminated.sp\n" + formatted(MESSY_UNTERMINATED) + "\n--- messy.sp\n" + formatted(MESSY) +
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
         "--- messy.sp\n" + formatted(MESSY),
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
        {"\"-\" names a file", {"format", "-"}, formatted(MESSY), "", 0},
        {"--stdio before format", {"--stdio", "format", "messy.sp"}, formatted(MESSY), "", 0},
        {"--stdio after the files", {"format", "messy.sp", "--stdio"}, formatted(MESSY), "", 0},
        {"after -- every argument is a file",
         {"format", "neat.sp", "--", "--check"},
         "",
         "error: --check: " + os_error(ENOENT) + "\n",
         1},
    };
    // Stdin holds text found in no file, so a row that read stdin instead of a file would show it
    // in its output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.input = "R9 stdin is never read\n";
        const ProcessResult result = run(c.args, options);
        // A timeout means the fifo was opened; ASSERT ends the test there, as the output of a
        // killed run says nothing more.
        ASSERT_FALSE(result.timed_out) << "a file that must not be opened was opened";
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST_F(FormatCommand, PathThatIsNotUtf8IsShownWithReplacementCharacters) {
    dir_.write("b\xFF\xFE.sp", MESSY);
    const ProcessResult result = run({"format", "--check", "b\xFF\xFE.sp"});
    // Each of the two bytes that are not valid UTF-8 is shown as U+FFFD, encoded EF BF BD, while
    // the file itself is still found by its raw name.
    EXPECT_EQ(result.err, "would reformat b\xEF\xBF\xBD\xEF\xBF\xBD.sp\n");
    EXPECT_EQ(result.status, 1);
}

void set_old_mtime(const fs::path& path) {
    // Both access and modification times are set to one fixed past second, so any rewrite during
    // the test shows as a changed mtime.
    const timeval times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// When stat fails, the failure is recorded and a zero-filled struct is returned.
struct stat stat_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info;
}

// The changed file gets mode 0640 first, so the test shows the rewrite keeps a mode that is not a
// default. neat.sp already holds formatted(MESSY) from SetUp, and it must keep both inode and
// mtime, proving it was neither replaced nor rewritten.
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
    EXPECT_EQ(read_file(changed), formatted(MESSY));
    EXPECT_EQ(stat_of(changed).st_mode & 07777, 0640);
    const struct stat after = stat_of(unchanged);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_file(unchanged), formatted(MESSY));
}

// The run stops at missing.sp, so unterminated.sp keeps its unformatted text while the earlier
// write of messy.sp stays in place.
TEST_F(FormatCommand, WriteStopsAtTheFirstErrorKeepingEarlierWrites) {
    const ProcessResult result = run({"format", "--write", "messy.sp", "missing.sp", "unterminated.sp"});

    EXPECT_EQ(result.err, "wrote messy.sp\nerror: missing.sp: " + os_error(ENOENT) + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir_.path() / "messy.sp"), formatted(MESSY));
    EXPECT_EQ(read_file(dir_.path() / "unterminated.sp"), MESSY_UNTERMINATED);
}

TEST_F(FormatCommand, WriteThroughASymbolicLinkKeepsTheLink) {
    // The relative target resolves inside the temporary directory; the rewrite must land on
    // messy.sp and leave link.sp a link, not a regular file.
    fs::create_symlink("messy.sp", dir_.path() / "link.sp");

    const ProcessResult result = run({"format", "--write", "link.sp"});

    EXPECT_EQ(result.err, "wrote link.sp\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "link.sp"));
    EXPECT_EQ(read_file(dir_.path() / "messy.sp"), formatted(MESSY));
}

// Formatted output, --version and help output all end with status 101 and a printing message when
// stdout fails. Signal 0 shows that a closed pipe did not end the process by SIGPIPE, and
// /dev/full makes the write fail with ENOSPC.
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

// With stderr on the full device, the check report, the missing-file error and the usage error for
// an unknown option cannot be written; each must still end with status 101 and leave stdout empty.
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

// Under a file-size limit far below the output (`ulimit -f 8`: 4 kB in dash, whose unit is
// 512 bytes, 8 kB in bash), the write past it fails with "File too large" like any failed write,
// instead of the process being killed by SIGXFSZ.
TEST_F(FormatCommand, FileSizeLimitFailsTheWriteThatPassesIt) {
    // More than 32,000 bytes of output against a limit of at most 8 kB in either shell, so the
    // failing write happens whatever unit the shell uses.
    const std::string large = test_support::lines_to_reformat(1500);
    ASSERT_NE(formatted(large), large);
    ASSERT_GT(formatted(large).size(), 32'000U);
    struct LimitCase {
        const char* name;
        std::string redirection;
        std::vector<std::string> args;
        std::string err;
        int status;
    };
    // Under --write the failure is an ordinary per-file error with status 1; when the shell
    // redirects stdout to a file it is a printing failure with status 101.
    const std::vector<LimitCase> cases{
        {"--write", "", {"format", "--write", "large.sp"}, "error: large.sp: " + os_error(EFBIG) + "\n", 1},
        {"printing to a file",
         " > out.txt",
         {"format", "large.sp"},
         "failed printing to stdout: " + os_error(EFBIG) + "\n",
         101},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, apart from the fixture's, so out.txt or leftovers from
        // one case cannot affect the next.
        const TempDir dir;
        dir.write("large.sp", large);
        // ulimit runs inside the spawned shell, so the limit applies to that shell and the program
        // it starts, not to the test process.
        const std::vector<std::string> args =
            test_support::shell_arguments("ulimit -f 8 && ", NET_VANE_BINARY, c.redirection, c.args);
        RunOptions options;
        options.working_directory = dir.path();
        options.timeout = std::chrono::seconds(10);

        const ProcessResult result = test_support::run_process("/bin/sh", args, options);

        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        // In both cases large.sp keeps its original text, and no temporary file from the failed
        // write is left beside it.
        EXPECT_EQ(read_file(dir.path() / "large.sp"), large);
        EXPECT_EQ(test_support::temporary_files_left(dir.path(), "large.sp"), std::vector<std::string>{});
    }
}

// `--write` and files that the caller may not write. The tests run as root, for whom every
// file is writable, so the program is run as an unprivileged user (uid and gid 65534) through
// setpriv, on files that user owns in a folder it owns; without setpriv the test is skipped.
class FormatWriteAsUser : public ::testing::Test {
protected:
    static constexpr uid_t USER = 65534;

    void SetUp() override {
        // A runner that is not root cannot switch users, so it runs the copied program directly
        // and give_to_user does nothing.
        if (::geteuid() != 0) {
            direct_ = true;  // already unprivileged: run the program as it is
        } else {
            for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"}) {
                if (::access(candidate, X_OK) == 0) {
                    setpriv_ = candidate;
                    break;
                }
            }
            if (setpriv_.empty()) {
                GTEST_SKIP() << "setpriv not found: cannot run net-vane as an unprivileged user";
            }
        }
        // A copy of the program inside the user's folder, so that no folder on the way to the
        // build tree has to be open to that user.
        work_ = dir_.path() / "work";
        // The copy lives in dir_, outside work_, so a listing of work_ shows only the files the
        // tests put there.
        fs::create_directory(work_);
        binary_ = dir_.path() / "net-vane";
        fs::copy_file(NET_VANE_BINARY, binary_);
        give_to_user(dir_.path());
        give_to_user(work_);
        give_to_user(binary_);
        // Any failure to start the copied program as the user becomes a skip instead of a failure
        // in every test.
        const ProcessResult probe = run_as_user({"--version"});
        if (probe.status != 0) {
            GTEST_SKIP() << "cannot run net-vane as uid " << USER << " (status " << probe.status << "): " << probe.err;
        }
        if (!direct_) {
            // Confirms the switch took effect; if root stayed in place, every refusal test would
            // find a writable file and fail for the wrong reason.
            const ProcessResult id = test_support::run_process(
                setpriv_, {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/id", "-u"});
            ASSERT_EQ(id.out, "65534\n") << "setpriv did not change the user";
        }
    }

    void give_to_user(const fs::path& path) const {
        if (!direct_) {
            // lchown changes a symlink itself, not its target, so handing over a link never hands
            // over the file it names.
            ASSERT_EQ(::lchown(path.c_str(), USER, USER), 0) << path << ": " << os_error(errno);
        }
    }

    // Writes a file in the work folder owned by the user, with the given mode.
    fs::path user_file(const std::string& name, std::string_view content, mode_t mode) const {
        // The file is created as the runner, then handed over, then given its mode, which each
        // test then checks.
        const fs::path file = dir_.write(fs::path("work") / name, content);
        give_to_user(file);
        EXPECT_EQ(::chmod(file.c_str(), mode), 0);
        return file;
    }

    [[nodiscard]] ProcessResult run_as_user(const std::vector<std::string>& args) const {
        RunOptions options;
        options.working_directory = work_;
        options.timeout = std::chrono::seconds(20);
        if (direct_) {
            return test_support::run_process(binary_, args, options);
        }
        // --clear-groups drops the runner's supplementary groups, so no group permission can grant
        // access that the uid lacks.
        std::vector<std::string> full{"--reuid=65534", "--regid=65534", "--clear-groups", binary_.native()};
        full.insert(full.end(), args.begin(), args.end());
        return test_support::run_process(setpriv_, full, options);
    }

    TempDir dir_;
    fs::path work_;
    fs::path binary_;
    std::string setpriv_;
    // True when the tests already run unprivileged; setpriv_ then stays empty and is never used.
    bool direct_ = false;
};

// A refused file is an error but not a stop: the run goes on and writes other.sp, unlike a missing
// file, which ends the run. The protected file must keep its inode, mode and mtime to the
// nanosecond, so it may not be replaced by rename either.
TEST_F(FormatWriteAsUser, ReadOnlyFileIsRefusedAndLeftAsItIsWhileTheOthersGoOn) {
    const fs::path protected_file = user_file("protected.sp", MESSY, 0444);
    const fs::path other = user_file("other.sp", MESSY_UNTERMINATED, 0644);
    const struct stat before = stat_of(protected_file);

    const ProcessResult result = run_as_user({"format", "--write", "protected.sp", "other.sp"});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: protected.sp: " + os_error(EACCES) + "\nwrote other.sp\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(protected_file), MESSY);
    const struct stat after = stat_of(protected_file);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0444);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(read_file(other), formatted(MESSY_UNTERMINATED));
    EXPECT_EQ(stat_of(other).st_mode & 07777, 0644);
    // The rewritten file stays owned by the user who ran the program.
    EXPECT_EQ(stat_of(other).st_uid, direct_ ? ::geteuid() : USER);
}

// The target's 0444 mode decides, even though the link itself belongs to the user.
TEST_F(FormatWriteAsUser, ReadOnlyTargetOfASymbolicLinkIsRefused) {
    const fs::path target = user_file("target.sp", MESSY, 0444);
    fs::create_symlink("target.sp", work_ / "link.sp");
    give_to_user(work_ / "link.sp");

    const ProcessResult result = run_as_user({"format", "--write", "link.sp"});

    EXPECT_EQ(result.err, "error: link.sp: " + os_error(EACCES) + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(fs::is_symlink(work_ / "link.sp"));
    EXPECT_EQ(read_file(target), MESSY);
}

// The user owns work_ and so could rename a new file over roots.sp; the command must refuse anyway
// and keep root's content and owner.
TEST_F(FormatWriteAsUser, FileOfAnotherUserIsRefusedEvenInTheUsersOwnFolder) {
    if (direct_) {
        GTEST_SKIP() << "needs root to make a file of another user";
    }
    // chmod sets the mode whatever the umask, so the refusal rests on ownership alone.
    const fs::path file = dir_.write("work/roots.sp", MESSY);  // root's, 0644
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

    const ProcessResult result = run_as_user({"format", "--write", "roots.sp"});

    EXPECT_EQ(result.err, "error: roots.sp: " + os_error(EACCES) + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(file), MESSY);
    EXPECT_EQ(stat_of(file).st_uid, 0U);
}

TEST_F(FormatWriteAsUser, WritableFileIsWrittenKeepingItsModeAndLinks) {
    const fs::path file = user_file("mine.sp", MESSY, 0640);
    fs::create_symlink("mine.sp", work_ / "link.sp");
    give_to_user(work_ / "link.sp");

    const ProcessResult result = run_as_user({"format", "--write", "link.sp"});

    EXPECT_EQ(result.err, "wrote link.sp\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fs::is_symlink(work_ / "link.sp"));
    EXPECT_EQ(read_file(file), formatted(MESSY));
    EXPECT_EQ(stat_of(file).st_mode & 07777, 0640);
}

TEST_F(FormatWriteAsUser, WritableFileInAReadOnlyFolderIsAnErrorAndNothingChanges) {
    const fs::path file = user_file("mine.sp", MESSY, 0644);
    const fs::path later = user_file("later.sp", MESSY_UNTERMINATED, 0644);
    // Mode 0555 lets the user read and enter work_ but not create entries in it, so no temporary
    // file can be made there.
    ASSERT_EQ(::chmod(work_.c_str(), 0555), 0);

    const ProcessResult result = run_as_user({"format", "--write", "mine.sp", "later.sp"});
    // The folder is made writable again before the EXPECT checks, so TempDir can still remove it.
    ASSERT_EQ(::chmod(work_.c_str(), 0755), 0);

    // As before: the temporary file cannot be made, and the run stops at that file.
    EXPECT_EQ(result.err, "error: mine.sp: " + os_error(EACCES) + "\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(file), MESSY);
    EXPECT_EQ(read_file(later), MESSY_UNTERMINATED);
    // Listing the folder shows that no temporary file was left behind.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
        names.push_back(entry.path().filename().native());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"later.sp", "mine.sp"}));
}

// Root may write any file, as with any in-place writer: a 0444 file is rewritten, its mode kept.
TEST_F(FormatCommand, ReadOnlyFileIsWrittenWhenTheCallerMayWriteIt) {
    const fs::path file = dir_.path() / "messy.sp";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // AT_EACCESS checks with the effective ids, so the test goes by whether this runner really may
    // write the file.
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
        GTEST_SKIP() << "not root: a 0444 file is not writable here (FormatWriteAsUser covers that)";
    }

    const ProcessResult result = run({"format", "--write", "messy.sp"});

    EXPECT_EQ(result.err, "wrote messy.sp\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(file), formatted(MESSY));
    EXPECT_EQ(stat_of(file).st_mode & 07777, 0444);
}

// The new content is a new file renamed over the old name: another hard link to the old file
// keeps the old content (the README says so).
TEST_F(FormatCommand, HardLinkedFileGetsANewInode) {
    const fs::path file = dir_.path() / "messy.sp";
    const fs::path other_link = dir_.path() / "other-name.sp";
    fs::create_hard_link(file, other_link);
    const ino_t before = stat_of(file).st_ino;

    const ProcessResult result = run({"format", "--write", "messy.sp"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(file), formatted(MESSY));
    // A new inode shows replacement by rename; the other link still holding MESSY shows the old
    // file was never written in place.
    EXPECT_NE(stat_of(file).st_ino, before);
    EXPECT_EQ(read_file(other_link), MESSY);
}

}  // namespace
}  // namespace net_vane
