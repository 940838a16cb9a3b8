// Statement parsing plus text analysis of one large netlist, as the document analysis runs them
// for a root text: throughput and peak memory. The netlists are real corpus files (valid UTF-8
// only) repeated up to the size, built in memory when each benchmark starts.
//
// Counters: bytes_per_second (the MB/s figure), text_bytes, peak_rss (the kernel's high-water
// mark during this benchmark alone) and peak_over_text (that peak less the resident size before
// the text was built, over the text size, so the text itself counts once).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "spice/analysis.hpp"
#include "spice/includes.hpp"
#include "spice/text.hpp"
#include "test_support/corpus_files.hpp"
#include "test_support/process_memory.hpp"
#include "utf8/utf8.hpp"

namespace {

namespace fs = std::filesystem;

fs::path corpus_dir() {
    if (const char* dir = std::getenv("NET_VANE_CORPUS_DIR")) return dir;
#ifdef NET_VANE_CORPUS_DIR
    return NET_VANE_CORPUS_DIR;
#else
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus";
#endif
}

using net_vane::corpus::is_netlist;
using net_vane::corpus::read_file;
using net_vane::test_support::own_status_bytes;

// Corpus files in a fixed order, repeated until `size` bytes; cut after the last whole line.
std::string corpus_netlist(std::size_t size) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpus_dir())) {
        if (entry.is_regular_file() && is_netlist(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string text;
    text.reserve(size + 1);
    bool added = true;
    while (text.size() < size && added) {
        added = false;
        for (const fs::path& path : files) {
            std::string content = read_file(path);
            if (content.empty() || !utf8::is_valid(content)) continue;
            if (content.back() != '\n') content += '\n';
            text.append(content, 0, std::min(content.size(), size - text.size()));
            added = true;
            if (text.size() >= size) break;
        }
    }
    const std::size_t last_line_end = text.rfind('\n');
    text.resize(last_line_end == std::string::npos ? 0 : last_line_end + 1);
    text.shrink_to_fit();
    return text;
}

// The process's peak would be a bigger benchmark's when one ran before (and getrusage's would
// also hold the memory of whatever started this program, up to its exec). The kernel's own
// high-water mark counts this program alone and can be restarted from the current size.
void restart_high_water_mark() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The two calls of the reference road (each parses the text), or parse_text + analyze_parsed,
// which parse it once and give the same results.
enum class Road { TwoParses, OneParse };

template <Road road>
void BM_Analyze(benchmark::State& state) {
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const bool full = state.range(1) != 0;
    malloc_trim(0);  // what earlier benchmarks freed must not count as this one's baseline
    const std::int64_t baseline = own_status_bytes("VmRSS:");
    const std::string text = corpus_netlist(megabytes * 1024 * 1024);
    // What the document analysis decides in its default mode: extracted from the threshold on.
    const bool extracted = !full && text.size() >= spice::DEFAULT_EXTRACTED_BYTE_THRESHOLD;

    malloc_trim(0);
    restart_high_water_mark();
    for (auto _ : state) {
        if constexpr (road == Road::TwoParses) {
            const std::vector<spice::SpannedStatement> statements = spice::parse_statements(text);
            spice::Analysis analysis = spice::analyze_text(text, spice::Dialect::Hspice, statements, extracted);
            benchmark::DoNotOptimize(analysis);
        } else {
            spice::ParsedText parsed = spice::parse_text(text);
            spice::Analysis analysis = spice::analyze_parsed(text, spice::Dialect::Hspice, parsed.statements,
                                                             std::move(parsed.tree), extracted);
            benchmark::DoNotOptimize(analysis);
        }
    }
    const std::int64_t peak = own_status_bytes("VmHWM:");

    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["extracted"] = extracted ? 1 : 0;
    state.counters["peak_rss"] = static_cast<double>(peak);
    // The text itself included: the memory this analysis needs, as a multiple of its text.
    state.counters["peak_over_text"] = static_cast<double>(peak - baseline) / static_cast<double>(text.size());
}

// {megabytes, full}: the 20 MB netlist also in full mode, where instances are indexed.
void sizes(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"MB", "full"})
        ->Args({1, 0})
        ->Args({20, 0})
        ->Args({20, 1})
        ->Args({100, 0})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

BENCHMARK_TEMPLATE(BM_Analyze, Road::TwoParses)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Analyze, Road::OneParse)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
