// Editor requests against the real server on a large netlist: hover, definition and references
// latency (median and 99th percentile, one request per sample) and whole-document formatting,
// each measured from the moment the request is written until its answer is read.
//
//   ../shared/tools/gen-netlist 20 > /tmp/big.sp      (from the project's root)
//   NET_VANE_BIG_NETLIST=/tmp/big.sp build/default/bench/requests_bench
//
// NET_VANE_BINARY overrides the server program (default: ../net-vane/net-vane beside this
// benchmark's own directory).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/lsp_session.hpp"

namespace {

namespace fs = std::filesystem;
using net_vane::test_support::Json;
using net_vane::test_support::LspSession;
using Clock = std::chrono::steady_clock;

// One limit of two minutes for every wait: each request, the first diagnostics after opening, and
// the server's exit.
constexpr std::chrono::milliseconds TIMEOUT{120000};

// Zero-based, as LSP positions are sent.
struct Target {
    std::uint32_t line;
    std::uint32_t character;
};

struct Netlist {
    std::string uri;
    std::vector<Target> anywhere;    // a random spread of lines, for hover
    std::vector<Target> model_refs;  // the model name of M lines
    Target model_definition{};       // the name on the first .model line
};

// One pass over the lines records the first .model line and every line beginning with M; `line`
// ends as the line count, from which the hover lines are drawn. Column 8 lies inside the model
// name, after the seven characters of ".model ".
Netlist survey(const std::string& text, const std::string& uri) {
    Netlist netlist{uri, {}, {}, {}};
    std::vector<std::uint32_t> m_lines;
    std::uint32_t line = 0;
    bool found_model = false;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row); ++line) {
        if (!found_model && row.starts_with(".model ")) {
            netlist.model_definition = {line, 8};
            found_model = true;
        }
        if (row.starts_with("M")) m_lines.push_back(line);
    }
    // A fixed seed gives the same 400 hover positions and 64 model references on each run over the
    // same file.
    std::mt19937 random(42);
    std::uniform_int_distribution<std::uint32_t> any_line(0, line - 1);
    for (int i = 0; i < 400; ++i) netlist.anywhere.push_back({any_line(random), 1});
    for (std::size_t i = 0; i < 64 && !m_lines.empty(); ++i) {
        // "M0 y a vss vss nch ...": the sixth word is the model.
        netlist.model_refs.push_back({m_lines[random() % m_lines.size()], 19});
    }
    return netlist;
}

Json position_params(const std::string& uri, Target target) {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", target.line}, {"character", target.character}}}};
}

// Quantiles are read from the sorted samples at index q times the count, truncated and kept at or
// below the last index: with 2000 hover samples the median is element 1000 and p99 element 1980.
// No samples leaves the counters unset.
void report(benchmark::State& state, std::vector<double> samples_ms) {
    if (samples_ms.empty()) return;
    std::sort(samples_ms.begin(), samples_ms.end());
    const auto at = [&](double q) {
        return samples_ms[std::min(samples_ms.size() - 1, static_cast<std::size_t>(q * samples_ms.size()))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = samples_ms.back();
}

// One request per iteration; the iteration's time is the request's round trip.
void measure(benchmark::State& state, LspSession& session, const std::string& method, const std::vector<Json>& params) {
    std::vector<double> samples;
    std::size_t next = 0;
    for (auto _ : state) {
        // Parameters are taken in turn and wrap around, so 2000 hover iterations go five times
        // over the 400 positions.
        const Json& p = params[next++ % params.size()];
        const auto start = Clock::now();
        const std::optional<Json> answer = session.request(method, p, TIMEOUT);
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        // A missing answer, or one without a result, ends the benchmark with an error before any
        // latency is reported.
        if (!answer || !answer->contains("result")) {
            state.SkipWithError((method + " got no result").c_str());
            return;
        }
        benchmark::DoNotOptimize(answer);
        // With UseManualTime, this round trip, not the loop's wall time, becomes the iteration's
        // time.
        state.SetIterationTime(elapsed.count());
        samples.push_back(elapsed.count() * 1000.0);
        session.forget_received();  // the client's search for the next answer stays as short
    }
    report(state, std::move(samples));
}

// Without NET_VANE_BINARY, the server is looked for from this program's folder:
// build/default/bench/requests_bench gives build/default/net-vane/net-vane.
std::string default_binary(const char* argv0) {
    if (const char* binary = std::getenv("NET_VANE_BINARY")) return binary;
    return (fs::absolute(argv0).parent_path().parent_path() / "net-vane" / "net-vane").string();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* path = std::getenv("NET_VANE_BIG_NETLIST");
    if (path == nullptr) {
        std::cerr << "set NET_VANE_BIG_NETLIST to a netlist made by gen-netlist\n";
        return 1;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string uri = "file://" + fs::absolute(path).string();
    const Netlist netlist = survey(text, uri);

    LspSession session(default_binary(argv[0]));
    session.initialize();
    session.notify("textDocument/didOpen",
                   Json{{"textDocument", {{"uri", uri}, {"languageId", "spice"}, {"version", 1}, {"text", text}}}});
    // The first published diagnostics are taken as the end of the opened text's analysis, so the
    // requests timed below do not wait for it.
    if (!session.wait_notification("textDocument/publishDiagnostics", TIMEOUT)) {
        std::cerr << "no diagnostics for the opened netlist\n";
        return 1;
    }

    std::vector<Json> hovers;
    for (const Target& target : netlist.anywhere) hovers.push_back(position_params(uri, target));
    std::vector<Json> definitions;
    for (const Target& target : netlist.model_refs) definitions.push_back(position_params(uri, target));
    // References start from the first .model name and ask for the declaration too; the same
    // parameters are sent on each of its 40 iterations.
    Json references = position_params(uri, netlist.model_definition);
    references["context"] = {{"includeDeclaration", true}};
    // Formatting asks for two-space indents made of spaces.
    const Json formatting{{"textDocument", {{"uri", uri}}}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}};

    // The lambdas capture the session and parameter lists by reference; these stay alive because
    // RunSpecifiedBenchmarks runs in this same scope.
    benchmark::RegisterBenchmark(
        "hover", [&](benchmark::State& state) { measure(state, session, "textDocument/hover", hovers); })
        ->UseManualTime()
        ->Iterations(2000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "definition", [&](benchmark::State& state) { measure(state, session, "textDocument/definition", definitions); })
        ->UseManualTime()
        ->Iterations(400)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "references",
        [&](benchmark::State& state) { measure(state, session, "textDocument/references", {references}); })
        ->UseManualTime()
        ->Iterations(40)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "formatting",
        [&](benchmark::State& state) { measure(state, session, "textDocument/formatting", {formatting}); })
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The server is shut down only after every benchmark has run on the one session, and its exit
    // is then awaited.
    session.shutdown_and_exit();
    session.wait_exit(TIMEOUT);
    return 0;
}
