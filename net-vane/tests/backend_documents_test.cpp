#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "test_support/backend_fixture.hpp"
#include "test_support/worker_pool.hpp"

namespace net_vane {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::BackendFixture;

lsp::TextDocumentContentChangeEvent edit(std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2,
                                         std::string text) {
    return {lsp::Range{{l1, c1}, {l2, c2}}, std::nullopt, std::move(text)};
}
lsp::TextDocumentContentChangeEvent whole(std::string text) { return {std::nullopt, std::nullopt, std::move(text)}; }

const std::string GRINNING = "\xF0\x9F\x98\x80";

struct ChangeCase {
    const char* name;
    std::string text;
    std::vector<lsp::TextDocumentContentChangeEvent> changes;
    std::string expected;
};

class ApplyChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ApplyChange, AppliesEditsInOrder) {
    std::string text = GetParam().text;
    for (const auto& change : GetParam().changes) apply_change(text, change);
    EXPECT_EQ(text, GetParam().expected);
    // The store's road, which applies runs of edits in one pass, gives the same text.
    EXPECT_EQ(apply_changes(make_document_text(GetParam().text), GetParam().changes)->string(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplyChange,
    ::testing::Values(
        ChangeCase{"insert", "R1 a b\n", {edit(0, 2, 0, 2, "0")}, "R10 a b\n"},
        ChangeCase{"replace_across_lines", "a\nbc\nd", {edit(0, 1, 2, 0, "-")}, "a-d"},
        ChangeCase{"past_last_line_appends", "a\n", {edit(5, 0, 9, 3, "tail")}, "a\ntail"},
        ChangeCase{"column_past_line_end", "ab\ncd", {edit(0, 99, 0, 99, "!")}, "ab!\ncd"},
        ChangeCase{"start_after_end_skipped_others_applied",
                   "abc",
                   {edit(0, 0, 0, 1, "X"), edit(0, 2, 0, 1, "never"), edit(0, 1, 0, 1, "Y")},
                   "XYbc"},
        ChangeCase{"whole_text", "old\ntext", {whole("new")}, "new"},
        ChangeCase{
            "range_then_whole_then_range", "abc", {edit(0, 0, 0, 3, "x"), whole("12"), edit(0, 1, 0, 2, "")}, "1"},
        // Columns count UTF-16 units: the emoji is two.
        ChangeCase{"after_emoji", GRINNING + "b\n", {edit(0, 2, 0, 3, "c")}, GRINNING + "c\n"},
        ChangeCase{"replace_emoji", "x" + GRINNING + "y", {edit(0, 1, 0, 3, "_")}, "x_y"},
        // A column between the two units of the emoji never matches: it runs to the line end.
        ChangeCase{"between_surrogates", GRINNING + "b\nz", {edit(0, 1, 0, 1, "!")}, GRINNING + "b!\nz"},
        ChangeCase{"crlf_column", "a\r\nb", {edit(0, 1, 0, 2, "")}, "a\nb"},
        ChangeCase{"empty_text", "", {edit(3, 3, 4, 4, "x")}, "x"},
        // Descending edits, as a "replace all" sends them; two touch at column 2.
        ChangeCase{"replace_all_descending",
                   "aaaa\naa",
                   {edit(1, 0, 1, 2, "b"), edit(0, 2, 0, 4, "b"), edit(0, 0, 0, 2, "b")},
                   "bb\nb"},
        // Inserts at one place: each later one goes before the earlier.
        ChangeCase{"inserts_at_one_place", "ab", {edit(0, 1, 0, 1, "1"), edit(0, 1, 0, 1, "2")}, "a21b"},
        // The first edit lengthens line 0, so a column past its old end now lands inside it.
        ChangeCase{"clamped_column_after_an_edit_at_the_line_end",
                   "ab\ncd",
                   {edit(0, 2, 0, 2, "XYZ"), edit(0, 1, 0, 4, "-")},
                   "a-Z\ncd"},
        // The first edit joins two lines, so line 1 is no longer where it was.
        ChangeCase{"joined_lines", "a\nb\nc", {edit(0, 1, 1, 0, ""), edit(1, 0, 1, 1, "C")}, "ab\nC"},
        ChangeCase{"appended_then_past_end", "ab", {edit(0, 2, 0, 2, "cd"), edit(0, 1, 0, 9, "!")}, "a!"},
        ChangeCase{
            "whole_text_after_edits", "abc", {edit(0, 0, 0, 1, "z"), whole("w\nv"), edit(1, 0, 1, 1, "V")}, "w\nV"}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(DidOpen, PublishesAtOnceWithItsVersionAndStoresTheAnalysis) {
    BackendFixture fixture;
    fixture.open("untitled:a", ".subckt amp in out\nR1 in out 1k\n.ends\nX1 a b amp\nX2 a b nothere\n", 42);
    const auto messages = fixture.outbox->messages();
    ASSERT_EQ(messages.size(), 1U) << "published before did_open returned";
    const json& published = messages[0]["params"];
    EXPECT_EQ(published["uri"], "untitled:a");
    EXPECT_EQ(published["version"], 42);
    EXPECT_EQ(test_support::codes(published), std::vector<std::string>{"spice/unknown-model"});
    const auto document = fixture.document("untitled:a");
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->version, 42);
    EXPECT_FALSE(document->analysis->symbols.occurrences.empty());
}

TEST(DidOpen, ReopeningReplacesTextAndVersion) {
    BackendFixture fixture;
    fixture.open("untitled:a", "R1 a b 1k\nR1 c d 1k\n", 9);
    fixture.open("untitled:a", "R1 a b 1k\n", 2);
    const auto published = test_support::publications(fixture.outbox->messages());
    ASSERT_EQ(published.size(), 2U);
    EXPECT_EQ(test_support::codes(published[0]),
              (std::vector<std::string>{"spice/duplicate-name", "spice/duplicate-name"}));
    EXPECT_TRUE(published[1]["diagnostics"].empty());
    EXPECT_EQ(published[1]["version"], 2);
    EXPECT_EQ(fixture.document("untitled:a")->text->string(), "R1 a b 1k\n");
}

TEST(DidClose, PublishesAnEmptyListWithoutVersionOpenOrNot) {
    BackendFixture fixture;
    fixture.open("untitled:a", "R1 a b 1k\nR1 c d 1k\n", 1);
    fixture.backend.did_close({{"untitled:a"}});
    fixture.backend.did_close({{"untitled:never"}});
    const auto published = test_support::publications(fixture.outbox->messages());
    ASSERT_EQ(published.size(), 3U);
    EXPECT_EQ(published[1], json::parse(R"({"uri": "untitled:a", "diagnostics": []})"));
    EXPECT_EQ(published[2], json::parse(R"({"uri": "untitled:never", "diagnostics": []})"));
    EXPECT_FALSE(fixture.document("untitled:a").has_value());
}

// Closing many documents at once frees much: it goes back to the system in one trim, after the
// last close.
TEST(DidClose, ABurstOfClosesGivesOneTrim) {
    std::atomic<int> trims{0};
    const auto count_trim = [&trims] { ++trims; };
    BackendFixture fixture({.debounce = 0ms, .trim = count_trim, .trim_delay = 0ms});
    const auto deadline = [] { return std::chrono::steady_clock::now() + 10s; };
    for (int i = 0; i < 10; ++i) fixture.open("untitled:" + std::to_string(i), "R1 a b 1k\n");
    // The opens' own trims, however many the timing made of them.
    ASSERT_TRUE(fixture.backend.trimmer().wait_until_idle(deadline()));
    const int before = trims;
    {
        // No trim can start before the last close.
        const test_support::HeldWorkers held(fixture.pool, 2);
        for (int i = 0; i < 10; ++i) fixture.backend.did_close({{"untitled:" + std::to_string(i)}});
    }
    ASSERT_TRUE(fixture.backend.trimmer().wait_for_trims(static_cast<std::size_t>(before) + 1, deadline()));
    ASSERT_TRUE(fixture.backend.trimmer().wait_until_idle(deadline()));
    EXPECT_EQ(trims, before + 1);
}

// A debounced analysis stored just before a close must not be published after the close's
// empty list: the editor would keep the closed document's problems. Ten thousand problems make
// the publication slow to build, which opens a wide gap between the store step and the send;
// the close comes as soon as the store is seen, inside that gap.
TEST(DidClose, AnAnalysisStoredJustBeforeTheCloseIsNeverPublishedAfterIt) {
    std::string many_problems;
    for (int line = 0; line < 20000; ++line) many_problems += "R1 a b 1k\n";
    for (int trial = 0; trial < 3; ++trial) {
        BackendFixture fixture;
        fixture.open("untitled:a", "R1 a b 1k\n", 1);
        const auto opened = fixture.document("untitled:a")->analysis;
        fixture.backend.did_change({{"untitled:a", 2}, {whole(many_problems)}});
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (fixture.document("untitled:a")->analysis == opened) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the change's analysis was never stored";
            std::this_thread::yield();
        }
        fixture.backend.did_close({{"untitled:a"}});
        ASSERT_TRUE(fixture.wait_idle());
        const auto published = test_support::publications(fixture.outbox->messages());
        ASSERT_EQ(published.size(), 3U) << "trial " << trial;
        EXPECT_EQ(published[1]["version"], 2) << "trial " << trial;
        EXPECT_EQ(published[2], json::parse(R"({"uri": "untitled:a", "diagnostics": []})")) << "trial " << trial;
    }
}

// The one test of the server object that sleeps, on purpose: it checks the real delay,
// measured from the last change of a burst and not from the first. The others wait for the
// scheduler instead.
TEST(DidChange, TwoQuickChangesGiveOnePublicationWithTheLastVersion) {
    BackendFixture fixture({.debounce = DEBOUNCE_DELAY});
    fixture.open("untitled:a", "R1 a b 1k\n", 1);
    fixture.backend.did_change({{"untitled:a", 2}, {edit(1, 0, 1, 0, "R1 c d 1k\n")}});
    // A third of the delay: were it measured from the first change, the publication would
    // come a third too early.
    std::this_thread::sleep_for(50ms);
    // Taken before the change, which starts the delay, so it never flatters the delay.
    const auto second_at = std::chrono::steady_clock::now();
    fixture.backend.did_change({{"untitled:a", 3}, {edit(2, 0, 2, 0, "R2 c d 1k\n")}});
    ASSERT_TRUE(fixture.outbox->wait_for_count(2));
    const auto published_at = std::chrono::steady_clock::now();
    EXPECT_GE(published_at - second_at, DEBOUNCE_DELAY);
    ASSERT_TRUE(fixture.wait_idle());
    const auto published = test_support::publications(fixture.outbox->messages());
    ASSERT_EQ(published.size(), 2U) << "the first change's task was aborted while it slept";
    EXPECT_EQ(published[1]["version"], 3);
    EXPECT_EQ(test_support::codes(published[1]),
              (std::vector<std::string>{"spice/duplicate-name", "spice/duplicate-name"}));
    EXPECT_EQ(fixture.document("untitled:a")->text->string(), "R1 a b 1k\nR1 c d 1k\nR2 c d 1k\n");
}

TEST(DidChange, EmptyChangeListStillUpdatesTheVersionAndReanalyses) {
    BackendFixture fixture;
    fixture.open("untitled:a", "R1 a b 1k\n", 1);
    fixture.backend.did_change({{"untitled:a", -5}, {}});
    EXPECT_EQ(fixture.document("untitled:a")->version, -5);
    ASSERT_TRUE(fixture.outbox->wait_for_count(2));
    EXPECT_EQ(test_support::publications(fixture.outbox->messages())[1]["version"], -5);
}

TEST(DidChange, StoresTheNewAnalysisAfterTheDelay) {
    BackendFixture fixture;
    fixture.open("untitled:a", "R1 a b 1k\n", 1);
    fixture.backend.did_change({{"untitled:a", 2}, {whole(".model nch nmos\nM1 d g s b nch\n")}});
    ASSERT_TRUE(fixture.outbox->wait_for_count(2));
    const auto document = fixture.document("untitled:a");
    ASSERT_TRUE(document.has_value());
    bool has_model = false;
    for (const auto& occurrence : document->analysis->symbols.occurrences) has_model |= occurrence.name == "nch";
    EXPECT_TRUE(has_model);
}

TEST(DidChange, CloseDuringTheDelayPublishesOnlyTheEmptyList) {
    BackendFixture fixture({.debounce = DEBOUNCE_DELAY});
    fixture.open("untitled:a", "R1 a b 1k\n", 1);
    fixture.backend.did_change({{"untitled:a", 2}, {whole("R1 a b 1k\nR1 a b 1k\n")}});
    fixture.backend.did_close({{"untitled:a"}});
    ASSERT_TRUE(fixture.wait_idle());
    const auto published = test_support::publications(fixture.outbox->messages());
    ASSERT_EQ(published.size(), 2U);
    EXPECT_FALSE(published[1].contains("version"));
    EXPECT_TRUE(published[1]["diagnostics"].empty());
}

TEST(DidChange, ChangesOfUnopenedDocumentsLeaveNoEntryOnceTheirTasksEnd) {
    BackendFixture fixture;
    const std::string text(1000, '*');
    for (int i = 0; i < 3000; ++i) {
        fixture.backend.did_change({{"untitled:ghost" + std::to_string(i), 4}, {whole(text)}});
    }
    ASSERT_TRUE(fixture.wait_idle());
    EXPECT_EQ(fixture.backend.scheduler().pending_count(), 0U);
    EXPECT_EQ(fixture.outbox->size(), 0U);
    EXPECT_FALSE(fixture.document("untitled:ghost0").has_value());
}

TEST(DidChange, APendingTaskKeepsItsEntryUntilItEndsOrIsCancelled) {
    BackendFixture fixture({.debounce = std::chrono::hours(1)});
    fixture.backend.did_change({{"untitled:ghost", 4}, {whole("R1 a b\n")}});
    fixture.backend.did_change({{"untitled:other", 4}, {}});
    EXPECT_TRUE(fixture.backend.scheduler().has_pending("untitled:ghost"));
    fixture.backend.did_close({{"untitled:ghost"}});
    EXPECT_FALSE(fixture.backend.scheduler().has_pending("untitled:ghost"));
    EXPECT_TRUE(fixture.backend.scheduler().has_pending("untitled:other"));
    fixture.backend.shutdown();
    EXPECT_EQ(fixture.backend.scheduler().pending_count(), 0U);
    EXPECT_TRUE(fixture.wait_idle(1s)) << "aborted tasks end without waking";
}

// A trim holds the allocator for its whole run, so it waits until no analysis is pending.
TEST(DidChange, NoTrimRunsWhileAnAnalysisIsPending) {
    std::atomic<int> trims{0};
    const auto count_trim = [&trims] { ++trims; };
    BackendFixture fixture({.debounce = std::chrono::hours(1), .trim = count_trim, .trim_delay = 1ms});
    const auto deadline = [] { return std::chrono::steady_clock::now() + 10s; };
    fixture.backend.did_change({{"untitled:ghost", 4}, {}});
    fixture.backend.did_close({{"untitled:a"}});
    ASSERT_TRUE(fixture.backend.trimmer().wait_for_postponements(2, deadline()));
    EXPECT_EQ(trims, 0);
    fixture.backend.did_close({{"untitled:ghost"}});  // cancels its analysis
    ASSERT_TRUE(fixture.backend.trimmer().wait_for_trims(1, deadline()));
    EXPECT_EQ(trims, 1);
}

TEST(DidChange, NothingIsPublishedAfterExit) {
    BackendFixture fixture({.debounce = DEBOUNCE_DELAY});
    fixture.open("untitled:a", "R1 a b 1k\n", 1);
    ASSERT_EQ(fixture.outbox->size(), 1U);
    fixture.backend.did_change({{"untitled:a", 2}, {}});
    fixture.connection->set_state(lsp::ConnectionState::Exited);
    ASSERT_TRUE(fixture.wait_idle());
    EXPECT_EQ(fixture.outbox->size(), 1U);
}

TEST(WatchedFiles, WithoutOpenDocumentsSendsNothing) {
    BackendFixture fixture;
    fixture.backend.did_change_watched_files({});
    EXPECT_EQ(fixture.outbox->size(), 0U);
}

}  // namespace
}  // namespace net_vane
