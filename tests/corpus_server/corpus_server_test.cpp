// Every real netlist of the corpus, opened in the real server at its real path (one server
// session per source folder): each open is answered with its diagnostics in time, every
// diagnostic range lies inside the document, the includes the kits ship are found, and the
// server ends with status 0. Files that are not UTF-8 cannot travel in the protocol and are
// skipped (and counted).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "file_uri.hpp"
#include "spice/text.hpp"
#include "test_support/corpus_files.hpp"
#include "test_support/lsp_session.hpp"
#include "test_support/server_include_allowances.hpp"
#include "utf8/utf8.hpp"

namespace net_vane::corpus {
namespace {

using test_support::Json;
using test_support::LspSession;
using namespace std::chrono_literals;

// Line lengths in UTF-16 code units, lines split at "\n" as protocol positions count them.
std::vector<std::uint64_t> utf16_line_lengths(std::string_view text) {
    // One entry to begin with: empty text is one line of length 0. A trailing newline adds an
    // empty last line, so the position just after it is still inside the document.
    std::vector<std::uint64_t> lengths{0};
    // An unsigned char makes the bit tests on bytes at or above 0x80 behave.
    for (const unsigned char c : text) {
        if (c == '\n') {
            lengths.push_back(0);
        } else if ((c & 0xC0) != 0x80) {
            lengths.back() += c >= 0xF0 ? 2 : 1;
        }
    }
    return lengths;
}

// The line must exist, and the character may equal the line length, which marks the end of the
// line.
bool inside(const Json& position, const std::vector<std::uint64_t>& lines) {
    if (!position.is_object() || !position["line"].is_number_unsigned() ||
        !position["character"].is_number_unsigned()) {
        return false;
    }
    const auto line = position["line"].get<std::uint64_t>();
    return line < lines.size() && position["character"].get<std::uint64_t>() <= lines[line];
}

// Compares (line, character) pairs lexicographically. It calls get without checks, so it relies on
// inside having accepted both positions first, which the short-circuit && below ensures.
bool ordered(const Json& start, const Json& end) {
    const auto key = [](const Json& p) {
        return std::pair{p["line"].get<std::uint64_t>(), p["character"].get<std::uint64_t>()};
    };
    return key(start) <= key(end);
}

class CorpusServer : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusServer, EveryNetlistGetsSoundDiagnosticsAndItsIncludesResolve) {
    NET_VANE_CORPUS_OR_SKIP(root);
    const std::string& folder = GetParam();
    const std::vector<fs::path> files = netlists_in(root, folder);
    ASSERT_FALSE(files.empty()) << "no corpus at " << (root / folder);

    // One server session serves every file of this folder, opened and closed in turn.
    LspSession session;
    const std::optional<Json> initialized = session.initialize();
    ASSERT_TRUE(initialized && initialized->contains("result")) << "no answer to initialize";

    // Counts matches per allowance so that allowances matching nothing can be reported after the
    // loop.
    std::vector<std::size_t> uses(INCLUDE_ALLOWANCES.size(), 0);
    std::size_t opened = 0;
    std::size_t skipped_not_utf8 = 0;
    std::size_t diagnostics_seen = 0;
    // The version rises across all files, so a publication is matched only to the open that caused
    // it.
    std::int64_t version = 0;
    for (const fs::path& file : files) {
        const std::string relative = fs::relative(file, root).string();
        const std::string text = read_file(file);
        if (!utf8::is_valid(text)) {
            ++skipped_not_utf8;
            continue;
        }
        // The URI names the real path, so the server resolves includes against the kit's own
        // files.
        const std::string uri = file_uri(file);
        ++version;
        session.notify(
            "textDocument/didOpen",
            Json{{"textDocument", {{"uri", uri}, {"languageId", "spice"}, {"version", version}, {"text", text}}}});
        const std::optional<Json> published =
            session.wait_notification("textDocument/publishDiagnostics", OPEN_TIMEOUT, [&](const Json& message) {
                const Json& params = message["params"];
                // A publication without a version yields null here, which never equals the number.
                return params.value("uri", "") == uri && params.value("version", Json()) == version;
            });
        ASSERT_TRUE(published.has_value())
            << relative << ": no diagnostics within " << OPEN_TIMEOUT.count() << " ms; server stderr:\n"
            << session.stderr_text();
        ++opened;

        const std::vector<std::uint64_t> lines = utf16_line_lengths(text);
        const Json& diagnostics = (*published)["params"]["diagnostics"];
        ASSERT_TRUE(diagnostics.is_array()) << relative;
        diagnostics_seen += diagnostics.size();
        for (const Json& diagnostic : diagnostics) {
            const Json& range = diagnostic["range"];
            EXPECT_TRUE(inside(range["start"], lines) && inside(range["end"], lines) &&
                        ordered(range["start"], range["end"]))
                << relative << ": range outside the document: " << diagnostic.dump();
            // Only missing includes need an allowance; every other diagnostic is only checked for
            // its range.
            if (diagnostic.value("code", "") != "spice/include-not-found") {
                continue;
            }
            const std::string message = diagnostic.value("message", "");
            bool explained = false;
            // The first allowance whose folder matches and whose two patterns fully match the
            // relative path and the message explains the diagnostic; later allowances are not
            // counted for it.
            for (std::size_t i = 0; i < INCLUDE_ALLOWANCES.size() && !explained; ++i) {
                const IncludeAllowance& allowance = INCLUDE_ALLOWANCES[i];
                if (allowance.folder == folder && std::regex_match(relative, std::regex(allowance.root)) &&
                    std::regex_match(message, std::regex(allowance.message))) {
                    ++uses[i];
                    explained = true;
                }
            }
            EXPECT_TRUE(explained) << relative << ": " << message;
        }

        // Closing must bring a publication with no version and an empty list, clearing the
        // document's diagnostics.
        session.notify("textDocument/didClose", Json{{"textDocument", {{"uri", uri}}}});
        const std::optional<Json> cleared =
            session.wait_notification("textDocument/publishDiagnostics", OPEN_TIMEOUT, [&](const Json& message) {
                const Json& params = message["params"];
                return params.value("uri", "") == uri && !params.contains("version");
            });
        ASSERT_TRUE(cleared.has_value()) << relative << ": no empty publication after didClose";
        EXPECT_TRUE((*cleared)["params"]["diagnostics"].empty()) << relative;
    }

    // Shutdown and exit must end the server with status 0 within 60 s, and all of its output must
    // have parsed.
    session.shutdown_and_exit();
    const std::optional<int> status = session.wait_exit(60s);
    EXPECT_EQ(status, std::optional<int>(0)) << "server stderr:\n" << session.stderr_text();
    EXPECT_FALSE(session.malformed_output());

    // An allowance that no longer matches means a problem on purpose went unreported.
    for (std::size_t i = 0; i < INCLUDE_ALLOWANCES.size(); ++i) {
        // Only this folder's allowances are checked, since other folders run in their own test
        // instances.
        if (INCLUDE_ALLOWANCES[i].folder == folder) {
            EXPECT_GT(uses[i], 0U) << "unused allowance (" << INCLUDE_ALLOWANCES[i].reason
                                   << "): " << INCLUDE_ALLOWANCES[i].root << " / " << INCLUDE_ALLOWANCES[i].message;
        }
    }
    std::cout << folder << ": " << opened << " netlists opened, " << diagnostics_seen << " diagnostics, "
              << skipped_not_utf8 << " skipped (not UTF-8)\n";
}

// Each folder name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Sources, CorpusServer, ::testing::ValuesIn(source_folders()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace net_vane::corpus
