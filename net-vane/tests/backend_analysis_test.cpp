#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "test_support/backend_fixture.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::BackendFixture;
namespace fs = std::filesystem;

json last_publication(const BackendFixture& fixture) {
    return test_support::publications(fixture.outbox->messages()).back();
}

TEST(AnalysisOptions, BaseDirectoryAndSettingsCopies) {
    Settings settings;
    settings.library_paths = {"/models", "rel"};
    settings.max_depth = 3;
    settings.analysis_mode = spice::AnalysisMode::Full;
    settings.extracted_byte_threshold = 99;
    const auto options = make_analysis_options("file:///proj/top.sp", spice::Dialect::Ngspice, settings);
    EXPECT_EQ(options.base_dir, "/proj");
    EXPECT_EQ(options.library_paths, settings.library_paths);
    EXPECT_EQ(options.max_depth, 3U);
    EXPECT_EQ(options.analysis_mode, spice::AnalysisMode::Full);
    EXPECT_EQ(options.extracted_byte_threshold, 99U);
    EXPECT_EQ(options.dialect, spice::Dialect::Ngspice);
    EXPECT_EQ(make_analysis_options("untitled:Untitled-1", spice::Dialect::Hspice, {}).base_dir, ".");
    EXPECT_EQ(make_analysis_options("file:///", spice::Dialect::Hspice, {}).base_dir, ".");
}

TEST(Analysis, OpenTextOfAnIncludedFileWinsOverTheDisk) {
    const test_support::TempDir dir;
    fs::create_directory(dir.path() / "lib");
    dir.write("lib/models.sp", ".include gone.sp\n");
    BackendFixture fixture;
    const std::string top = test_support::uri_of(dir.path() / "top.sp");
    fixture.open(top, "* top\n.include lib/models.sp\n", 1);
    EXPECT_EQ(test_support::codes(last_publication(fixture)), std::vector<std::string>{"spice/include-not-found"});

    // The editor's unsaved text of the included file drops the broken include.
    fixture.open(test_support::uri_of(dir.path() / "lib" / "models.sp"), ".model nch nmos\n", 1);
    fixture.backend.did_change_watched_files({});
    const auto published = test_support::publications(fixture.outbox->messages());
    bool top_clean = false;
    for (auto it = published.rbegin(); it != published.rend(); ++it) {
        if ((*it)["uri"] == top) {
            top_clean = (*it)["diagnostics"].empty();
            break;
        }
    }
    EXPECT_TRUE(top_clean);
}

TEST(Analysis, ProblemsOfNestedIncludesAreShownOnTheRootDirective) {
    const test_support::TempDir dir;
    // a.sp's own broken include lies far beyond the end of the root text.
    dir.write("a.sp", std::string(400, '*') + "\n.include deeper/missing.sp\n.lib lib.sp nosection\n");
    dir.write("lib.sp", ".lib other\n.endl\n");
    BackendFixture fixture;
    const std::string root = "* r\xF0\x9F\x98\x80\n.include a.sp\n";
    fixture.open(test_support::uri_of(dir.path() / "top.sp"), root, 1);
    const json published = last_publication(fixture);
    EXPECT_EQ(test_support::codes(published),
              (std::vector<std::string>{"spice/include-not-found", "spice/lib-section-not-found"}));
    for (const auto& diagnostic : published["diagnostics"]) {
        EXPECT_EQ(diagnostic["range"], json::parse(R"({"start": {"line": 1, "character": 9},
                                                       "end": {"line": 1, "character": 13}})"))
            << diagnostic.dump();
    }
}

TEST(Analysis, OnlyRegularFilesAreReadThroughIncludes) {
    const test_support::TempDir dir;
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.sp").c_str(), 0600), 0);
    dir.write("latin1.sp", "* caf\xE9\n");
    BackendFixture fixture;
    const std::string text =
        ".include /dev/stdin\n.include /proc/self/fd/0\n.include /dev/zero\n.include pipe.sp\n.include folder\n"
        ".include latin1.sp\n";
    // Each of these would block, read without end or read the protocol input if opened blindly.
    fixture.open(test_support::uri_of(dir.path() / "top.sp"), text, 1);
    const json published = last_publication(fixture);
    ASSERT_EQ(published["diagnostics"].size(), 6U) << published.dump();
    for (const auto& diagnostic : published["diagnostics"]) {
        EXPECT_EQ(diagnostic["code"], "spice/include-not-found");
        EXPECT_TRUE(diagnostic["message"].get<std::string>().starts_with("include file not readable: '"))
            << diagnostic.dump();
    }
}

TEST(Analysis, WatchedFileEventSeesTheChangedDisk) {
    const test_support::TempDir dir;
    dir.write("inc.sp", ".include nowhere.sp\n");
    BackendFixture fixture;
    fixture.open(test_support::uri_of(dir.path() / "top.sp"), ".include inc.sp\n", 5);
    EXPECT_EQ(test_support::codes(last_publication(fixture)), std::vector<std::string>{"spice/include-not-found"});
    dir.write("inc.sp", "* fixed\n");
    fixture.backend.did_change_watched_files(
        {{{test_support::uri_of(dir.path() / "inc.sp"), lsp::FileChangeType::Changed}}});
    const json published = last_publication(fixture);
    EXPECT_TRUE(published["diagnostics"].empty());
    EXPECT_EQ(published["version"], 5);
    EXPECT_EQ(fixture.document(test_support::uri_of(dir.path() / "top.sp"))->analysis->includes.documents.size(), 1U);
}

TEST(Analysis, ExtractedModeIsLoggedBeforeTheImmediatePublicationOnly) {
    BackendFixture fixture;
    fixture.backend.did_change_configuration({json::parse(R"({"netVane": {"extractedByteThreshold": 10}})")});
    const std::string text = "R1 a b 1k\nR1 a b 1k\n";  // 20 bytes
    fixture.open("untitled:big", text, 1);
    auto messages = fixture.outbox->messages();
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(test_support::log_texts(messages),
              std::vector<std::string>{"extracted analysis mode for untitled:big (20 bytes, "
                                       "threshold 10) \xE2\x80\x94 instance indexing "
                                       "disabled"});
    EXPECT_TRUE(test_support::is_publication(messages[1]));
    // Extracted analysis skips the duplicate check.
    EXPECT_TRUE(messages[1]["params"]["diagnostics"].empty());

    fixture.backend.did_change({{"untitled:big", 2}, {}});
    ASSERT_TRUE(fixture.wait_idle());
    messages = fixture.outbox->messages();
    ASSERT_EQ(messages.size(), 3U);
    EXPECT_TRUE(test_support::is_publication(messages[2])) << "a debounced analysis logs nothing";
}

// A stored analysis replaces the one before it, and its run freed several times its text: the
// memory goes back to the system after each one.
TEST(Analysis, EachStoredAnalysisGivesATrim) {
    std::atomic<int> trims{0};
    const auto count_trim = [&trims] { ++trims; };
    BackendFixture fixture({.debounce = 0ms, .trim = count_trim, .trim_delay = 0ms});
    const auto deadline = [] { return std::chrono::steady_clock::now() + 10s; };
    fixture.open("untitled:a", "R1 a b 1k\n", 1);
    ASSERT_TRUE(fixture.backend.trimmer().wait_for_trims(1, deadline()));
    fixture.backend.did_change({{"untitled:a", 2}, {}});
    ASSERT_TRUE(fixture.outbox->wait_for_count(2));
    ASSERT_TRUE(fixture.backend.trimmer().wait_for_trims(2, deadline()));
    EXPECT_EQ(trims, 2);
}

TEST(Analysis, NavigationRefreshesTheStoredAnalysisWithoutPublishing) {
    const test_support::TempDir dir;
    dir.write("inc.sp", "* one\n");
    BackendFixture fixture;
    const std::string uri = test_support::uri_of(dir.path() / "top.sp");
    fixture.open(uri, ".include inc.sp\n", 1);
    dir.write("inc.sp", "* two\n");
    EXPECT_TRUE(fixture.backend.document_symbol({{uri}}).has_value());
    EXPECT_FALSE(fixture.backend.document_symbol({{"untitled:not-open"}}).has_value());
    EXPECT_EQ(fixture.outbox->size(), 1U);
    const auto document = fixture.document(uri);
    ASSERT_EQ(document->analysis->includes.documents.size(), 1U);
    EXPECT_EQ(document->analysis->includes.documents[0].text(), "* two\n");
}

// On a file system whose clock ticks coarsely, a same-size rewrite within the tick of a read
// keeps the file's stamp. Here every file's times read FILE_TIME and the real-time clock reads
// what each case sets. The root is analysed when opened (its stored analysis keeps holding
// lib.sp's first text), lib.sp is rewritten behind the same stamp, and the rewrite is looked
// for by the next debounced analysis or by a definition request. Read less than two seconds
// after the file's times, the stamp is racy and the file is read again, so the rewrite is
// seen; read later, the stamp is trusted and the file is served from the include cache
// without being read again, so this rewrite (which no real clock could hide so long) is not.
TEST(Analysis, ARewriteThatKeepsTheStampIsSeenOnlyWhileTheStampIsRacy) {
    constexpr std::int64_t FILE_TIME = 1'000'000'000'000'000'000;
    struct Case {
        const char* what;
        std::chrono::nanoseconds read_after;
        bool by_navigation;
        bool seen;
    };
    const Case cases[] = {
        {"racy read, next run", 1999ms, false, true},
        {"racy read, navigation", 0ms, true, true},
        {"settled read, next run", 2000ms, false, false},
        {"settled read, navigation", 1h, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::TempDir dir;
        dir.write("lib.sp", ".model m1 nmos\n");
        std::atomic<std::int64_t> now{FILE_TIME + c.read_after.count()};
        FileStamper coarse{[&](const fs::path& path) {
                               std::optional<spice::FileStamp> stamp = examine_file(path);
                               if (stamp) stamp->modified_ns = stamp->changed_ns = FILE_TIME;
                               return stamp;
                           },
                           [&] { return now.load(); }};
        BackendFixture fixture({.debounce = 0ms, .stamper = std::move(coarse)});
        const std::string uri = test_support::uri_of(dir.path() / "top.sp");
        fixture.open(uri, ".include lib.sp\nM1 d g s b m2\n", 1);
        ASSERT_EQ(test_support::codes(last_publication(fixture)), std::vector<std::string>{"spice/unknown-model"});

        dir.write("lib.sp", ".model m2 nmos\n");
        if (c.by_navigation) {
            // Undefined, a model's definition falls back to its first reference, in the root.
            const std::optional<lsp::Location> found = fixture.backend.definition({{{uri}, {1, 12}}});
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->uri == test_support::uri_of(dir.path() / "lib.sp"), c.seen) << found->uri;
        } else {
            fixture.backend.did_change({{uri, 2}, {}});
            ASSERT_TRUE(fixture.wait_idle());
            const json published = last_publication(fixture);
            EXPECT_EQ(published["version"], 2);
            EXPECT_EQ(published["diagnostics"].empty(), c.seen) << published.dump();
        }
    }
}

// A debounced analysis that is still running when the settings change was made under the old
// settings: the re-analysis that the change starts publishes last, and it alone is stored.
TEST(Analysis, ASettingsChangeDuringADebouncedAnalysisLeavesTheNewResultLast) {
    BackendFixture fixture;
    fixture.backend.did_change_configuration({json::parse(R"({"netVane": {"analysisMode": "full"}})")});
    std::string text;
    for (int i = 0; i < 300000; ++i) text += "R1 a b 1k\n";  // one duplicate warning per line in full mode
    fixture.open("untitled:big", text, 1);
    fixture.backend.did_change({{"untitled:big", 2}, {}});
    // Once the task has begun, it takes the document and the settings in force at once, and
    // its full analysis of 3 MB lasts far longer than the settings change below takes to come.
    ASSERT_TRUE(fixture.backend.scheduler().wait_until_working("untitled:big", std::chrono::steady_clock::now() + 30s));
    fixture.backend.did_change_configuration({json::parse(R"({"netVane": {"analysisMode": "extracted"}})")});
    ASSERT_TRUE(fixture.wait_idle());

    const auto published = test_support::publications(fixture.outbox->messages());
    ASSERT_GE(published.size(), 2U);
    EXPECT_TRUE(published.back()["diagnostics"].empty()) << "an extracted analysis has no duplicate check";
    EXPECT_EQ(published.back()["version"], 2);
    EXPECT_TRUE(fixture.document("untitled:big")->analysis->symbols.outline.empty());
}

}  // namespace
}  // namespace net_vane
