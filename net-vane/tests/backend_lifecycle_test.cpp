/*
 * Tests the server object's lifecycle: `initialize` choosing the dialect and settings from
 * `initializationOptions` and answering a fixed capability set, `initialized` logging readiness,
 * `shutdown` aborting scheduled analyses, and configuration changes. Each test builds a
 * `BackendFixture` and reads what the server sent from its outbox, in send order. Some tests also
 * ask the scheduler or trimmer directly, because that work may never reach the outbox. Pending
 * trims must be dropped by `shutdown` or by destroying the server, or a delayed timer keeps the
 * executor's pool from joining.
 */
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

// One row of the `initialize` table: the raw params, and the dialect and settings they should
// leave behind.
struct InitializeCase {
    const char* name;
    const char* params;  // the whole InitializeParams
    spice::Dialect dialect;
    std::vector<std::string> library_paths;  // ignored when the settings must stay untouched
    // False for the rows whose `initializationOptions` is missing, null or a string. Every object
    // sets it true, even one with no usable key, because an object replaces the whole settings
    // value.
    bool settings_touched;
};

class Initialize : public ::testing::TestWithParam<InitializeCase> {};

// `initialize` always resets the dialect, to Hspice unless the options object names a recognised
// one. So the preset Ltspice never survives, even with no options at all.
TEST_P(Initialize, SetsTheDialectAlwaysAndTheSettingsFromAnOptionsObject) {
    BackendFixture fixture;
    // Something that only a settings update can clear.
    Settings before;
    // The preset path differs from the defaults, so the test can tell settings kept from settings
    // replaced.
    before.library_paths = {"previous"};
    fixture.backend.set_settings(before);
    fixture.backend.set_dialect(spice::Dialect::Ltspice);

    lsp::InitializeParams params;
    const json raw = json::parse(GetParam().params);
    // Only a present member is copied, so "no_options" leaves `initialization_options` at its
    // default, unlike "null_options".
    if (raw.contains("initializationOptions")) params.initialization_options = raw["initializationOptions"];
    (void)fixture.backend.initialize(params);

    EXPECT_EQ(fixture.backend.current_dialect(), GetParam().dialect);
    const Settings settings = fixture.backend.current_settings();
    if (GetParam().settings_touched) {
        Settings expected;
        // The expected value is default `Settings` plus the row's paths: the options replace the
        // stored settings wholesale rather than merging into them.
        expected.library_paths.assign(GetParam().library_paths.begin(), GetParam().library_paths.end());
        EXPECT_EQ(settings, expected);
    } else {
        EXPECT_EQ(settings, before);
    }
    EXPECT_EQ(fixture.outbox->size(), 0U) << "initialize logs and publishes nothing";
}

// The rows show the dialect name is trimmed and matched in any case, and that a number or unknown
// name gives Hspice. A "netVane" wrapper is not unwrapped here, unlike in configuration changes,
// so it only resets the settings.
INSTANTIATE_TEST_SUITE_P(
    Table, Initialize,
    ::testing::Values(
        InitializeCase{"no_options", "{}", spice::Dialect::Hspice, {}, false},
        InitializeCase{"null_options", R"({"initializationOptions": null})", spice::Dialect::Hspice, {}, false},
        InitializeCase{"string_options", R"({"initializationOptions": "ngspice"})", spice::Dialect::Hspice, {}, false},
        InitializeCase{"dialect_and_paths",
                       R"({"initializationOptions": {"dialect": "ngspice", "libraryPaths": ["lib"]}})",
                       spice::Dialect::Ngspice,
                       {"lib"},
                       true},
        InitializeCase{"dialect_trimmed_any_case",
                       R"({"initializationOptions": {"dialect": " LTSpice "}})",
                       spice::Dialect::Ltspice,
                       {},
                       true},
        InitializeCase{
            "dialect_number", R"({"initializationOptions": {"dialect": 2}})", spice::Dialect::Hspice, {}, true},
        InitializeCase{"dialect_unknown",
                       R"({"initializationOptions": {"dialect": "spectre"}})",
                       spice::Dialect::Hspice,
                       {},
                       true},
        InitializeCase{"wrapper_not_read",
                       R"({"initializationOptions": {"netVane": {"dialect": "ltspice"}}})",
                       spice::Dialect::Hspice,
                       {},
                       true}),
    [](const ::testing::TestParamInfo<InitializeCase>& info) { return std::string(info.param.name); });

// Compared whole, so adding or dropping any capability fails this test; "change": 2 announces
// incremental text sync in the protocol's numbering.
TEST(Initialize, AnswersExactlyTheAnnouncedCapabilities) {
    BackendFixture fixture;
    const json result = fixture.backend.initialize({});
    const json expected = json::parse(R"({
        "capabilities": {
            "textDocumentSync": {"openClose": true, "change": 2},
            "hoverProvider": true,
            "definitionProvider": true,
            "referencesProvider": true,
            "documentSymbolProvider": true,
            "documentFormattingProvider": true,
            "documentRangeFormattingProvider": true
        },
        "serverInfo": {"name": "net-vane", "version": "0.1.0"}
    })");
    EXPECT_EQ(result, expected);
}

TEST(Initialized, LogsReadyWithTheDialectSettingValue) {
    BackendFixture fixture;
    lsp::InitializeParams params;
    params.initialization_options = json::parse(R"({"dialect": "LTspice"})");
    (void)fixture.backend.initialize(params);
    fixture.backend.initialized({});
    const auto messages = fixture.outbox->messages();
    ASSERT_EQ(messages.size(), 1U);
    // Type 3 is the protocol's info level, and the dialect is printed in lower case though it was
    // given as "LTspice".
    EXPECT_EQ(messages[0]["params"], json::parse(R"x({"type": 3, "message": "net-vane ready (dialect=ltspice)"})x"));
}

TEST(Shutdown, AbortsEveryPendingTaskAndKeepsTheDocuments) {
    BackendFixture fixture({.debounce = DEBOUNCE_DELAY});
    fixture.open("untitled:a", "R1 a b 1k\n", 1);
    fixture.open("untitled:b", "R2 a b 1k\n", 1);
    // Both opens publish at once, so the count is 2 before any change is scheduled.
    ASSERT_TRUE(fixture.outbox->wait_for_count(2));
    fixture.backend.did_change({{"untitled:a", 2}, {}});
    fixture.backend.did_change({{"untitled:b", 2}, {}});
    // A change to a document never opened still schedules a task, and `shutdown` must abort that
    // too.
    fixture.backend.did_change({{"untitled:never-opened", 1}, {}});
    EXPECT_TRUE(fixture.backend.scheduler().has_pending("untitled:a"));
    fixture.backend.shutdown();
    EXPECT_FALSE(fixture.backend.scheduler().has_pending("untitled:a"));
    EXPECT_FALSE(fixture.backend.scheduler().has_pending("untitled:b"));
    EXPECT_FALSE(fixture.backend.scheduler().has_pending("untitled:never-opened"));
    ASSERT_TRUE(fixture.wait_idle());
    // The two publications are the opens'; the three aborted changes add none.
    EXPECT_EQ(fixture.outbox->size(), 2U) << "no publication after shutdown";
    EXPECT_TRUE(fixture.document("untitled:a").has_value());
    fixture.backend.shutdown();  // nothing pending: harmless
}

// A trim waiting for its time is dropped by shutdown and by the end of the server object: a
// timer left running would hold up the join of the pool. The server lives on its own pool here,
// so that it can end before the pool is joined.
class DroppedTrim : public ::testing::TestWithParam<bool> {};

// The parameter picks how the server ends: true calls `shutdown`, false destroys the object
// through the optional.
TEST_P(DroppedTrim, NeverRunsNorHoldsThePool) {
    const bool shut_down = GetParam();
    // One thread is enough: a timer still pending would keep `join` from returning, which
    // `joins_within` reports as false after ten seconds.
    asio::thread_pool pool(1);
    std::atomic<int> trims{0};
    std::optional<Backend> backend;
    const auto count_trim = [&trims] { ++trims; };
    // The connection's writer accepts and drops every message, since no output is checked.
    const auto discard = [](std::string_view) { return true; };
    backend.emplace(lsp::ProtocolClient(std::make_shared<lsp::Connection>(discard)), pool.get_executor(),
                    BackendOptions{.debounce = 0ms, .trim = count_trim, .trim_delay = std::chrono::hours(1)});
    backend->did_open({lsp::TextDocumentItem{"untitled:a", "spice", 1, "R1 a b 1k\n"}});
    ASSERT_TRUE(backend->trimmer().has_pending());
    if (shut_down) {
        backend->shutdown();
    } else {
        backend.reset();
    }
    EXPECT_TRUE(test_support::joins_within(pool, 10s));
    EXPECT_EQ(trims, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DroppedTrim, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "shutdown" : "destroyed");
                         });

// One configuration notification, with the log texts it must produce and whether it must publish
// exactly one re-analysis.
struct ConfigStep {
    const char* settings;  // the "settings" member of the notification
    std::vector<std::string> logs;
    bool revalidates;
};

// Each row runs its steps in order on one server with one open document.
struct ConfigCase {
    const char* name;
    std::vector<ConfigStep> steps;
    // Checked once, after the last step of the row.
    spice::Dialect final_dialect;
};

class ConfigurationChange : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigurationChange, SetsLogsAndRevalidatesOnlyOnChange) {
    BackendFixture fixture;
    fixture.open("untitled:top", "R1 a b 1k\n", 7);
    ASSERT_TRUE(fixture.outbox->wait_for_count(1));
    for (const ConfigStep& step : GetParam().steps) {
        // Only messages sent after this point belong to this step; earlier steps' logs and
        // publications are sliced off.
        const std::size_t before = fixture.outbox->size();
        fixture.backend.did_change_configuration({json::parse(step.settings)});
        const auto messages = fixture.outbox->messages();
        const std::vector<json> sent(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end());
        EXPECT_EQ(test_support::log_texts(sent), step.logs) << step.settings;
        const auto published = test_support::publications(sent);
        if (step.revalidates) {
            ASSERT_EQ(published.size(), 1U) << step.settings;
            // A re-analysis from a settings change republishes under the document's stored
            // version, 7, not a new one.
            EXPECT_EQ(published[0]["version"], 7);
            // The log comes first, the re-analysis after both values are set.
            EXPECT_TRUE(test_support::is_publication(sent.back()));
        } else {
            EXPECT_TRUE(published.empty()) << step.settings;
        }
    }
    EXPECT_EQ(fixture.backend.current_dialect(), GetParam().final_dialect);
}

const std::string ARROW = "\xE2\x86\x92";

// The rows show that repeating a value is no change, that "netVane": {} and null reset the
// settings to defaults without touching the dialect, and that a trailing separator on a library
// path compares equal. A payload without an object "netVane" section does nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigurationChange,
    ::testing::Values(
        ConfigCase{"dialect_only",
                   {{R"({"netVane": {"dialect": "ngspice"}})", {"dialect changed: hspice " + ARROW + " ngspice"}, true},
                    {R"({"netVane": {"dialect": "ngspice"}})", {}, false}},
                   spice::Dialect::Ngspice},
        ConfigCase{
            "unknown_name_is_hspice",
            {{R"({"netVane": {"dialect": "ngspice"}})", {"dialect changed: hspice " + ARROW + " ngspice"}, true},
             {R"({"netVane": {"dialect": "nonsense"}})", {"dialect changed: ngspice " + ARROW + " hspice"}, true}},
            spice::Dialect::Hspice},
        ConfigCase{"settings_back_to_defaults",
                   {{R"({"netVane": {"dialect": "ltspice", "libraryPaths": ["/lib"]}})",
                     {"dialect changed: hspice " + ARROW + " ltspice"},
                     true},
                    {R"({"netVane": {}})", {}, true},
                    {R"({"netVane": {"libraryPaths": ["/lib"]}})", {}, true},
                    {R"({"netVane": null})", {}, true},
                    {R"({"netVane": null})", {}, false}},
                   spice::Dialect::Ltspice},
        ConfigCase{"trailing_separator_is_no_change",
                   {{R"({"netVane": {"libraryPaths": ["/lib/models"]}})", {}, true},
                    {R"({"netVane": {"libraryPaths": ["/lib/models/"]}})", {}, false},
                    {R"({"netVane": {"libraryPaths": ["/lib/models", "/x"]}})", {}, true}},
                   spice::Dialect::Hspice},
        ConfigCase{"without_section_nothing_happens",
                   {{R"({"other": {"dialect": "ngspice"}})", {}, false},
                    {"null", {}, false},
                    {R"(["netVane"])", {}, false},
                    {R"({"netVane": {"dialect": 1, "analysisMode": "auto"}})", {}, false}},
                   spice::Dialect::Hspice},
        ConfigCase{"both_change_one_revalidation",
                   {{R"({"netVane": {"dialect": "ngspice", "include": {"maxDepth": 2}}})",
                     {"dialect changed: hspice " + ARROW + " ngspice"},
                     true}},
                   spice::Dialect::Ngspice}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

// Settings are stored and the dialect change logged even when no document is open to re-analyse.
TEST(ConfigurationChange, WithoutOpenDocumentsOnlyLogs) {
    BackendFixture fixture;
    fixture.backend.did_change_configuration(
        {json::parse(R"({"netVane": {"dialect": "ngspice", "libraryPaths": ["a"]}})")});
    EXPECT_EQ(test_support::log_texts(fixture.outbox->messages()),
              std::vector<std::string>{"dialect changed: hspice " + ARROW + " ngspice"});
    EXPECT_TRUE(test_support::publications(fixture.outbox->messages()).empty());
    // Library paths are kept as filesystem paths, so the string "a" from the JSON compares as a
    // path.
    EXPECT_EQ(fixture.backend.current_settings().library_paths, std::vector<std::filesystem::path>{"a"});
}

}  // namespace
}  // namespace net_vane
