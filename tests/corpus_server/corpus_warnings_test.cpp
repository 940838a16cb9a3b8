// The netlists that ngspice reads and simulates without complaint (simulatable.txt), opened in
// the real server at their real paths with the ngspice dialect: ngspice found every model and
// subcircuit, every name and every include of them, so a warning that a name is unknown, used
// twice or included in a cycle is a false alarm. The one known exception is the first line,
// which simulators take for a title but the analysis reads as a line like any other; those
// warnings are listed below, each with its reason. The summary printed per source folder
// counts the warnings by code and by netlist.
//
// The alarms must still sound where the fault is real: a model or subcircuit renamed away, an
// element name used twice in one scope, a file that includes itself.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "file_uri.hpp"
#include "spice/text.hpp"
#include "test_support/corpus_files.hpp"
#include "test_support/lsp_session.hpp"
#include "utf8/utf8.hpp"

namespace net_vane::corpus {
namespace {

using test_support::Json;
using test_support::LspSession;
using namespace std::chrono_literals;

const std::set<std::string, std::less<>> FALSE_ALARM_CODES{"spice/unknown-model", "spice/duplicate-name",
                                                           "spice/include-cycle"};

// A warning on the first line of a netlist: the simulator's title, read as an element line.
struct TitleLineAllowance {
    const char* netlist;  // corpus-relative path
    const char* code;
    const char* reason;
};

// Every one is a title beginning with "M", read as a MOSFET line: one of its words is then
// taken for the model.
// clang-format off
const std::vector<TitleLineAllowance> TITLE_LINE_ALLOWANCES{
    {"ngspice/examples/TransmissionLines/cpl_ibm3.sp", "spice/unknown-model",
     "title «Mixed single and coupled transmission lines» read as an M line"},
    {"ngspice/examples/TransmissionLines/ltra1_1_line.sp", "spice/unknown-model",
     "title «MOSdriver -- lossy line LTRA model -- C load» read as an M line"},
    {"ngspice/examples/TransmissionLines/txl1_1_line.sp", "spice/unknown-model",
     "title «MOSdriver -- lossy line TXL model -- C load» read as an M line"},
    {"ngspice/examples/cider/bjt/meclgate.cir", "spice/unknown-model",
     "title «Motorola MECL III ECL gate» read as an M line"},
    {"ngspice/examples/cider/serial/meclgate.cir", "spice/unknown-model",
     "title «MOTOROLA MECL III ECL GATE» read as an M line"},
    {"ngspice/examples/memristor/memristor_x.sp", "spice/unknown-model",
     "title «Memristor with threshold as XSPICE code model» read as an M line"},
    {"ngspice/examples/xspice/original-examples/mosamp2.in", "spice/unknown-model",
     "title «mosamp2 - mos amplifier - transient» read as an M line"},
    {"ngspice/examples/xspice/original-examples/mosmem.in", "spice/unknown-model",
     "title «mosmem - mos memory cell» read as an M line"},
    {"ngspice/tests/general/mosamp.cir", "spice/unknown-model",
     "title «mosamp - mos amplifier - transient» read as an M line"},
    {"ngspice/tests/general/mosmem.cir", "spice/unknown-model",
     "title «mosmem - mos memory cell» read as an M line"},
    {"ngspice/tests/mes/subth.cir", "spice/unknown-model",
     "title «Mesfet level 1 subthreshold characteristics» read as an M line"},
    {"ngspice/tests/transmission/ltra1_1_line.cir", "spice/unknown-model",
     "title «MOSdriver -- lossy line LTRA model -- C load» read as an M line"},
    {"ngspice/tests/transmission/txl1_1_line.cir", "spice/unknown-model",
     "title «MOSdriver -- lossy line TXL model -- C load» read as an M line"},
    {"xyce_regression/Netlists/CircuitSim90/MOS2/nand.cir", "spice/unknown-model",
     "title «MOS 15 INPUT  NAND GATE» read as an M line"},
    {"xyce_regression/Netlists/CircuitSim90/MOS2/ring.cir", "spice/unknown-model",
     "title «MOS 17 STAGE RING OSCILLATOR» read as an M line"},
    {"xyce_regression/Netlists/SUBCKT/subckt_i2.cir", "spice/unknown-model",
     "title «main test of .func/.param resolution, per bug…» read as an M line"},
    {"xyce_regression/Netlists/SUBCKT/subckt_i3.cir", "spice/unknown-model",
     "title «main test of .func/.param resolution, per bug…» read as an M line"},
};
// clang-format on

std::vector<std::string> simulatable_netlists(const fs::path& root, std::string_view folder) {
    std::vector<std::string> netlists;
    const std::string listed = read_file(root / "simulatable.txt");
    for (std::string_view rest = listed; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = spice::trim(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.empty() && line.substr(0, folder.size() + 1) == std::string(folder) + "/") {
            netlists.emplace_back(line);
        }
    }
    return netlists;
}

const std::vector<std::string>& simulatable_folders() {
    static const std::vector<std::string> FOLDERS{"ngspice", "gf180mcu_fd_pr", "xyce_regression", "spicelib"};
    return FOLDERS;
}

std::string_view line_of(std::string_view text, std::uint64_t number) {
    for (; number > 0; --number) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            return {};
        }
        text.remove_prefix(newline + 1);
    }
    return spice::trim_end(text.substr(0, std::min(text.find('\n'), text.size())));
}

// A server with the ngspice dialect, as a designer simulating with ngspice would set it.
class NgspiceServer {
public:
    NgspiceServer() {
        const std::optional<Json> initialized = session_.initialize(Json{{"dialect", "ngspice"}});
        started_ = initialized && initialized->contains("result");
    }

    [[nodiscard]] bool started() const { return started_; }

    // Opens `text` as the document at `path` and returns the diagnostics published for it.
    std::optional<Json> diagnostics_of(const fs::path& path, const std::string& text) {
        const std::string uri = file_uri(path);
        const std::int64_t version = ++version_;
        session_.notify(
            "textDocument/didOpen",
            Json{{"textDocument", {{"uri", uri}, {"languageId", "spice"}, {"version", version}, {"text", text}}}});
        std::optional<Json> published =
            session_.wait_notification("textDocument/publishDiagnostics", OPEN_TIMEOUT, [&](const Json& message) {
                const Json& params = message["params"];
                return params.value("uri", "") == uri && params.value("version", Json()) == version;
            });
        session_.notify("textDocument/didClose", Json{{"textDocument", {{"uri", uri}}}});
        if (!published) {
            return std::nullopt;
        }
        return (*published)["params"]["diagnostics"];
    }

    [[nodiscard]] std::string stderr_text() const { return session_.stderr_text(); }

    std::optional<int> shut_down() {
        session_.shutdown_and_exit();
        return session_.wait_exit(60s);
    }

private:
    LspSession session_;
    bool started_ = false;
    std::int64_t version_ = 0;
};

struct Warning {
    std::string code;
    std::uint64_t line;
    std::string message;
};

std::vector<Warning> false_alarm_candidates(const Json& diagnostics) {
    std::vector<Warning> warnings;
    for (const Json& diagnostic : diagnostics) {
        const std::string code = diagnostic.value("code", "");
        if (FALSE_ALARM_CODES.count(code) != 0) {
            warnings.push_back(Warning{code, diagnostic["range"]["start"]["line"].get<std::uint64_t>(),
                                       diagnostic.value("message", "")});
        }
    }
    return warnings;
}

class SimulatableNetlists : public ::testing::TestWithParam<std::string> {};

TEST_P(SimulatableNetlists, EarnNoFalseAlarmBeyondTheirTitleLine) {
    NET_VANE_CORPUS_OR_SKIP(root);
    const std::string& folder = GetParam();
    const std::vector<std::string> netlists = simulatable_netlists(root, folder);
    ASSERT_FALSE(netlists.empty()) << "no simulatable netlists of " << folder << " listed under " << root;

    NgspiceServer server;
    ASSERT_TRUE(server.started()) << "no answer to initialize";

    std::vector<std::size_t> uses(TITLE_LINE_ALLOWANCES.size(), 0);
    std::map<std::string, std::size_t> by_code;
    std::map<std::string, std::map<std::string, std::size_t>> by_netlist;
    std::size_t allowed = 0;
    std::size_t skipped_not_utf8 = 0;
    for (const std::string& relative : netlists) {
        const std::string text = read_file(root / relative);
        if (!utf8::is_valid(text)) {
            ++skipped_not_utf8;  // cannot travel in the protocol
            continue;
        }
        const std::optional<Json> diagnostics = server.diagnostics_of(root / relative, text);
        ASSERT_TRUE(diagnostics && diagnostics->is_array())
            << relative << ": no diagnostics within " << OPEN_TIMEOUT.count() << " ms; server stderr:\n"
            << server.stderr_text();
        for (const Warning& warning : false_alarm_candidates(*diagnostics)) {
            ++by_code[warning.code];
            ++by_netlist[relative][warning.code];
            bool explained = false;
            for (std::size_t i = 0; i < TITLE_LINE_ALLOWANCES.size() && !explained; ++i) {
                const TitleLineAllowance& allowance = TITLE_LINE_ALLOWANCES[i];
                if (warning.line == 0 && relative == allowance.netlist && warning.code == allowance.code) {
                    ++uses[i];
                    explained = true;
                }
            }
            allowed += explained ? 1 : 0;
            EXPECT_TRUE(explained) << relative << ":" << warning.line + 1 << ": " << warning.code << ": "
                                   << warning.message << "\n    | " << line_of(text, warning.line);
        }
    }
    EXPECT_EQ(server.shut_down(), std::optional<int>(0)) << "server stderr:\n" << server.stderr_text();

    for (std::size_t i = 0; i < TITLE_LINE_ALLOWANCES.size(); ++i) {
        const TitleLineAllowance& allowance = TITLE_LINE_ALLOWANCES[i];
        if (std::string_view(allowance.netlist).substr(0, folder.size() + 1) == folder + "/") {
            EXPECT_GT(uses[i], 0U) << "unused title-line allowance (" << allowance.reason << "): " << allowance.netlist
                                   << " / " << allowance.code;
        }
    }

    std::size_t total = 0;
    for (const auto& [code, count] : by_code) {
        total += count;
    }
    std::cout << folder << ": " << netlists.size() << " simulatable netlists (" << skipped_not_utf8
              << " skipped, not UTF-8), " << total << " warnings in " << by_netlist.size() << " netlists (" << allowed
              << " on allowed title lines)\n";
    for (const auto& [code, count] : by_code) {
        std::cout << "  " << code << ": " << count << "\n";
    }
    for (const auto& [netlist, codes] : by_netlist) {
        std::cout << "  " << netlist << ":";
        for (const auto& [code, count] : codes) {
            std::cout << " " << code << " " << count;
        }
        std::cout << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SimulatableNetlists, ::testing::ValuesIn(simulatable_folders()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A real netlist with one fault put in, opened at the netlist's own path so that its includes
// still resolve.
struct PlantedFault {
    const char* name;
    const char* netlist;  // corpus-relative path
    const char* replace;  // first occurrence replaced ...
    const char* with;     // ... by this text
    const char* code;     // the warning the fault must earn
    const char* message;  // its message
    std::uint64_t line;   // at this line (0-based)
};

// clang-format off
const std::vector<PlantedFault> PLANTED_FAULTS{
    {"model renamed away", "ngspice/tests/mos6/mos6inv.cir", ".MODEL P12L5 PMOS", ".MODEL P12L5_gone PMOS",
     "spice/unknown-model", "'P12L5' is not defined as a model or subcircuit", 7},
    {"subcircuit renamed away", "ngspice/tests/mos6/mos6inv.cir", ".SUBCKT NDINV", ".SUBCKT NDINV_gone",
     "spice/unknown-model", "'NDINV' is not defined as a model or subcircuit", 1},
    {"element name used twice in one scope", "ngspice/tests/general/fourbitadder.cir", "r2 8 0 1k",
     "r2 8 0 1k\nR2 9 0 1k", "spice/duplicate-name", "duplicate component name 'r2'", 17},
    {"netlist including itself", "ngspice/tests/regression/lib-processing/ex2a.cir", ".lib 'ex2.lib' MOS",
     ".lib 'ex2.lib' MOS\n.include 'ex2a.cir'", "spice/include-cycle", "", 13},
};
// clang-format on

TEST(SimulatableNetlists, RealFaultsStillEarnTheirWarnings) {
    NET_VANE_CORPUS_OR_SKIP(root);
    NgspiceServer server;
    ASSERT_TRUE(server.started()) << "no answer to initialize";
    for (const PlantedFault& fault : PLANTED_FAULTS) {
        SCOPED_TRACE(fault.name);
        std::string text = read_file(root / fault.netlist);
        const std::size_t at = text.find(fault.replace);
        ASSERT_NE(at, std::string::npos) << fault.netlist << " no longer holds «" << fault.replace << "»";
        text.replace(at, std::string_view(fault.replace).size(), fault.with);

        const std::optional<Json> diagnostics = server.diagnostics_of(root / fault.netlist, text);
        ASSERT_TRUE(diagnostics.has_value()) << "server stderr:\n" << server.stderr_text();
        bool found = false;
        for (const Warning& warning : false_alarm_candidates(*diagnostics)) {
            const bool message_matches = std::string_view(fault.message).empty()
                                             ? warning.message.find(fault.netlist) != std::string::npos
                                             : warning.message == fault.message;
            found = found || (warning.code == fault.code && warning.line == fault.line && message_matches);
        }
        EXPECT_TRUE(found) << "no " << fault.code << " «" << fault.message << "» on line " << fault.line + 1
                           << " among " << diagnostics->dump(1);
    }
    EXPECT_EQ(server.shut_down(), std::optional<int>(0));
}

}  // namespace
}  // namespace net_vane::corpus
