// The life cycle of a connection with the real program: what is answered, refused or ignored
// before "initialize", while initialized, after "shutdown" and after "exit", and that the
// program ends with status 0 however the session ends.

#include <gtest/gtest.h>

#include <string>

#include "test_support/lsp_session.hpp"

namespace net_vane {
namespace {

using test_support::Json;
using test_support::LspSession;
using namespace std::chrono_literals;

// Every helper below names this one document, so requests and notifications in a test all address
// the same text.
const std::string URI = "file:///tmp/net-vane-lifecycle/top.sp";

// Builds didOpen params for URI. The version and text can be replaced, as the shutdown test does
// with a large netlist; the default is a two-line text.
Json open_params(int version = 1, const std::string& text = "R1 a b 1k\nX1 a b missing_sub\n") {
    return Json{{"textDocument", {{"uri", URI}, {"languageId", "spice"}, {"version", version}, {"text", text}}}};
}

Json position_params() { return Json{{"textDocument", {{"uri", URI}}}, {"position", {{"line", 0}, {"character", 0}}}}; }

Json symbol_params() { return Json{{"textDocument", {{"uri", URI}}}}; }

// Yields the answer's "error" member, or null when the answer has none. When no answer arrived at
// all it yields the string "no answer", so the comparison fails with a readable value and never
// dereferences an empty optional.
Json error_of(const std::optional<Json>& answer) { return answer ? answer->value("error", Json()) : Json("no answer"); }

// Expected error objects built here hold only code and message, so a comparison against them also
// fails if the program adds a "data" member.
Json error(int code, const char* message) { return Json{{"code", code}, {"message", message}}; }

TEST(LspLifecycle, InitializeAnswersTheCapabilitiesAndInitializedLogsReady) {
    LspSession session;
    const std::optional<Json> answer = session.initialize();
    ASSERT_TRUE(answer);
    // The whole result is compared, so an extra, missing or changed capability fails the test;
    // "change":2 is incremental text sync.
    EXPECT_EQ(answer->at("result"), Json::parse(R"({"capabilities":{"textDocumentSync":{"openClose":true,"change":2},
                  "hoverProvider":true,"definitionProvider":true,"referencesProvider":true,
                  "documentSymbolProvider":true,"documentFormattingProvider":true,
                  "documentRangeFormattingProvider":true},
                  "serverInfo":{"name":"net-vane","version":"0.1.0"}})"));
    // The empty optional this returns when nothing arrives in time fails the ASSERT below.
    const std::optional<Json> ready = session.wait_notification("window/logMessage");
    ASSERT_TRUE(ready);
    // Type 3 is the protocol's Info message type; the dialect named is the one used when
    // initialize gives no options.
    EXPECT_EQ(ready->at("params"), (Json{{"type", 3}, {"message", "net-vane ready (dialect=hspice)"}}));
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0);
    // A session that ends normally writes nothing at all to stderr.
    EXPECT_EQ(session.stderr_text(), "");
}

TEST(LspLifecycle, BeforeInitializeRequestsAreRefusedAndNotificationsIgnored) {
    LspSession session;
    // -32002 is the protocol's "server not initialized" code.
    EXPECT_EQ(error_of(session.request("textDocument/hover", position_params())),
              error(-32002, "Server not initialized"));
    // A notification method sent with an id is refused with the same -32002 before initialize, not
    // with the -32600 it gets once initialized.
    EXPECT_EQ(error_of(session.request("textDocument/didOpen", open_params())),
              error(-32002, "Server not initialized"));
    // Sent as a notification it gets no answer; the check after initialize shows it was dropped,
    // not queued.
    session.notify("textDocument/didOpen", open_params());
    ASSERT_TRUE(session.initialize());
    // The document opened before "initialize" is not open.
    const std::optional<Json> symbols = session.request("textDocument/documentSymbol", symbol_params());
    ASSERT_TRUE(symbols);
    // documentSymbol on a document the program does not hold answers a null result, not an error.
    EXPECT_EQ(symbols->at("result"), nullptr);
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(LspLifecycle, InitializedStateRefusesWhatTheProtocolForbids) {
    LspSession session;
    ASSERT_TRUE(session.initialize());
    // A second initialize in the initialized state is answered with -32600.
    EXPECT_EQ(error_of(session.request("initialize", Json{{"capabilities", Json::object()}})),
              error(-32600, "Invalid request"));
    // A known protocol method the program does not serve is -32601 without a "data" member, unlike
    // the unknown method below whose name is echoed in "data".
    EXPECT_EQ(error_of(session.request("textDocument/completion", Json{{"textDocument", {{"uri", URI}}},
                                                                       {"position", {{"line", 0}, {"character", 0}}}})),
              error(-32601, "Method not found"));
    EXPECT_EQ(error_of(session.request("custom/unknown")),
              (Json{{"code", -32601}, {"message", "Method not found"}, {"data", "custom/unknown"}}));
    // Passing nullopt sends the request with no params member at all, which gives -32602 with this
    // message.
    EXPECT_EQ(error_of(session.request("textDocument/hover", std::nullopt)), error(-32602, "Missing params field"));

    // A notification sent with an id is refused and does not open the document.
    EXPECT_EQ(error_of(session.request("textDocument/didOpen", open_params())), error(-32600, "Invalid request"));
    const std::optional<Json> symbols = session.request("textDocument/documentSymbol", symbol_params());
    ASSERT_TRUE(symbols);
    EXPECT_EQ(symbols->at("result"), nullptr);

    // A "$/" request of an unknown method is answered as any unknown request is, so the client
    // never waits for it; "$/" and other unknown notifications are ignored.
    EXPECT_EQ(error_of(session.request("$/custom")),
              (Json{{"code", -32601}, {"message", "Method not found"}, {"data", "$/custom"}}));
    session.notify("$/custom");
    session.notify("custom/notification");
    // This answer arriving shows the two ignored notifications neither got a reply nor stopped the
    // read loop.
    ASSERT_TRUE(session.request("textDocument/documentSymbol", symbol_params()));

    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0);
    // Every message read from the program is checked: none carries a null id, so nothing above was
    // answered as though its id could not be read.
    for (const Json& message : session.received()) {
        EXPECT_FALSE(message.contains("id") && message.at("id").is_null()) << message.dump();
    }
}

TEST(LspLifecycle, AfterShutdownRequestsAreRefusedAndChangesIgnored) {
    LspSession session;
    ASSERT_TRUE(session.initialize());
    session.notify("textDocument/didOpen", open_params(1));
    // Waiting for the first publish makes sure the didOpen analysis is done, so the wait at the
    // end cannot catch a publish from version 1.
    ASSERT_TRUE(session.wait_notification("textDocument/publishDiagnostics"));

    const std::optional<Json> shutdown = session.request("shutdown", std::nullopt);
    ASSERT_TRUE(shutdown);
    // The shutdown answer is a null result.
    EXPECT_EQ(shutdown->at("result"), nullptr);

    // After shutdown, requests get -32600, not the -32002 used before initialize.
    EXPECT_EQ(error_of(session.request("textDocument/hover", position_params())), error(-32600, "Invalid request"));
    // Repeating shutdown is refused the same way.
    EXPECT_EQ(error_of(session.request("shutdown", std::nullopt)), error(-32600, "Invalid request"));
    session.notify("textDocument/didChange", Json{{"textDocument", {{"uri", URI}, {"version", 2}}},
                                                  {"contentChanges", Json::array({{{"text", "R2 a b 1k\n"}}})}});
    // Long enough for a debounced analysis of the change to have published, had it been handled.
    EXPECT_FALSE(session.wait_notification("textDocument/publishDiagnostics", 600ms));
    // "exit" after "shutdown", then end of input; status 0 is expected.
    session.notify("exit", std::nullopt);
    session.close_stdin();
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(LspLifecycle, ExitWithoutShutdownThenEndOfInputEndsWithStatusZero) {
    LspSession session;
    ASSERT_TRUE(session.initialize());
    // "exit" with no prior "shutdown" still ends with status 0.
    session.notify("exit", std::nullopt);
    session.close_stdin();
    EXPECT_EQ(session.wait_exit(), 0);
}

TEST(LspLifecycle, EndOfInputWithoutShutdownOrExitEndsWithStatusZero) {
    LspSession session;
    ASSERT_TRUE(session.initialize());
    // End of input alone, with no exit message, must end the program with status 0 and nothing on
    // stderr.
    session.close_stdin();
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_EQ(session.stderr_text(), "");
}

TEST(LspLifecycle, DiagnosticsOfADebouncedAnalysisAfterExitAreNotPublished) {
    LspSession session;
    ASSERT_TRUE(session.initialize());
    session.notify("textDocument/didOpen", open_params(1));
    ASSERT_TRUE(session.wait_notification("textDocument/publishDiagnostics"));
    // The change starts a debounce delay, and "exit" follows at once, before that delay can end.
    session.notify("textDocument/didChange", Json{{"textDocument", {{"uri", URI}, {"version", 2}}},
                                                  {"contentChanges", Json::array({{{"text", "R2 a b 1k\n"}}})}});
    session.notify("exit", std::nullopt);
    // No diagnostics may be published for the change whose analysis was pending when "exit"
    // arrived.
    EXPECT_FALSE(session.wait_notification("textDocument/publishDiagnostics", 600ms));
    session.close_stdin();
    EXPECT_EQ(session.wait_exit(), 0);
}

// The input ends while debounce tasks are still sleeping or analysing: the program must neither
// hang nor crash on its way out.
TEST(LspLifecycle, EndingWhileDebouncedAnalysesRunIsClean) {
    // 20000 resistors chained node to node, e.g. i=0 gives "R0 n0 n1 1k". This makes each analysis
    // take long enough for the input to end while one is running.
    std::string big;
    for (int i = 0; i < 20000; ++i) {
        big += "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) + " 1k\n";
    }
    // The delays fall before, just after and beyond the 150 ms debounce, so each session ends at a
    // different stage of the pending work.
    for (const auto delay : {0ms, 100ms, 160ms, 200ms}) {
        // Failures are labelled with the delay in milliseconds.
        SCOPED_TRACE(delay.count());
        LspSession session;
        ASSERT_TRUE(session.initialize());
        session.notify("textDocument/didOpen", open_params(1, big));
        // Versions 2 to 5 each replace the whole text; the trailing "* v<n>" line makes every
        // version differ.
        for (int version = 2; version < 6; ++version) {
            session.notify("textDocument/didChange",
                           Json{{"textDocument", {{"uri", URI}, {"version", version}}},
                                {"contentChanges", Json::array({{{"text", big + "* v" + std::to_string(version)}}})}});
        }
        // On purpose: the input ends at moments around the program's own delay (150 ms), so
        // that tasks are caught asleep, waking, and analysing.
        std::this_thread::sleep_for(delay);
        session.close_stdin();
        // A longer limit than the default, since an analysis of the large text may still be
        // running when input ends.
        EXPECT_EQ(session.wait_exit(20s), 0);
        EXPECT_EQ(session.stderr_text(), "");
    }
}

}  // namespace
}  // namespace net_vane
