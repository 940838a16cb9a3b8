// Hover, navigation and formatting through the real program: a small project with an included
// file and a library section, opened over the protocol, asked what an editor asks.

#include <gtest/gtest.h>

#include <filesystem>

#include "server/file_uri.hpp"
#include "server/format_edits.hpp"
#include "spice/format.hpp"
#include "spice/reference_render.hpp"
#include "spice/reference_store.hpp"
#include "test_support/lsp_messages.hpp"
#include "test_support/lsp_session.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

using test_support::Json;
using test_support::LspSession;
using test_support::range;
using test_support::TempDir;

constexpr std::string_view TOP =
    ".include cells.sp\n"        // 0
    ".lib models.lib tt\n"       // 1
    ".model nch nmos level=1\n"  // 2
    "+ vto=0.7\n"                // 3
    "M1 d g s b nch w=1u\n"      // 4
    "M2 d g s b pch\n"           // 5
    ".subckt buf a b\n"          // 6
    "R2 a b 1k\n"                // 7
    ".ends\n"                    // 8
    "X1 in out buf\n"            // 9
    "X2 in out cell\n"           // 10
    "X3 a b nowhere\n"           // 11
    ".param vdd=1.8\n"           // 12
    "M5 d g s b nch\n"           // 13
    "Q9 c b e\n";                // 14

// A range within one line.
Json range(int line, int start, int end) { return range(line, start, line, end); }

Json location(const std::string& uri, std::uint32_t line, std::uint32_t start, std::uint32_t end) {
    return {{"uri", uri}, {"range", range(line, start, end)}};
}

// Each test gets a fresh temporary project and server process; the constructor leaves top.sp open
// and analysed, and the destructor requires a clean exit.
class EditorFeatures : public ::testing::Test {
protected:
    EditorFeatures() {
        dir_.write("cells.sp",
                   "* cells\n"
                   ".subckt cell a b\n"
                   "R1 a b 1k\n"
                   ".ends\n"
                   ".model Q9 npn\n"
                   ".subckt M5 d g s\n"
                   ".ends\n");
        dir_.write("models.lib", "* corners\n.lib tt\n.model pch pmos\n.endl tt\n");
        // The expected URIs are built from the canonical path, with symlinks in the temporary
        // directory's path resolved.
        const std::filesystem::path root = std::filesystem::canonical(dir_.path());
        top_ = uri_of(root / "top.sp");
        cells_ = uri_of(root / "cells.sp");
        models_ = uri_of(root / "models.lib");
        dir_.write("top.sp", TOP);
        // The session is initialized before any document is opened, and open waits for
        // diagnostics, so every test starts after top.sp has been analysed.
        session_.initialize();
        open(top_, TOP);
    }

    ~EditorFeatures() override {
        session_.shutdown_and_exit();
        EXPECT_EQ(session_.wait_exit(), 0) << session_.stderr_text();
    }

    // path_to_file_uri returns an optional, dereferenced here without a check; it is given only
    // canonical paths.
    static std::string uri_of(const std::filesystem::path& path) { return *path_to_file_uri(path); }

    // Opens a document and waits for its first diagnostics.
    void open(const std::string& uri, std::string_view text) {
        const Json document{{"uri", uri}, {"languageId", "spice"}, {"version", 1}, {"text", text}};
        session_.notify("textDocument/didOpen", Json{{"textDocument", document}});
        // Diagnostics for other documents may come first, so the wait matches on the URI.
        ASSERT_TRUE(session_.wait_notification("textDocument/publishDiagnostics", LspSession::DEFAULT_TIMEOUT,
                                               [&](const Json& m) { return m["params"]["uri"] == uri; }));
    }

    Json result(const std::string& method, const Json& params) {
        const std::optional<Json> answer = session_.request(method, params);
        // A missing answer, or one without a result, fails here and yields the string no answer,
        // which equals no expected value, so the caller's comparison fails too instead of reading
        // an empty value.
        EXPECT_TRUE(answer && answer->contains("result")) << method << ": " << (answer ? answer->dump() : "none");
        return answer && answer->contains("result") ? (*answer)["result"] : Json("no answer");
    }

    Json at(const std::string& method, const std::string& uri, std::uint32_t line, std::uint32_t character,
            Json extra = Json::object()) {
        // textDocument and position are set last and override any given in extra, which carries
        // other fields such as the references context.
        extra["textDocument"] = {{"uri", uri}};
        extra["position"] = {{"line", line}, {"character", character}};
        return result(method, extra);
    }

    Json format(const std::string& uri, std::uint32_t tab_size, bool ranged = false) {
        Json params{{"textDocument", {{"uri", uri}}},
                    {"options", {{"tabSize", tab_size}, {"insertSpaces", tab_size % 2 == 0}}}};
        if (ranged) params["range"] = range(0, 0, 3);
        return result(ranged ? "textDocument/rangeFormatting" : "textDocument/formatting", params);
    }

    TempDir dir_;
    LspSession session_;
    std::string top_;
    std::string cells_;
    std::string models_;
};

Json hover_of(const std::string& markdown, const Json& token_range) {
    return {{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", token_range}};
}

TEST_F(EditorFeatures, HoverShowsReferenceTextsAndSummaries) {
    // The fixture's session names no dialect, and the expected .model hover is the HSPICE
    // rendering of the entry.
    const spice::ReferenceEntry* model =
        spice::lookup_reference(spice::reference_store(), spice::Dialect::Hspice, false, ".model");
    ASSERT_NE(model, nullptr);
    struct Case {
        std::uint32_t line;
        std::uint32_t character;
        Json expected;
    };
    const Case cases[] = {
        // Anywhere on a .model line: the reference text, over the directive token.
        {2, 9, hover_of(spice::render_reference(*model, spice::Dialect::Hspice), range(2, 0, 6))},
        {3, 3, nullptr},  // a continuation line
        // M has no reference entry: the model reference shows its own line, even for a model
        // defined in an included library.
        {4, 12, hover_of("**.model `nch`** (file-local)\n\n```\nM1 d g s b nch w=1u\n```", range(4, 0, 1))},
        {5, 11, hover_of("**.model `pch`** (file-local)\n\n```\nM2 d g s b pch\n```", range(5, 0, 1))},
        {4, 1, nullptr},  // an element name that nothing includes
        // Element names defined in the included file.
        {13, 1, hover_of("**`.subckt M5`** (included)\n\nPorts: `d, g, s`", range(13, 0, 1))},
        {14, 0, hover_of("**`.model Q9`** (included)\n\n```\n.model Q9 npn\n```", range(14, 0, 1))},
        {15, 0, nullptr},  // the empty last line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at("textDocument/hover", top_, c.line, c.character), c.expected) << c.line << ":" << c.character;
    }
}

TEST_F(EditorFeatures, DefinitionFollowsIncludesLocalAndIncludedNames) {
    struct Case {
        std::uint32_t line;
        std::uint32_t character;
        Json expected;
    };
    const Case cases[] = {
        {0, 10, location(cells_, 0, 0, 0)},    // the include path: top of the file
        {1, 16, location(models_, 1, 5, 7)},   // the section token: its header's name
        {1, 9, location(models_, 0, 0, 0)},    // the library path
        {4, 12, location(top_, 2, 7, 10)},     // a local .model
        {9, 11, location(top_, 6, 8, 11)},     // a local .subckt
        {10, 11, location(cells_, 1, 8, 12)},  // a subcircuit in the included file
        {5, 11, location(models_, 2, 7, 10)},  // a model in the library section
        {11, 8, location(top_, 11, 7, 14)},    // defined nowhere: the first reference
        {9, 0, nullptr},                       // an element's own name
        {12, 8, location(top_, 12, 7, 10)},    // a .param
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at("textDocument/definition", top_, c.line, c.character), c.expected) << c.line << ":" << c.character;
    }
}

TEST_F(EditorFeatures, ReferencesAndSymbolsOfADocument) {
    // The URI has no file behind it; the document exists only as opened text.
    const std::string uri = "file:///nowhere/refs.sp";
    open(uri,
         ".model amp nmos\n"
         ".subckt amp a b\n"
         "R1 a b 1\n"
         ".ends\n"
         "X1 a b amp\n"
         "M1 d g s b AMP\n");
    const Json uses = Json::array({location(uri, 4, 7, 10), location(uri, 5, 11, 14)});
    const Json with_definitions = Json::array(
        {location(uri, 0, 7, 10), location(uri, 1, 8, 11), location(uri, 4, 7, 10), location(uri, 5, 11, 14)});
    EXPECT_EQ(at("textDocument/references", uri, 4, 8, {{"context", {{"includeDeclaration", false}}}}), uses);
    EXPECT_EQ(at("textDocument/references", uri, 5, 12, {{"context", {{"includeDeclaration", true}}}}),
              with_definitions);
    EXPECT_EQ(at("textDocument/references", uri, 4, 0, {{"context", {{"includeDeclaration", true}}}}), Json::array());

    const Json symbols = result("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    ASSERT_TRUE(symbols.is_array());
    ASSERT_EQ(symbols.size(), 4U) << symbols.dump();
    EXPECT_EQ(symbols[0]["name"], "amp");
    // Kinds are LSP SymbolKind numbers: 5 for the model, 3 for the subcircuit and 8 for its
    // element.
    EXPECT_EQ(symbols[0]["kind"], 5);
    EXPECT_FALSE(symbols[0].contains("children"));
    EXPECT_EQ(symbols[1]["kind"], 3);
    EXPECT_EQ(symbols[1]["selectionRange"], range(1, 8, 11));
    // The subcircuit's range encloses its body through the .ends line.
    EXPECT_EQ(symbols[1]["range"], range(1, 0, 3, 5));
    // The child's range is its whole line, R1 a b 1, characters 0 to 8.
    EXPECT_EQ(symbols[1]["children"][0]["range"], range(2, 0, 8));
    ASSERT_EQ(symbols[1]["children"].size(), 1U);
    EXPECT_EQ(symbols[1]["children"][0]["name"], "R1");
    EXPECT_EQ(symbols[1]["children"][0]["kind"], 8);
    EXPECT_FALSE(symbols[1]["children"][0].contains("children"));
    EXPECT_EQ(symbols[2]["name"], "X1");
    EXPECT_EQ(symbols[3]["name"], "M1");
}

TEST_F(EditorFeatures, NavigationSeesAChangeBeforeItsAnalysisRuns) {
    session_.notify("textDocument/didChange",
                    Json{{"textDocument", {{"uri", top_}, {"version", 2}}},
                         {"contentChanges", Json::array({{{"text", ".model zz nmos\nM1 d g s b zz\n"}}})}});
    EXPECT_EQ(at("textDocument/definition", top_, 1, 12), location(top_, 0, 7, 9));
}

TEST_F(EditorFeatures, FormattingReplacesTheWholeDocumentOnce) {
    // The last line ends at character 4: the asterisk and the space take two UTF-16 units and the
    // four-byte emoji another two, which is where the whole-document edit ends.
    const std::string text = "r1 a   b 1\n.model nch nmos\n* \xF0\x9F\x98\x80";  // no final line feed
    const std::string uri = "file:///nowhere/fmt.sp";
    open(uri, text);
    const Json expected = Json::array(
        {{{"range", range(0, 0, 2, 4)}, {"newText", spice::format_document(text, editor_format_options(2))}}});
    // A tab size of 0 is formatted as editor_format_options(2) gives.
    EXPECT_EQ(format(uri, 0), expected);
    EXPECT_EQ(format(uri, 0, true), expected);  // the range is ignored

    const std::string formatted = ".MODEL nch nmos\nR1 a b 1\n";
    open("file:///nowhere/done.sp", formatted);
    // Text already in formatted form gives an empty array of edits.
    EXPECT_EQ(format("file:///nowhere/done.sp", 4), Json::array());

    const std::string changed = "r1  a b 1\n";
    open("file:///nowhere/lf.sp", changed);
    EXPECT_EQ(format("file:///nowhere/lf.sp", 2)[0]["range"], range(0, 0, 1, 0));
}

TEST_F(EditorFeatures, FormattingIndentsByTheTabSizeUpToTheWidthLimit) {
    std::string text = "R1 a b 1k";
    // Thirty parameters push the line past the width limit, so the formatter breaks it into +
    // continuation lines.
    for (int i = 0; i < 30; ++i) text += " p" + std::to_string(i) + "=" + std::to_string(i);
    text += "\n";
    const std::string uri = "file:///nowhere/long.sp";
    open(uri, text);
    struct Case {
        std::uint32_t tab_size;
        std::uint64_t indent;
    };
    // Tab size to indent: 0 gives 2, 4 gives 4, and 4294967295 is held at 120.
    const Case cases[] = {{0, 2}, {4, 4}, {4294967295U, 120}};
    for (const Case& c : cases) {
        spice::FormatOptions options = editor_format_options(2);
        options.indent = c.indent;
        const Json edits = format(uri, c.tab_size);
        ASSERT_EQ(edits.size(), 1U) << c.tab_size;
        EXPECT_EQ(edits[0]["newText"], spice::format_document(text, options)) << c.tab_size;
        // A continuation line must begin with + followed by exactly the indent in spaces before
        // the next parameter.
        EXPECT_NE(edits[0]["newText"].get<std::string>().find("\n+" + std::string(c.indent, ' ') + "p"),
                  std::string::npos)
            << c.tab_size;
    }
}

// A document that was never opened gets a null result from each of these requests, not an error.
TEST_F(EditorFeatures, DocumentsThatAreNotOpenAnswerNull) {
    const std::string uri = "file:///nowhere/closed.sp";
    EXPECT_EQ(at("textDocument/hover", uri, 0, 0), nullptr);
    EXPECT_EQ(at("textDocument/definition", uri, 0, 0), nullptr);
    EXPECT_EQ(at("textDocument/references", uri, 0, 0, {{"context", {{"includeDeclaration", true}}}}), nullptr);
    EXPECT_EQ(result("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}), nullptr);
    EXPECT_EQ(format(uri, 2), nullptr);
    EXPECT_EQ(format(uri, 2, true), nullptr);
}

TEST(EditorHover, ReadsTheDialectOfTheSession) {
    LspSession session;
    // The dialect is passed in the initialize options, and the hover must render the ngspice
    // entry.
    session.initialize(Json{{"dialect", "ngspice"}});
    const std::string uri = "untitled:tran";
    const Json document{{"uri", uri}, {"languageId", "spice"}, {"version", 1}, {"text", "  .TRAN 1n 10n\n"}};
    session.notify("textDocument/didOpen", Json{{"textDocument", document}});
    const spice::ReferenceEntry* tran =
        spice::lookup_reference(spice::reference_store(), spice::Dialect::Ngspice, false, ".tran");
    ASSERT_NE(tran, nullptr);
    const std::optional<Json> answer = session.request(
        "textDocument/hover", Json{{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 12}}}});
    ASSERT_TRUE(answer);
    // Character 12 falls in 10n, yet the hover covers the directive token .TRAN at 2 to 7, past
    // the leading spaces; the uppercase directive finds the entry looked up as .tran.
    EXPECT_EQ((*answer)["result"], hover_of(spice::render_reference(*tran, spice::Dialect::Ngspice), range(0, 2, 7)));
    session.shutdown_and_exit();
    EXPECT_EQ(session.wait_exit(), 0);
}

}  // namespace
}  // namespace net_vane
