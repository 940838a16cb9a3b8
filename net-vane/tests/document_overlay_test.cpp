/*
 * Checks read_regular_file, which gives a file's whole text only for a regular file holding valid
 * UTF-8. It also checks OverlayLoader, which serves an open document's text before the disk copy
 * and matches other spellings of a path through its canonical form. Every read runs under a
 * deadline, so a read that blocks, as on a FIFO, fails the run instead of hanging it.
 */
#include "server/document_overlay.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "server/file_uri.hpp"
#include "test_support/lsp_messages.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test_support::TempDir;
using test_support::uri_of;

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Each call must return without blocking; a call that hangs would fail the whole test run.
std::optional<std::string> read_with_deadline(const fs::path& path) {
    // The read runs on its own thread so the caller can stop waiting after five seconds.
    auto result = std::async(std::launch::async, [path] { return read_regular_file(path); });
    if (result.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "reading " << path << " did not return";
        // The future from std::async waits for its thread in its destructor, so a hung read is
        // escaped by ending the process at once rather than by returning.
        std::_Exit(1);
    }
    return result.get();
}

TEST(ReadRegularFile, ReadsRegularFilesWhole) {
    const TempDir dir;
    write_file(dir.path() / "a.sp", "R1 a b 1k\n\xE2\x82\xAC\n");
    write_file(dir.path() / "empty.sp", "");
    EXPECT_EQ(read_with_deadline(dir.path() / "a.sp"), "R1 a b 1k\n\xE2\x82\xAC\n");
    EXPECT_EQ(read_with_deadline(dir.path() / "empty.sp"), "");
    fs::create_symlink(dir.path() / "a.sp", dir.path() / "link.sp");
    EXPECT_EQ(read_with_deadline(dir.path() / "link.sp"), "R1 a b 1k\n\xE2\x82\xAC\n");
}

TEST(ReadRegularFile, GivesNothingForAnythingButARegularUtf8File) {
    const TempDir dir;
    // The lone byte 0xE9 before a newline is not valid UTF-8, so this regular file is refused too.
    write_file(dir.path() / "latin1.sp", "* caf\xE9\n");
    fs::create_directory(dir.path() / "sub");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "fifo", dir.path() / "fifo-link");

    // Directories, FIFOs reached directly or through a link, missing paths, devices and proc
    // entries must all give nothing, and each read must return in time.
    for (const fs::path& path :
         {dir.path() / "latin1.sp", dir.path() / "sub", dir.path() / "fifo", dir.path() / "fifo-link",
          dir.path() / "missing.sp", fs::path("/dev/zero"), fs::path("/dev/null"), fs::path("/dev/stdin"),
          fs::path("/proc/self/fd/0"), fs::path("/proc/self/status")}) {
        EXPECT_EQ(read_with_deadline(path), std::nullopt) << path;
    }
}

TEST(OverlayLoader, PrefersOpenTextsAndFallsBackToDisk) {
    const TempDir dir;
    const fs::path models = dir.path() / "lib" / "models.sp";
    fs::create_directories(models.parent_path());
    write_file(models, "* on disk\n");
    write_file(dir.path() / "other.sp", "* other on disk\n");
    fs::create_symlink(models, dir.path() / "alias.sp");

    DocumentOverlay overlay;
    const auto shared = [](const char* text) { return std::make_shared<const std::string>(text); };
    add_to_overlay(overlay, uri_of(models), shared("* unsaved\n"));
    add_to_overlay(overlay, uri_of(dir.path() / "gone.sp"), shared("* open, not on disk\n"));
    add_to_overlay(overlay, "untitled:Untitled-1", shared("* never a key\n"));
    OverlayLoader loader(std::move(overlay));

    EXPECT_EQ(loader.load(models), "* unsaved\n");
    // Another spelling of the same file reaches the open text through its canonical form.
    EXPECT_EQ(loader.load(dir.path() / "lib" / ".." / "lib" / "models.sp"), "* unsaved\n");
    // A symbolic link to the open file is also served the unsaved text.
    EXPECT_EQ(loader.load(dir.path() / "alias.sp"), "* unsaved\n");
    // An open document with no file on disk is still served.
    EXPECT_EQ(loader.load(dir.path() / "gone.sp"), "* open, not on disk\n");
    EXPECT_EQ(loader.load(dir.path() / "other.sp"), "* other on disk\n");
    EXPECT_EQ(loader.load(dir.path() / "absent.sp"), std::nullopt);

    // The size told before reading is that of the text the load gives; unknown for anything
    // but an open document or a regular file.
    for (const fs::path& path : {models, dir.path() / "alias.sp", dir.path() / "gone.sp", dir.path() / "other.sp"}) {
        // For models.sp this is the size of the unsaved text, not of the disk file.
        EXPECT_EQ(loader.size(path), std::optional<std::uint64_t>(loader.load(path)->size())) << path;
    }
    EXPECT_EQ(loader.size(dir.path() / "absent.sp"), std::nullopt);
    // A directory has no size.
    EXPECT_EQ(loader.size(dir.path() / "lib"), std::nullopt);
}

// No text is kept between loads: a change on disk shows in the next load.
TEST(OverlayLoader, EmptyOverlayReadsTheDiskEveryTime) {
    const TempDir dir;
    write_file(dir.path() / "a.sp", "* first\n");
    OverlayLoader loader{DocumentOverlay{}};
    EXPECT_EQ(loader.load(dir.path() / "a.sp"), "* first\n");
    write_file(dir.path() / "a.sp", "* second\n");
    EXPECT_EQ(loader.load(dir.path() / "a.sp"), "* second\n");
}

TEST(DocumentOverlay, KeysCompareByComponents) {
    DocumentOverlay overlay;
    overlay.emplace("/proj//lib/m.sp", std::make_shared<const std::string>("x"));
    // Keys compare as paths element by element, so the doubled slash matches, while letter case
    // still matters.
    EXPECT_EQ(overlay.count("/proj/lib/m.sp"), 1U);
    EXPECT_EQ(overlay.count("/proj/lib/M.sp"), 0U);
}

}  // namespace
}  // namespace net_vane
