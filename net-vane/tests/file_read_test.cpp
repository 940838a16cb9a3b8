/*
 * Checks read_whole_file. Its size limit takes a file of exactly max_size bytes and refuses one
 * byte more, and an empty file passes even a zero limit. A device that reports no size stops at
 * the limit, and regular_only refuses anything but a regular file. Other failures come back as the
 * system's own error codes.
 */
#include "support/file_read.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

const std::error_code too_large = std::make_error_code(std::errc::file_too_large);
const std::error_code not_regular = std::make_error_code(std::errc::invalid_argument);

TEST(ReadWholeFile, TakesAFileUpToTheLimitAndRefusesOneByteMore) {
    const TempDir dir;
    const std::string content(100'000, 'x');
    const fs::path file = dir.write("a.sp", content);
    struct Case {
        FileReadOptions options;
        std::error_code error;
    };
    // Default FileReadOptions take the 100000-byte file, while a limit of 99999 or 0 refuses it.
    const std::vector<Case> cases{
        {{}, {}},
        {{.max_size = 100'000}, {}},
        {{.max_size = 99'999}, too_large},
        {{.max_size = 0}, too_large},
        {{.max_size = 100'000, .regular_only = true}, {}},
        {{.max_size = 99'999, .regular_only = true}, too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options.max_size) + (c.options.regular_only ? " regular only" : ""));
        // Prefilled so that a success must replace the text, not append to it.
        std::string text = "left over";
        EXPECT_EQ(read_whole_file(file, text, c.options), c.error);
        if (!c.error) {
            EXPECT_EQ(text, content);
        }
    }
}

TEST(ReadWholeFile, AnEmptyFileIsEmptyText) {
    const TempDir dir;
    const fs::path file = dir.write("empty.sp", "");
    for (const bool regular_only : {false, true}) {
        std::string text = "left over";
        EXPECT_EQ(read_whole_file(file, text, {.max_size = 0, .regular_only = regular_only}), std::error_code());
        EXPECT_EQ(text, "");
    }
}

// A device reports no size: the limit is what stops an endless stream, not memory running out.
TEST(ReadWholeFile, AnEndlessDeviceStopsAtTheLimit) {
    std::string text;
    // The stream of zeros never ends, so the read stops once it passes a million bytes.
    EXPECT_EQ(read_whole_file("/dev/zero", text, {.max_size = 1'000'000}), too_large);
    EXPECT_EQ(read_whole_file("/dev/null", text), std::error_code());
    // Whatever the failed read left in text, the empty read replaces it.
    EXPECT_EQ(text, "");
}

TEST(ReadWholeFile, OnlyRegularFilesWhenAskedAndErrorsAsTheSystemGivesThem) {
    const TempDir dir;
    std::string text;
    // With regular_only a device or a directory gives invalid_argument; without it, a directory
    // gives is_a_directory.
    EXPECT_EQ(read_whole_file("/dev/null", text, {.regular_only = true}), not_regular);
    EXPECT_EQ(read_whole_file(dir.path(), text, {.regular_only = true}), not_regular);
    EXPECT_EQ(read_whole_file(dir.path() / "missing.sp", text),
              std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(read_whole_file(dir.path(), text), std::make_error_code(std::errc::is_a_directory));
}

}  // namespace
}  // namespace net_vane
