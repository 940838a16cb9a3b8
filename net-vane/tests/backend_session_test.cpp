// The server object through the real program: documents, debounced analysis, configuration
// and their notifications, as an editor sees them over standard input and output.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "test_support/lsp_messages.hpp"
#include "test_support/lsp_session.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

using namespace std::chrono_literals;
using test_support::change_params;
using test_support::Json;
using test_support::LspSession;
using test_support::open_params;
using test_support::range;
using test_support::range_edit;
using test_support::uri_of;
namespace fs = std::filesystem;

// The debounce delay of the program.
constexpr auto DELAY = 150ms;

// Waits until every message that the handlers of earlier notifications sent has arrived: the
// serving loop handles messages one after another, so they precede this request's answer.
void sync(LspSession& session) {
    const auto answer = session.request("x/sync", Json::object());
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ((*answer)["error"]["code"], -32601);
}

std::vector<Json> publications_for(const LspSession& session, const std::string& uri) {
    std::vector<Json> found;
    for (const Json& message : session.received()) {
        if (message.value("method", "") == "textDocument/publishDiagnostics" && message["params"]["uri"] == uri) {
            found.push_back(message["params"]);
        }
    }
    return found;
}

std::vector<std::string> logs(const LspSession& session) {
    std::vector<std::string> found;
    for (const Json& message : session.received()) {
        if (message.value("method", "") == "window/logMessage") found.push_back(message["params"]["message"]);
    }
    return found;
}

std::optional<Json> wait_publication(LspSession& session, const std::string& uri,
                                     std::chrono::milliseconds timeout = 10s) {
    auto message = session.wait_notification("textDocument/publishDiagnostics", timeout,
                                             [&](const Json& m) { return m["params"]["uri"] == uri; });
    if (!message) return std::nullopt;
    return (*message)["params"];
}

// Ends the session cleanly: status 0 and nothing on standard error.
void finish(LspSession& session) {
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.stderr_text(), "");
}

// Opens a document and waits for the publication its open handler sends.
void open_published(LspSession& session, const std::string& uri, const std::string& text, int version = 1) {
    session.notify("textDocument/didOpen", open_params(uri, text, version));
    ASSERT_TRUE(wait_publication(session, uri));
}

void insert_line(LspSession& session, const std::string& uri, int version, int line, const std::string& text) {
    session.notify("textDocument/didChange",
                   change_params(uri, version, Json::array({range_edit(line, 0, line, 0, text)})));
}

// Opens a document of one component, then sends its first change, whose task starts to sleep.
void open_and_change(LspSession& session, const std::string& uri) {
    ASSERT_NO_FATAL_FAILURE(open_published(session, uri, "R1 a b 1k\n"));
    insert_line(session, uri, 2, 1, "R1 c d 1k\n");
}

// A document of its own whose debounced publications tell the time by the program's own clock:
// each change of it is published one whole delay after the program has handled it, and later
// still when the machine is loaded, as every other task of the program is.
//
// No message ever tells that a task has woken and published nothing, so the tests that check
// for nothing use this instead of a sleep. It is not a strict order: tasks of different
// documents wake on different workers. But a task scheduled before the first change has woken,
// give or take the time between two handled messages, when that change is published, and has
// had one more whole delay to publish when the second is.
class DelayClock {
public:
    explicit DelayClock(LspSession& session, std::string uri = "untitled:clock")
        : session_(session), uri_(std::move(uri)) {
        session_.notify("textDocument/didOpen", open_params(uri_, "* clock\n", version_));
    }

    // Returns once every task the program scheduled before the call has had its delay and one
    // more to publish.
    void let_two_delays_pass() {
        for (int round = 0; round < 2; ++round) {
            session_.notify("textDocument/didChange", change_params(uri_, ++version_, Json::array()));
            ASSERT_TRUE(session_.wait_notification("textDocument/publishDiagnostics", 10s, [&](const Json& message) {
                return message["params"]["uri"] == uri_ && message["params"]["version"] == version_;
            }));
        }
    }

private:
    LspSession& session_;
    std::string uri_;
    int version_ = 1;
};

// Ends the session cleanly, then counts the publications for `uri` in everything the program
// wrote before it ended: a late one cannot be missed for having come after the test looked.
std::size_t publications_until_the_end(LspSession& session, const std::string& uri) {
    finish(session);
    EXPECT_TRUE(session.wait_output_end());
    return publications_for(session, uri).size();
}

Json diagnostic(Json range, int severity, std::optional<std::string> code, const std::string& message) {
    Json result{{"range", std::move(range)}, {"severity", severity}, {"message", message}};
    if (code) result["code"] = *code;
    return result;
}

TEST(Session, OpeningPublishesEveryKindOfProblemAtOnce) {
    const test_support::TempDir dir;
    dir.write("self.sp", ".include self.sp\n");
    dir.write("lib.sp", ".lib other\nR9 a b 1\n.endl\n");
    dir.write("d1.sp", ".include d2.sp\n");
    dir.write("d2.sp", ".include d3.sp\n");
    dir.write("d3.sp", "* end\n");
    fs::create_directory(dir.path() / "folder");

    LspSession session;
    session.initialize(Json{{"include", {{"maxDepth", 2}}}});
    const std::string uri = uri_of(dir.path() / "top.sp");
    const std::string text =
        "* top \xF0\x9F\x98\x80\n"  // 0
        "&R1 a b 1k\n"              // 1 syntax error
        ".subckt amp in out\n"      // 2
        "R1 in out 1k\n"            // 3 duplicate
        "R1 in out 2k\n"            // 4 duplicate
        ".ends\n"                   // 5
        ".ends\n"                   // 6 unbalanced
        "X1 a b amp\n"              // 7
        "X2 a b nothere\n"          // 8 unknown model
        ".include missing.sp\n"     // 9 not found
        ".include self.sp\n"        // 10 cycle inside self.sp
        ".lib lib.sp nosection\n"   // 11 section not found
        ".include folder\n"         // 12 not readable
        ".include d1.sp\n";         // 13 too deep inside d2.sp
    session.notify("textDocument/didOpen", open_params(uri, text, 17));
    // Published by the open handler itself, not by a delayed task: before the next answer.
    sync(session);
    ASSERT_EQ(publications_for(session, uri).size(), 1U);
    const auto published = wait_publication(session, uri);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ((*published)["version"], 17);

    const std::string self = (fs::canonical(dir.path()) / "self.sp").native();
    std::vector<Json> expected = {
        diagnostic(range(13, 9, 13, 14), 2, "spice/include-depth", "include depth exceeded (max 2) for 'd3.sp'"),
        diagnostic(range(10, 9, 10, 16), 2, "spice/include-cycle", "include cycle involving '" + self + "'"),
        diagnostic(range(1, 0, 1, 1), 1, std::nullopt, "syntax error"),
        diagnostic(range(3, 0, 3, 2), 2, "spice/duplicate-name", "duplicate component name 'R1'"),
        diagnostic(range(4, 0, 4, 2), 2, "spice/duplicate-name", "duplicate component name 'R1'"),
        diagnostic(range(6, 0, 6, 5), 1, std::nullopt, "unexpected .ends without .subckt"),
        diagnostic(range(8, 7, 8, 14), 2, "spice/unknown-model", "'nothere' is not defined as a model or subcircuit"),
        diagnostic(range(9, 9, 9, 19), 2, "spice/include-not-found", "include file not found: 'missing.sp'"),
        diagnostic(range(11, 12, 11, 21), 2, "spice/lib-section-not-found",
                   "library section 'nosection' not found in 'lib.sp'"),
        diagnostic(range(12, 9, 12, 15), 2, "spice/include-not-found",
                   "include file not readable: '" + (fs::canonical(dir.path()) / "folder").native() + "'"),
    };
    // Problems found inside included files sit on the root directive that reached them; the
    // library orders them by their place in their own file, so compare as sets.
    std::vector<Json> actual((*published)["diagnostics"].begin(), (*published)["diagnostics"].end());
    const auto by_dump = [](const Json& a, const Json& b) { return a.dump() < b.dump(); };
    std::sort(actual.begin(), actual.end(), by_dump);
    std::sort(expected.begin(), expected.end(), by_dump);
    EXPECT_EQ(Json(actual), Json(expected));
    finish(session);
}

TEST(Session, IncrementalEditsCountUtf16Units) {
    LspSession session;
    session.initialize();
    const std::string uri = "untitled:edit";
    ASSERT_NO_FATAL_FAILURE(open_published(session, uri, "X2 a b nothere\n"));
    // After the emoji (two units) "nothere" spans columns 9..16; the second edit of the same
    // notification is computed on the text that the first left.
    session.notify("textDocument/didChange", change_params(uri, 2,
                                                           Json::array({range_edit(0, 4, 0, 4, "\xF0\x9F\x98\x80"),
                                                                        range_edit(0, 9, 0, 16, "other")})));
    const auto published = wait_publication(session, uri);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ((*published)["version"], 2);
    EXPECT_EQ((*published)["diagnostics"],
              Json::array({diagnostic(range(0, 9, 0, 14), 2, "spice/unknown-model",
                                      "'other' is not defined as a model or subcircuit")}));
    finish(session);
}

TEST(Session, ABurstOfChangesGivesOneLatePublication) {
    LspSession session;
    session.initialize();
    DelayClock clock(session);
    const std::string uri = "untitled:burst";
    ASSERT_NO_FATAL_FAILURE(open_and_change(session, uri));
    // The first change's task is asleep; then the typist pauses a third of the delay, on
    // purpose: a delay measured from the first change of the burst would end too early.
    sync(session);
    std::this_thread::sleep_for(50ms);
    // Taken before the change is sent, so that the program cannot have handled it earlier.
    const auto last_change = std::chrono::steady_clock::now();
    insert_line(session, uri, 3, 2, "R2 x y 1\n");
    const auto published = wait_publication(session, uri);
    ASSERT_TRUE(published.has_value());
    EXPECT_GE(std::chrono::steady_clock::now() - last_change, DELAY);
    EXPECT_EQ((*published)["version"], 3);
    EXPECT_EQ((*published)["diagnostics"].size(), 2U);
    ASSERT_NO_FATAL_FAILURE(clock.let_two_delays_pass());
    EXPECT_EQ(publications_until_the_end(session, uri), 2U) << "open, then one for the burst";
}

TEST(Session, ClosingDuringTheDelayPublishesOnlyTheEmptyList) {
    LspSession session;
    session.initialize();
    DelayClock clock(session);
    const std::string uri = "untitled:closing";
    ASSERT_NO_FATAL_FAILURE(open_and_change(session, uri));
    session.notify("textDocument/didClose", Json{{"textDocument", {{"uri", uri}}}});
    const auto cleared = wait_publication(session, uri);
    ASSERT_TRUE(cleared.has_value());
    EXPECT_EQ(*cleared, (Json{{"uri", uri}, {"diagnostics", Json::array()}}));
    ASSERT_NO_FATAL_FAILURE(clock.let_two_delays_pass());
    EXPECT_EQ(publications_until_the_end(session, uri), 2U);
}

TEST(Session, ShutdownOrExitDuringTheDelayPublishesNothing) {
    // Nothing is handled after the exit, so the time is told by a second program.
    LspSession clock_session;
    clock_session.initialize();
    DelayClock clock(clock_session);
    for (const bool with_shutdown : {true, false}) {
        SCOPED_TRACE(with_shutdown ? "shutdown" : "exit");
        LspSession session;
        session.initialize();
        const std::string uri = "untitled:stop";
        ASSERT_NO_FATAL_FAILURE(open_and_change(session, uri));
        // Answered after the change was handled: its task is asleep from here on.
        if (with_shutdown) {
            ASSERT_TRUE(session.request("shutdown", std::nullopt).has_value());
        } else {
            sync(session);
        }
        session.notify("exit", std::nullopt);
        // The program lives on, waiting for the end of its input, while the task wakes.
        ASSERT_NO_FATAL_FAILURE(clock.let_two_delays_pass());
        session.close_stdin();
        EXPECT_EQ(session.wait_exit(), 0);
        EXPECT_TRUE(session.wait_output_end());
        EXPECT_EQ(publications_for(session, uri).size(), 1U);
        EXPECT_EQ(session.stderr_text(), "");
    }
    finish(clock_session);
}

TEST(Session, OpenTextsServeIncludesAndWatchedFilesRereadTheDisk) {
    const test_support::TempDir dir;
    fs::create_directory(dir.path() / "lib");
    dir.write("lib/models.sp", ".include gone.sp\n");
    dir.write("inc.sp", ".include nowhere.sp\n");

    LspSession session;
    session.initialize();
    const std::string top = uri_of(dir.path() / "top.sp");
    session.notify("textDocument/didOpen", open_params(top, ".include lib/models.sp\n.include inc.sp\n", 4));
    auto published = wait_publication(session, top);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ((*published)["diagnostics"].size(), 2U);

    // The editor's unsaved text of lib/models.sp replaces the file on disk for the includer.
    const std::string models = uri_of(dir.path() / "lib" / "models.sp");
    ASSERT_NO_FATAL_FAILURE(open_published(session, models, ".model nch nmos\n"));
    // inc.sp is fixed on disk; the watched-file event re-analyses every open document.
    dir.write("inc.sp", "* fixed\n");
    session.notify("workspace/didChangeWatchedFiles",
                   Json{{"changes", Json::array({{{"uri", uri_of(dir.path() / "inc.sp")}, {"type", 2}}})}});
    published = wait_publication(session, top);
    ASSERT_TRUE(published.has_value());
    EXPECT_EQ((*published)["version"], 4);
    EXPECT_EQ((*published)["diagnostics"], Json::array());
    finish(session);
}

TEST(Session, ExtractedModeIsAnnouncedBeforeTheDiagnostics) {
    LspSession session;
    session.initialize(Json{{"extractedByteThreshold", 30}});
    const std::string uri = "untitled:large";
    const std::string text = "R1 a b 1k\nR1 a b 1k\nX1 a b nothere\n";  // 35 bytes
    ASSERT_NO_FATAL_FAILURE(open_published(session, uri, text));
    const auto all = session.received();
    std::vector<std::string> order;
    for (const Json& message : all) {
        if (message.contains("method")) order.push_back(message["method"]);
    }
    ASSERT_EQ(order,
              (std::vector<std::string>{"window/logMessage", "window/logMessage", "textDocument/publishDiagnostics"}));
    EXPECT_EQ(logs(session),
              (std::vector<std::string>{"net-vane ready (dialect=hspice)",
                                        "extracted analysis mode for untitled:large (35 bytes, threshold "
                                        "30) \xE2\x80\x94 instance indexing disabled"}));
    // The debounced analysis of a change says nothing more.
    session.notify("textDocument/didChange", change_params(uri, 2, Json::array()));
    ASSERT_TRUE(wait_publication(session, uri));
    sync(session);
    EXPECT_EQ(logs(session).size(), 2U);
    finish(session);
}

// No client can show millions of problems: a document publishes its first 10,000, and one
// more entry tells how many were left out, at the first one left out.
TEST(Session, AtMostTenThousandProblemsArePublishedAndTheRestCounted) {
    LspSession session;
    session.initialize();
    struct Case {
        int lines;  // each a duplicate of the first
        std::optional<std::string> more;
    };
    for (const Case& row : {Case{10000, std::nullopt}, Case{10003, "3 more problems not shown"},
                            Case{40000, "30000 more problems not shown"}}) {
        const std::string uri = "untitled:many" + std::to_string(row.lines);
        std::string text;
        for (int i = 0; i < row.lines; ++i) text += "R1 a b 1\n";
        session.notify("textDocument/didOpen", open_params(uri, text, 1));
        const auto published = wait_publication(session, uri);
        ASSERT_TRUE(published.has_value());
        const Json& diagnostics = (*published)["diagnostics"];
        ASSERT_EQ(diagnostics.size(), row.more ? 10001U : 10000U) << row.lines;
        EXPECT_EQ(diagnostics[9999],
                  diagnostic(range(9999, 0, 9999, 2), 2, "spice/duplicate-name", "duplicate component name 'R1'"));
        if (row.more) {
            EXPECT_EQ(diagnostics[10000], diagnostic(range(10000, 0, 10000, 2), 3, std::nullopt, *row.more));
        }
    }
    finish(session);
}

TEST(Session, ConfigurationChangesLogAndRevalidate) {
    LspSession session;
    session.initialize();
    const std::string uri = "untitled:config";
    ASSERT_NO_FATAL_FAILURE(open_published(session, uri, "R1 a b 1k\n", 6));

    const std::string arrow = " \xE2\x86\x92 ";
    struct Step {
        Json settings;
        std::vector<std::string> new_logs;
        std::size_t new_publications;
    };
    const std::vector<Step> steps = {
        {{{"netVane", {{"dialect", "ngspice"}}}}, {"dialect changed: hspice" + arrow + "ngspice"}, 1},
        {{{"netVane", {{"dialect", "ngspice"}}}}, {}, 0},
        {{{"netVane", {{"dialect", "ltspice"}, {"libraryPaths", {"/lib"}}}}},
         {"dialect changed: ngspice" + arrow + "ltspice"},
         1},
        {{{"netVane", Json::object()}}, {}, 1},
        {{{"other", {{"dialect", "hspice"}}}}, {}, 0},
        {nullptr, {}, 0},
    };
    for (const Step& step : steps) {
        const std::size_t logs_before = logs(session).size();
        const std::size_t publications_before = publications_for(session, uri).size();
        session.notify("workspace/didChangeConfiguration", Json{{"settings", step.settings}});
        sync(session);
        const auto all_logs = logs(session);
        EXPECT_EQ(std::vector<std::string>(all_logs.begin() + static_cast<std::ptrdiff_t>(logs_before), all_logs.end()),
                  step.new_logs)
            << step.settings.dump();
        const auto published = publications_for(session, uri);
        ASSERT_EQ(published.size() - publications_before, step.new_publications) << step.settings.dump();
        if (step.new_publications != 0) {
            EXPECT_EQ(published.back()["version"], 6);
        }
    }
    finish(session);
}

}  // namespace
}  // namespace net_vane
