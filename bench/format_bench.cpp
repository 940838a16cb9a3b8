// format_document alone, in process, on the valid-UTF-8 corpus netlists repeated to 100 MB
// (bench/format_bench.py times the whole `net-vane format` command on the same kind of input).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "spice/format.hpp"
#include "utf8/utf8.hpp"

namespace {

namespace fs = std::filesystem;

// Reads every regular file under the corpus directory except the manifest, simulatable.txt and
// names starting with LICENSE or README (rfind at position 0 only matches at the start), keeps the
// valid-UTF-8 ones with a final newline, and repeats them until at least `size` bytes.
std::string corpus_text(std::size_t size) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(NET_VANE_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "MANIFEST.md" && name != "simulatable.txt" &&
            name.rfind("LICENSE", 0) != 0 && name.rfind("README", 0) != 0) {
            files.push_back(entry.path());
        }
    }
    // Sorting the paths keeps the order, and so the input, the same from run to run.
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        std::string text = buffer.str();
        if (!text.empty() && utf8::is_valid(text)) {
            if (text.back() != '\n') {
                text.push_back('\n');
            }
            texts.push_back(std::move(text));
        }
    }
    std::string out;
    // The loop appends whole files and stops only once it has passed `size`, so the text can end
    // up to one file longer; the 4 MiB of spare room absorbs an overshoot that small without a
    // reallocation.
    out.reserve(size + (4u << 20));
    // With no usable file the loop never runs and the text stays empty.
    while (out.size() < size && !texts.empty()) {
        for (const std::string& text : texts) {
            out += text;
            if (out.size() >= size) {
                break;
            }
        }
    }
    return out;
}

void BM_FormatDocument(benchmark::State& state) {
    // 100u << 20 is 104,857,600 bytes; the text is built before the loop, so reading the corpus is
    // not timed.
    const std::string text = corpus_text(100u << 20);
    const spice::FormatOptions options;
    for (auto _ : state) {
        std::string formatted = spice::format_document(text, options);
        benchmark::DoNotOptimize(formatted.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// MinTime(3.0) keeps repeating the formatting for at least three seconds.
BENCHMARK(BM_FormatDocument)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
