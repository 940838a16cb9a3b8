// The serving loop in process, over pipes, with a scripted handler whose every call leaves a log
// message: the transcript of a session shows which calls ran, in which order, and what was
// answered.

#include "lsp/server.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "test_support/lsp_session.hpp"

namespace net_vane::lsp {
namespace {

using test_support::Json;
using test_support::LspSession;
using namespace std::chrono_literals;

// Scripted handler: each override first calls called(), which sends a log message through the
// client, and then returns a fixed answer, so the transcript shows which handler methods ran and
// in what order.
class ScriptedHandler final : public ProtocolHandler {
public:
    explicit ScriptedHandler(ProtocolClient client) : client_(std::move(client)) {}

    InitializeResult initialize(const InitializeParams& params) override {
        // A missing option prints "absent", while an explicit JSON null prints "null", so the
        // second test can tell the two apart ("initialize null").
        called("initialize " + (params.initialization_options ? params.initialization_options->dump() : "absent"));
        InitializeResult result;
        // Only the name is set, so the capabilities keep their defaults, which INITIALIZE_RESULT
        // expects to be all false, with change 0.
        result.server_info.name = "scripted";
        return result;
    }
    void initialized(const InitializedParams&) override { called("initialized"); }
    void shutdown() override { called("shutdown"); }
    void did_open(DidOpenTextDocumentParams params) override {
        called("did_open " + params.text_document.uri);
        client_.publish_diagnostics(params.text_document.uri, {}, params.text_document.version);
        // Only the PAUSED_OPEN text is "pause"; every other open returns at once.
        if (params.text_document.text == "pause") {
            // A slow handler, on purpose: what follows arrives while it runs and waits in the
            // queue. No event of the serving loop tells when the reader has queued it.
            std::this_thread::sleep_for(300ms);
        }
    }
    void did_change(const DidChangeTextDocumentParams& params) override {
        called("did_change " + std::to_string(params.text_document.version));
    }
    void did_close(const DidCloseTextDocumentParams&) override { called("did_close"); }
    std::optional<Location> definition(const DefinitionParams&) override {
        called("definition");
        return std::nullopt;
    }
    std::optional<std::vector<Location>> references(const ReferenceParams& params) override {
        // std::to_string on a bool prints the integer, so includeDeclaration true logs "references
        // 1".
        called("references " + std::to_string(params.context.include_declaration));
        return std::vector<Location>{};
    }
    std::optional<Hover> hover(const HoverParams& params) override {
        called("hover " + std::to_string(params.position.line) + ":" + std::to_string(params.position.character));
        // The hover that throws still logs first, so the transcript ends with its call; the
        // failing-handler test expects the message in ServeOutcome::handler_failure and no answer
        // to this request.
        if (params.text_document.uri == "file:///broken") {
            throw std::logic_error("hover invariant broken");
        }
        return Hover{{"markdown", "text"}, Range{{1, 2}, {1, 3}}};
    }
    std::optional<DirectResult> document_symbol(const DocumentSymbolParams&) override {
        called("document_symbol");
        return std::nullopt;
    }
    std::optional<std::vector<TextEdit>> formatting(const DocumentFormattingParams& params) override {
        called("formatting " + std::to_string(params.options.tab_size));
        return std::vector<TextEdit>{};
    }
    std::optional<std::vector<TextEdit>> range_formatting(const DocumentRangeFormattingParams&) override {
        called("range_formatting");
        return std::vector<TextEdit>{};
    }
    void did_change_configuration(const DidChangeConfigurationParams& params) override {
        called("did_change_configuration " + params.settings.dump());
    }
    void did_change_watched_files(const DidChangeWatchedFilesParams& params) override {
        called("did_change_watched_files " + std::to_string(params.changes.size()));
    }

private:
    // Logging goes out on the same output as the answers, so the log line of each call shows up
    // just before that call's answer or publication.
    void called(const std::string& what) { client_.log_message(MessageType::Info, what); }

    ProtocolClient client_;
};

// The serving function runs apart from the test's own code, and it writes the outcome through a
// shared_ptr that the lambda captures by value. The outcome therefore lives as long as whichever
// holder is last.
struct Served {
    std::unique_ptr<LspSession> session;
    std::shared_ptr<ServeOutcome> outcome = std::make_shared<ServeOutcome>();
};

Served start() {
    Served served;
    // The factory gets a fresh ProtocolClient and wraps it in a ScriptedHandler, so each serve
    // call logs through its own client.
    served.session = LspSession::in_process([outcome = served.outcome](int in_fd, int out_fd) {
        *outcome = serve(in_fd, out_fd,
                         [](ProtocolClient client) { return std::make_shared<ScriptedHandler>(std::move(client)); });
    });
    return served;
}

// With params left at the default, an empty object is sent. Passing std::nullopt leaves out the
// "params" key entirely; for example, request(5, "textDocument/hover", std::nullopt) is answered
// with "Missing params field".
Json request(Json id, const std::string& method, std::optional<Json> params = Json::object()) {
    Json message{{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"method", method}};
    if (params) {
        message["params"] = *params;
    }
    return message;
}

// Without an "id", the server must treat the message as a notification; the tests use this to send
// request methods with no id.
Json notification(const std::string& method, std::optional<Json> params = Json::object()) {
    Json message{{"jsonrpc", "2.0"}, {"method", method}};
    if (params) {
        message["params"] = *params;
    }
    return message;
}

// Builds an error with no "data" member. The method-not-found answers that carry the method as
// data are written out in full in the tests.
Json error(Json id, int code, const std::string& text) {
    return Json{{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"error", {{"code", code}, {"message", text}}}};
}

Json result(Json id, Json value) {
    return Json{{"jsonrpc", "2.0"}, {"id", std::move(id)}, {"result", std::move(value)}};
}

// Type 3 is what a MessageType::Info log from called() is expected to come out as.
Json called(const std::string& what) { return notification("window/logMessage", Json{{"type", 3}, {"message", what}}); }

// Matches the empty publication that ScriptedHandler::did_open sends.
Json published(const std::string& uri, int version) {
    return notification("textDocument/publishDiagnostics",
                        Json{{"uri", uri}, {"diagnostics", Json::array()}, {"version", version}});
}

const Json HOVER_PARAMS{{"textDocument", {{"uri", "file:///a.sp"}}}, {"position", {{"line", 4}, {"character", 7}}}};
const Json OPEN_PARAMS{
    {"textDocument", {{"uri", "file:///a.sp"}, {"languageId", "spice"}, {"version", 3}, {"text", "R1 a b 1\n"}}}};

// The capabilities are all off because the scripted handler sets nothing but serverInfo.name.
const Json INITIALIZE_RESULT{{"capabilities",
                              {{"textDocumentSync", {{"openClose", false}, {"change", 0}}},
                               {"hoverProvider", false},
                               {"definitionProvider", false},
                               {"referencesProvider", false},
                               {"documentSymbolProvider", false},
                               {"documentFormattingProvider", false},
                               {"documentRangeFormattingProvider", false}}},
                             {"serverInfo", {{"name", "scripted"}}}};

// Sends the messages in one go, ends the input and returns what came back.
std::vector<Json> transcript(const std::vector<Json>& messages, ServeOutcome* outcome_out = nullptr) {
    // Each transcript gets its own server, so the state of one test never leaks into another.
    Served served = start();
    std::string bytes;
    for (const Json& message : messages) {
        bytes += test_support::frame(message.dump());
    }
    // All frames go out in a single write, before anything is read back, so the answers show how
    // the server orders a burst of input.
    served.session->send_raw(bytes);
    // Closing the input is the only thing that ends serving here, unless a message already ended
    // it; the exit code must still be 0.
    served.session->close_stdin();
    EXPECT_EQ(served.session->wait_exit(), 0);
    // Waits for the output to end, so received() holds every message and not just those that have
    // arrived so far.
    served.session->wait_output_end();
    EXPECT_FALSE(served.session->malformed_output());
    // The outcome is copied only after the exit, by which point serve has stored its result.
    if (outcome_out != nullptr) {
        *outcome_out = *served.outcome;
    }
    return served.session->received();
}

// Before initialize, every request except an unknown method is refused with -32002, even
// "shutdown" and the known but unimplemented "textDocument/completion". A notification gets no
// answer and no call at all: the didOpen has no log line and no publication.
TEST(LspServer, BeforeInitializeRequestsAreRefusedAndNotificationsIgnored) {
    const std::vector<Json> answers = transcript({
        request(1, "textDocument/hover", HOVER_PARAMS),
        notification("textDocument/didOpen", OPEN_PARAMS),
        request(2, "textDocument/didOpen", OPEN_PARAMS),  // a notification with an id
        request(3, "textDocument/completion"),            // known, not implemented
        request(4, "shutdown", std::nullopt),
        request(5, "no/such"),
        request(6, "$/no.such"),
        request("seven", "initialize"),
    });
    // An unknown method is answered with -32601 and its name as "data" even before initialize,
    // whether or not it starts with "$/"; the string id "seven" comes back unchanged.
    const std::vector<Json> expected{
        error(1, -32002, "Server not initialized"),
        error(2, -32002, "Server not initialized"),
        error(3, -32002, "Server not initialized"),
        error(4, -32002, "Server not initialized"),
        Json{{"jsonrpc", "2.0"},
             {"id", 5},
             {"error", {{"code", -32601}, {"message", "Method not found"}, {"data", "no/such"}}}},
        Json{{"jsonrpc", "2.0"},
             {"id", 6},
             {"error", {{"code", -32601}, {"message", "Method not found"}, {"data", "$/no.such"}}}},
        called("initialize absent"),
        result("seven", INITIALIZE_RESULT),
    };
    EXPECT_EQ(answers, expected);
}

// After initialize, the second initialize and a didOpen sent with an id are Invalid request
// (-32600), and a hover sent without an id is dropped without a call. Params are checked before
// support, so completion without params gets "Missing params field", while completion with params
// gets -32601 without data. After shutdown, hover and a second shutdown are -32600 and didChange
// is not called, but an unknown method still gets -32601 with data.
TEST(LspServer, InitializedStateRoutesAndRefusesWhatTheLifeCycleForbids) {
    const std::vector<Json> answers = transcript({
        request(1, "initialize", Json{{"initializationOptions", nullptr}}),
        notification("initialized"),
        request(2, "initialize"),
        notification("textDocument/didOpen", OPEN_PARAMS),
        request(3, "textDocument/didOpen", OPEN_PARAMS),
        notification("textDocument/hover", HOVER_PARAMS),  // a request without an id
        request(4, "textDocument/hover", HOVER_PARAMS),
        request(5, "textDocument/hover", std::nullopt),
        request(6, "textDocument/hover", Json{{"textDocument", {{"uri", "file:///a.sp"}}}}),
        request(7, "textDocument/completion", Json{{"position", 1}}),
        request(8, "textDocument/completion", std::nullopt),
        notification("textDocument/didSave", Json::object()),
        notification("textDocument/didChange"),  // no params: dropped
        notification("textDocument/didChange",
                     Json{{"textDocument", {{"uri", "u"}, {"version", 9}}}, {"contentChanges", Json::array()}}),
        request(9, "textDocument/references",
                Json{{"textDocument", {{"uri", "u"}}},
                     {"position", {{"line", 0}, {"character", 0}}},
                     {"context", {{"includeDeclaration", true}}}}),
        request(10, "textDocument/formatting",
                Json{{"textDocument", {{"uri", "u"}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}}),
        request(11, "textDocument/definition", HOVER_PARAMS),
        notification("workspace/didChangeConfiguration", Json{{"settings", nullptr}}),
        notification("workspace/didChangeWatchedFiles",
                     Json{{"changes", Json::array({{{"uri", "file:///x"}, {"type", 2}}})}}),
        request(12, "shutdown", std::nullopt),
        request(13, "textDocument/hover", HOVER_PARAMS),
        notification("textDocument/didChange",
                     Json{{"textDocument", {{"uri", "u"}, {"version", 10}}}, {"contentChanges", Json::array()}}),
        request(14, "shutdown"),
        request("fifteen", "$/after.shutdown"),  // unknown, so answered in this state too
        notification("$/progress"),
    });
    // The notifications didSave, the didChange without params, the didChange after shutdown and
    // "$/progress" have no entries, so each was dropped without an answer or a call.
    const std::vector<Json> expected{
        called("initialize null"),
        result(1, INITIALIZE_RESULT),
        called("initialized"),
        error(2, -32600, "Invalid request"),
        called("did_open file:///a.sp"),
        published("file:///a.sp", 3),
        error(3, -32600, "Invalid request"),
        called("hover 4:7"),
        result(4,
               Json{{"contents", {{"kind", "markdown"}, {"value", "text"}}},
                    {"range", {{"start", {{"line", 1}, {"character", 2}}}, {"end", {{"line", 1}, {"character", 3}}}}}}),
        error(5, -32602, "Missing params field"),
        error(6, -32602, "missing field `position`"),
        error(7, -32601, "Method not found"),
        error(8, -32602, "Missing params field"),
        called("did_change 9"),
        called("references 1"),
        result(9, Json::array()),
        called("formatting 4"),
        result(10, Json::array()),
        called("definition"),
        result(11, nullptr),
        called("did_change_configuration null"),
        called("did_change_watched_files 1"),
        called("shutdown"),
        result(12, nullptr),
        error(13, -32600, "Invalid request"),
        error(14, -32600, "Invalid request"),
        Json{{"jsonrpc", "2.0"},
             {"id", "fifteen"},
             {"error", {{"code", -32601}, {"message", "Method not found"}, {"data", "$/after.shutdown"}}}},
    };
    EXPECT_EQ(answers, expected);
}

// Each byte sequence ends serving after a single answer with a null id: -32600 for JSON that is no
// valid request (an empty object, a batch, version 1.0, a fractional id, a non-string method) and
// -32700 for bad JSON, bad UTF-8, too deep nesting or bad framing.
TEST(LspServer, UndecodableInputIsAnsweredOnceAndEndsServing) {
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    const std::string hover = request(1, "textDocument/hover", HOVER_PARAMS).dump();
    const std::vector<Case> cases{
        {"empty object", test_support::frame("{}"), -32600},
        {"batch", test_support::frame("[" + hover + "]"), -32600},
        {"version 1.0", test_support::frame(R"({"jsonrpc":"1.0","id":1,"method":"shutdown"})"), -32600},
        {"fractional id", test_support::frame(R"({"jsonrpc":"2.0","id":1.5,"method":"shutdown"})"), -32600},
        {"method not a string", test_support::frame(R"({"jsonrpc":"2.0","method":7})"), -32600},
        {"not json", test_support::frame("{\"jsonrpc\":"), -32700},
        {"not utf-8", test_support::frame("{\"jsonrpc\":\"2.0\",\"method\":\"\xC3\x28\"}"), -32700},
        {"too deep", test_support::frame(std::string(129, '[') + std::string(129, ']')), -32700},
        {"lower-case name", "content-length: 2\r\n\r\n{}", -32700},
        {"three fields",
         "Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\nX: y\r\n\r\n{}", -32700},
        {"truncated body", "Content-Length: 10\r\n\r\n{}", -32700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, since the bad input ends serving.
        Served served = start();
        // A valid hover frame follows the bad bytes; the single answer proves that it is never
        // read.
        served.session->send_raw(c.bytes + test_support::frame(hover));
        served.session->close_stdin();
        ASSERT_EQ(served.session->wait_exit(), 0);
        served.session->wait_output_end();
        const std::vector<Json> answers = served.session->received();
        ASSERT_EQ(answers.size(), 1U);
        // The expected message follows from the code: -32600 goes with "Invalid request" and
        // everything else with "Parse error".
        EXPECT_EQ(answers[0], error(nullptr, c.code, c.code == -32600 ? "Invalid request" : "Parse error"));
    }
}

// Nesting of 128 levels is accepted, one below the 129 brackets that the previous test refuses.
TEST(LspServer, NestingUpToTheBoundIsAMessage) {
    Json deep = Json::array();
    // deep starts as one array and the loop wraps it 124 times, giving 125 levels; with the
    // message, params and settings objects around it, the message is 128 deep.
    for (int level = 1; level < 125; ++level) {
        deep = Json::array({deep});
    }
    // Three levels more: the message object, "settings" and the array above.
    const std::vector<Json> answers = transcript({
        request(1, "initialize"),
        notification("workspace/didChangeConfiguration", Json{{"settings", {{"a", deep}}}}),
    });
    // Three answers: initialize's log line, its result and the configuration handler's log line.
    ASSERT_EQ(answers.size(), 3U);
    // Only the prefix is compared, because the rest is the dump of the deep settings.
    EXPECT_EQ(answers[2].at("params").at("message").get<std::string>().substr(0, 25), "did_change_configuration ");
}

// A paused handler lets the reader queue what follows it, so the cancellation already waits
// when the request it names is taken.
const Json PAUSED_OPEN{
    {"textDocument", {{"uri", "file:///p.sp"}, {"languageId", "spice"}, {"version", 1}, {"text", "pause"}}}};

// The paused didOpen keeps the handler busy for 300 ms while hovers 2, "three" and 4 and all four
// cancellations queue up behind it. Ids 2 and "three" are answered -32800 without a hover call, 99
// names no request, and the string "4" does not match the number 4, so hover 4 still runs.
TEST(LspServer, WaitingCancellationAnswersCanceled) {
    std::vector<Json> answers = transcript({
        request(1, "initialize"), notification("textDocument/didOpen", PAUSED_OPEN),
        request(2, "textDocument/hover", HOVER_PARAMS), request("three", "textDocument/hover", HOVER_PARAMS),
        request(4, "textDocument/hover", HOVER_PARAMS), notification("$/cancelRequest", Json{{"id", 2}}),
        notification("$/cancelRequest", Json{{"id", "three"}}), notification("$/cancelRequest", Json{{"id", 99}}),
        notification("$/cancelRequest", Json{{"id", "4"}}),  // another id than the number 4
    });
    const std::vector<Json> expected{
        called("initialize absent"),
        result(1, INITIALIZE_RESULT),
        called("did_open file:///p.sp"),
        published("file:///p.sp", 1),
        error(2, -32800, "Canceled"),
        error("three", -32800, "Canceled"),
        called("hover 4:7"),
        result(4,
               Json{{"contents", {{"kind", "markdown"}, {"value", "text"}}},
                    {"range", {{"start", {{"line", 1}, {"character", 2}}}, {"end", {{"line", 1}, {"character", 3}}}}}}),
    };
    EXPECT_EQ(answers, expected);
}

// The pause makes hover 2, shutdown and exit wait in the queue together. Hover 2 and shutdown are
// answered in the order they came, and after exit nothing is answered or called: not the hover,
// not the unknown method, not the didOpen.
TEST(LspServer, RequestsBeforeExitAreAnsweredInOrderAndNothingIsHandledAfterIt) {
    std::vector<Json> answers = transcript({
        request(1, "initialize"),
        notification("textDocument/didOpen", PAUSED_OPEN),
        request(2, "textDocument/hover", HOVER_PARAMS),
        request(3, "shutdown", std::nullopt),
        notification("exit", std::nullopt),
        request(4, "textDocument/hover", HOVER_PARAMS),
        request(5, "no/such"),
        notification("textDocument/didOpen", OPEN_PARAMS),
    });
    const std::vector<Json> expected{
        called("initialize absent"),
        result(1, INITIALIZE_RESULT),
        called("did_open file:///p.sp"),
        published("file:///p.sp", 1),
        called("hover 4:7"),
        result(2,
               Json{{"contents", {{"kind", "markdown"}, {"value", "text"}}},
                    {"range", {{"start", {{"line", 1}, {"character", 2}}}, {"end", {{"line", 1}, {"character", 3}}}}}}),
        called("shutdown"),
        result(3, nullptr),
    };
    EXPECT_EQ(answers, expected);
}

// Counts the publications in a live session: the didOpen before shutdown publishes once, and the
// one after exit must add none.
TEST(LspServer, DiagnosticsArePublishedOnlyWhileInitializedOrShutDown) {
    Served served = start();
    ProtocolClient* client = nullptr;
    (void)client;
    LspSession& session = *served.session;
    session.initialize();
    session.notify("textDocument/didOpen", OPEN_PARAMS);
    // Waits for the first publication before shutting down, so the count does not depend on
    // timing.
    ASSERT_TRUE(session.wait_notification("textDocument/publishDiagnostics"));
    session.request("shutdown", std::nullopt);
    session.notify("exit", std::nullopt);
    session.notify("textDocument/didOpen", OPEN_PARAMS);  // not handled once exited
    session.close_stdin();
    ASSERT_EQ(session.wait_exit(), 0);
    session.wait_output_end();
    int published_count = 0;
    for (const Json& message : session.received()) {
        published_count += message.value("method", "") == "textDocument/publishDiagnostics" ? 1 : 0;
    }
    EXPECT_EQ(published_count, 1);
}

// A Connection whose writer records each body and reports success shows how ProtocolClient gates
// messages on the connection state: diagnostics go out only in Initialized and ShutDown, and logs
// go out in every state.
TEST(LspServer, ClientGatesDiagnosticsOnTheStateAndLogsAlways) {
    std::vector<std::string> bodies;
    const auto connection = std::make_shared<Connection>([&bodies](std::string_view body) {
        bodies.emplace_back(body);
        return true;
    });
    const ProtocolClient client(connection);
    const std::vector<Diagnostic> diagnostics{
        Diagnostic{Range{{0, 1}, {0, 2}}, DiagnosticSeverity::Warning, "spice/x", "m"}};
    const std::vector<std::pair<ConnectionState, bool>> states{{ConnectionState::NotInitialized, false},
                                                               {ConnectionState::Initializing, false},
                                                               {ConnectionState::Initialized, true},
                                                               {ConnectionState::ShutDown, true},
                                                               {ConnectionState::Exited, false}};
    for (const auto& [state, sent] : states) {
        bodies.clear();
        // The state is set by hand, with no messages exchanged, so each row of the table is
        // checked alone.
        connection->set_state(state);
        client.publish_diagnostics("file:///a", diagnostics, std::nullopt);
        client.log_message(MessageType::Info, "hello");
        // With diagnostics sent there are two bodies, the publication and then the log; without
        // them, only the log.
        ASSERT_EQ(bodies.size(), sent ? 2U : 1U);
        if (sent) {
            // Warning is encoded as severity 2, and a std::nullopt version leaves the "version"
            // key out of the params.
            EXPECT_EQ(Json::parse(bodies[0]),
                      notification("textDocument/publishDiagnostics",
                                   Json{{"uri", "file:///a"},
                                        {"diagnostics", Json::array({{{"range",
                                                                       {{"start", {{"line", 0}, {"character", 1}}},
                                                                        {"end", {{"line", 0}, {"character", 2}}}}},
                                                                      {"severity", 2},
                                                                      {"code", "spice/x"},
                                                                      {"message", "m"}}})}}));
        }
        // The log is always the last body, whether or not diagnostics went before it.
        EXPECT_EQ(Json::parse(bodies.back()), called("hello"));
    }
}

// The writer reports failure every time; after the first failed write, the client does not try
// again, so "two" never reaches it and calls stays 1.
TEST(LspServer, FailedOutputDropsLaterMessagesWithoutFailing) {
    int calls = 0;
    const auto connection = std::make_shared<Connection>([&calls](std::string_view) {
        ++calls;
        return false;
    });
    const ProtocolClient client(connection);
    client.log_message(MessageType::Info, "one");
    client.log_message(MessageType::Info, "two");
    EXPECT_EQ(calls, 1);
}

TEST(LspServer, AFailingHandlerEndsServingWithItsMessage) {
    ServeOutcome outcome;
    const std::vector<Json> answers = transcript(
        {
            request(1, "initialize"),
            request(2, "textDocument/hover",
                    Json{{"textDocument", {{"uri", "file:///broken"}}}, {"position", {{"line", 0}, {"character", 0}}}}),
            request(3, "textDocument/hover", HOVER_PARAMS),
        },
        &outcome);
    EXPECT_EQ(outcome.handler_failure, "hover invariant broken");
    // The failing hover has its log line but no answer.
    ASSERT_EQ(answers.size(), 3U);  // initialize's call, its answer, the failing hover's call
    EXPECT_EQ(answers.back(), called("hover 0:0"));
}

}  // namespace
}  // namespace net_vane::lsp
