// analyze_document on one netlist file, as the server runs it for a document opened from that
// path: the file's folder as base directory, includes read from disk, default options. One
// benchmark per process, so that the process's peak resident memory (read from outside, e.g.
// by bench/run_all.py) belongs to this analysis: the text itself plus everything the analysis
// builds.
//
//   ../shared/tools/gen-netlist 20 > /tmp/big.sp      (from the project's root)
//   NET_VANE_NETLIST=/tmp/big.sp taskset -c 0 build/default/bench/analyze_file_bench
//
// NET_VANE_ANALYSIS_MODE: "auto" (default: extracted from 16 MiB on), "full" or "extracted".
// NET_VANE_REPETITIONS: how many analyses are timed (default 3), each one repetition.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "spice/dialect.hpp"
#include "spice/includes.hpp"
#include "test_support/disk_loader.hpp"

namespace {

namespace fs = std::filesystem;

using spice::test_support::DiskLoader;

void analyze(benchmark::State& state, const std::string& text, const spice::AnalysisOptions& options) {
    bool extracted = false;
    std::size_t diagnostics = 0;
    for (auto _ : state) {
        DiskLoader loader;
        spice::DocumentAnalysis result = spice::analyze_document(text, options, loader);
        extracted = result.analysis.extracted;
        diagnostics = result.analysis.diagnostics.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["extracted"] = extracted ? 1 : 0;
    state.counters["diagnostics"] = static_cast<double>(diagnostics);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* path = std::getenv("NET_VANE_NETLIST");
    const std::optional<std::string> text = path != nullptr ? spice::test_support::read_whole_file(path) : std::nullopt;
    if (!text) {
        std::cerr << "set NET_VANE_NETLIST to a readable netlist file\n";
        return 1;
    }
    spice::AnalysisOptions options;
    options.base_dir = spice::canonical_or_raw(fs::absolute(path).parent_path());
    const char* mode = std::getenv("NET_VANE_ANALYSIS_MODE");
    options.analysis_mode = spice::parse_analysis_mode(mode != nullptr ? mode : "auto");
    const char* repetitions = std::getenv("NET_VANE_REPETITIONS");
    const int count = repetitions != nullptr ? std::max(1, std::atoi(repetitions)) : 3;

    benchmark::RegisterBenchmark("analyze_document", [&](benchmark::State& state) { analyze(state, *text, options); })
        ->Iterations(1)
        ->Repetitions(count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
