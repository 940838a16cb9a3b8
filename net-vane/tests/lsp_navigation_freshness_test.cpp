// Navigation reuses the stored analysis while nothing it read has changed. Through the real
// program: one long session sees a series of changes to what its document reads (the disk,
// open texts, settings), and after each its navigation answers must be those of a new session
// that analyses the same state afresh.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "server/file_uri.hpp"
#include "test_support/lsp_session.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

using test_support::Json;
using test_support::LspSession;
using test_support::TempDir;

// The trailing numbers are line indexes. navigation_answers probes (3,12) inside "nch", (4,8)
// inside "late" and (5,8) inside "far". lib.sp exists from the start, later.sp appears in a later
// step, and found.sp exists only under libs/, so it resolves only once that directory is
// configured.
constexpr std::string_view TOP_FILE =
    ".include lib.sp\n"    // 0
    ".include later.sp\n"  // 1
    ".include found.sp\n"  // 2
    "M1 d g s b nch\n"     // 3
    "X1 a b late\n"        // 4
    "X2 a b far\n";        // 5

// What an editor has: open texts and settings. Applied whole to a new session, or change by
// change to a running one.
struct EditorState {
    // Ordered by URI, so every fresh session opens the texts in the same order with the same
    // versions.
    std::map<std::string, std::string> open;  // URI -> text
    // Passed to initialize in fresh sessions. The long session gets the same value through
    // didChangeConfiguration under "netVane".
    Json settings = Json::object();
};

// Opening waits for the publish of this very URI, so its analysis is done before any navigation
// request. The predicate skips publishes for other documents, which a changed include could also
// trigger.
void open_document(LspSession& session, const std::string& uri, const std::string& text, int version) {
    session.notify(
        "textDocument/didOpen",
        Json{{"textDocument", {{"uri", uri}, {"languageId", "spice"}, {"version", version}, {"text", text}}}});
    ASSERT_TRUE(session.wait_notification("textDocument/publishDiagnostics", LspSession::DEFAULT_TIMEOUT,
                                          [&](const Json& m) { return m["params"]["uri"] == uri; }));
}

// Definition at three references and the document's symbols and references, as one value.
Json navigation_answers(LspSession& session, const std::string& uri) {
    // Seven entries in a fixed order: definition and references for each of the three positions,
    // then the document symbols.
    Json answers = Json::array();
    for (const auto& [line, character] : {std::pair{3, 12}, std::pair{4, 8}, std::pair{5, 8}}) {
        const Json position{{"line", line}, {"character", character}};
        answers.push_back(
            session.request("textDocument/definition", Json{{"textDocument", {{"uri", uri}}}, {"position", position}})
                .value_or(Json())["result"]);
        answers.push_back(session
                              .request("textDocument/references", Json{{"textDocument", {{"uri", uri}}},
                                                                       {"position", position},
                                                                       {"context", {{"includeDeclaration", true}}}})
                              .value_or(Json())["result"]);
    }
    answers.push_back(session.request("textDocument/documentSymbol", Json{{"textDocument", {{"uri", uri}}}})
                          .value_or(Json())["result"]);
    return answers;
}

// A new program that gets the same settings and open texts, with versions 1, 2, … in URI order. It
// reads the same files on disk, since the directory is shared.
Json fresh_answers(const EditorState& state, const std::string& uri) {
    LspSession session;
    session.initialize(state.settings);
    int version = 1;
    for (const auto& [open_uri, text] : state.open) open_document(session, open_uri, text, version++);
    Json answers = navigation_answers(session, uri);
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0) << session.stderr_text();
    return answers;
}

TEST(NavigationFreshness, AnswersAreThoseOfAFreshAnalysisAfterEveryChange) {
    TempDir dir;
    // URIs are built from the directory's canonical path, so each file has a single spelling
    // whether it is named by an open text or reached through an include.
    const std::filesystem::path root = std::filesystem::canonical(dir.path());
    dir.write("lib.sp", ".model nch nmos\n");
    std::filesystem::create_directories(dir.path() / "libs");
    dir.write("libs/found.sp", ".subckt far a b\n.ends\n");
    // path_to_file_uri yields an optional here; it is dereferenced on the assumption that these
    // absolute paths convert.
    const std::string top = *path_to_file_uri(root / "top.sp");
    const std::string lib = *path_to_file_uri(root / "lib.sp");
    // top.sp exists on disk beside its includes, as well as open in the editor state.
    dir.write("top.sp", TOP_FILE);

    EditorState state;
    state.open[top] = std::string(TOP_FILE);
    LspSession session;
    session.initialize(state.settings);
    open_document(session, top, state.open[top], 1);
    // Versions for the long session's later opens and edits start above the initial 1 and increase
    // with each use.
    int version = 10;

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // Each step changes one input the stored analysis read. The order matters: lib.sp is rewritten
    // on disk, then opened with other text, edited, and closed, so its disk text counts again.
    const Step steps[] = {
        {"nothing changes", [] {}},
        {"an included file is rewritten on disk", [&] { dir.write("lib.sp", "* moved\n\n.model nch nmos level=2\n"); }},
        {"a missing include appears", [&] { dir.write("later.sp", ".subckt late x y\n.ends\n"); }},
        {"a library path is configured",
         [&] {
             // An absolute path, so fresh sessions and the long session resolve found.sp alike.
             state.settings = Json{{"libraryPaths", Json::array({(root / "libs").string()})}};
             session.notify("workspace/didChangeConfiguration", Json{{"settings", {{"netVane", state.settings}}}});
         }},
        {"an included file is opened with other text",
         [&] {
             state.open[lib] = "\n\n\n.model nch pmos\n";
             open_document(session, lib, state.open[lib], version++);
         }},
        {"the open included file is edited",
         [&] {
             // Replaces the open text whole, so "nch" becomes a subcircuit instead of a model.
             state.open[lib] = ".subckt nch a b\n.ends\n";
             session.notify("textDocument/didChange",
                            Json{{"textDocument", {{"uri", lib}, {"version", version++}}},
                                 {"contentChanges", Json::array({{{"text", state.open[lib]}}})}});
         }},
        {"the included file is closed again, its disk text counts",
         [&] {
             // Removed from the state too, so fresh sessions read lib.sp from disk, as the long
             // session must after didClose.
             state.open.erase(lib);
             session.notify("textDocument/didClose", Json{{"textDocument", {{"uri", lib}}}});
         }},
    };
    // Starts null; the first step is exempt from the "changed" check.
    Json previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const Json answers = navigation_answers(session, top);
        // Asking twice without a change must give identical answers when the stored analysis is
        // reused.
        EXPECT_EQ(answers, navigation_answers(session, top)) << "asked twice";
        EXPECT_EQ(answers, fresh_answers(state, top));
        // Every step but the first must change the answers; otherwise it would not show that the
        // stale analysis was dropped. Both sides are the same pointer only for the first step.
        EXPECT_TRUE(step.what == steps[0].what || answers != previous) << "the step changed nothing to compare";
        previous = answers;
    }
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0) << session.stderr_text();
}

}  // namespace
}  // namespace net_vane
