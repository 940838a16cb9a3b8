// Whole-document analysis with includes read from disk: a process-kit corner that pulls in
// its full model tree (also through an include cache kept between analyses), a 20 MB
// extracted netlist that also includes one, and a root with thousands of included files and
// as many unknown models.
//
//   ../shared/tools/gen-netlist 20 > /tmp/x.sp        (from the project's root)
//   NET_VANE_BIG_NETLIST=/tmp/x.sp build/default/bench/analyze_document_bench
//
// NET_VANE_CORPUS_DIR overrides where the corpus is looked up (default: ../shared/corpus
// beside the source tree). Peak memory is the process's own maximum resident set (VmHWM); run one
// benchmark per process (--benchmark_filter) to read it for that benchmark alone.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "spice/include_cache.hpp"
#include "spice/includes.hpp"
#include "test_support/disk_loader.hpp"
#include "test_support/process_memory.hpp"

namespace {

namespace fs = std::filesystem;

using spice::test_support::read_whole_file;
using spice::test_support::StampingDiskLoader;

fs::path corpus_dir() {
    if (const char* dir = std::getenv("NET_VANE_CORPUS_DIR")) {
        return dir;
    }
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus";
}

double peak_rss_mib() {
    return static_cast<double>(net_vane::test_support::own_status_bytes("VmHWM:")) / (1024.0 * 1024.0);
}

// With a cache, every analysis after the first finds the included files indexed.
void run(benchmark::State& state, const std::string& text, const fs::path& base_dir,
         spice::IncludeCache* cache = nullptr) {
    spice::AnalysisOptions options;
    options.base_dir = base_dir;
    std::size_t documents = 0;
    std::size_t included_bytes = 0;
    std::size_t warnings = 0;
    spice::DocumentAnalysis kept;  // holds the cached files between iterations
    for (auto _ : state) {
        StampingDiskLoader loader;
        spice::DocumentAnalysis result = spice::analyze_document(text, options, loader, cache);
        documents = result.includes.documents.size();
        included_bytes = 0;
        for (const spice::IncludedDocument& document : result.includes.documents) {
            included_bytes += document.text().size();
        }
        warnings = result.analysis.diagnostics.size();
        benchmark::DoNotOptimize(result);
        if (cache != nullptr) {
            kept = std::move(result);
        }
    }
    state.counters["documents"] = static_cast<double>(documents);
    state.counters["included_MiB"] = static_cast<double>(included_bytes) / (1024.0 * 1024.0);
    state.counters["diagnostics"] = static_cast<double>(warnings);
    state.counters["peak_rss_MiB"] = peak_rss_mib();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size() + included_bytes));
}

void require(benchmark::State& state, const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) {
        state.SkipWithError(("missing " + path.string()).c_str());
    }
}

void BM_Sky130CornerTt(benchmark::State& state) {
    const fs::path library = corpus_dir() / "sky130_fd_pr" / "models" / "sky130.lib.spice";
    require(state, library);
    const std::string text = "* inverter on the tt corner\n.lib '" + library.string() +
                             "' tt\nXM1 out in vss vss sky130_fd_pr__nfet_01v8 w=1 l=0.15\n"
                             "XM2 out in vdd vdd sky130_fd_pr__pfet_01v8 w=2 l=0.15\n.end\n";
    run(state, text, library.parent_path());
}
BENCHMARK(BM_Sky130CornerTt)->Unit(benchmark::kMillisecond);

void BM_Sky130CornerTtCached(benchmark::State& state) {
    const fs::path library = corpus_dir() / "sky130_fd_pr" / "models" / "sky130.lib.spice";
    require(state, library);
    const std::string text = "* inverter on the tt corner\n.lib '" + library.string() +
                             "' tt\nXM1 out in vss vss sky130_fd_pr__nfet_01v8 w=1 l=0.15\n.end\n";
    spice::IncludeCache cache;
    run(state, text, library.parent_path(), &cache);
}
BENCHMARK(BM_Sky130CornerTtCached)->Unit(benchmark::kMillisecond);

// A root including N one-model files and naming N subcircuits that nothing defines: every
// unknown-model warning is tested against the included definitions.
void BM_ManyIncludesUnknownModels(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("net-vane-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i) + ".sp";
        std::ofstream(dir / name) << ".model m" << i << " nmos\n";
        text += ".include " + name + "\n";
    }
    for (std::size_t i = 0; i < count; ++i) {
        text += "X" + std::to_string(i) + " a b unknown" + std::to_string(i) + "\n";
    }
    run(state, text, dir);
    fs::remove_all(dir);
}
BENCHMARK(BM_ManyIncludesUnknownModels)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);

void BM_Gf180Typical(benchmark::State& state) {
    // Its corner section pulls further sections of the same 1.35 MB file.
    const fs::path models = corpus_dir() / "gf180mcu_fd_pr" / "models" / "ngspice";
    require(state, models / "sm141064.ngspice");
    const std::string text =
        "* gf180 typical\n.include 'design.ngspice'\n.lib 'sm141064.ngspice' typical\n"
        "M1 d g s b nmos_3p3 w=1u l=0.28u\n.end\n";
    run(state, text, models);
}
BENCHMARK(BM_Gf180Typical)->Unit(benchmark::kMillisecond);

void BM_Big20MiBWithIncludes(benchmark::State& state) {
    const char* big = std::getenv("NET_VANE_BIG_NETLIST");
    const fs::path library = corpus_dir() / "sky130_fd_pr" / "models" / "sky130.lib.spice";
    std::optional<std::string> body = big != nullptr ? read_whole_file(big) : std::nullopt;
    if (!body) {
        state.SkipWithError("set NET_VANE_BIG_NETLIST to the output of gen-netlist 20");
        return;
    }
    require(state, library);
    const std::string text = ".lib '" + library.string() + "' tt\n" + *body;
    body.reset();
    run(state, text, fs::path(big).parent_path());
}
BENCHMARK(BM_Big20MiBWithIncludes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
