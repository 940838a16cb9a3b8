// The protocol layer's own cost: the round trip of a small request through framing, decoding,
// dispatch and the answer; the throughput of a large "textDocument/didOpen" body through framing
// and decoding; and the writing of big answers (document symbols, diagnostics), beside the JSON
// library's tree and dump that wrote them before.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "lsp/frame_reader.hpp"
#include "lsp/message.hpp"
#include "lsp/outgoing.hpp"
#include "lsp/params_decode.hpp"
#include "lsp/protocol.hpp"
#include "lsp/server.hpp"
#include "support/write_all.hpp"
#include "test_support/run_process.hpp"

namespace {

using namespace net_vane::lsp;

// Answers every request with an empty result except hover, which gives a fixed markdown text and a
// zero-width range at the asked position, so a round trip costs the protocol layer and next to no
// handler work.
class NullHandler final : public ProtocolHandler {
public:
    InitializeResult initialize(const InitializeParams&) override { return {}; }
    void initialized(const InitializedParams&) override {}
    void shutdown() override {}
    void did_open(DidOpenTextDocumentParams) override {}
    void did_change(const DidChangeTextDocumentParams&) override {}
    void did_close(const DidCloseTextDocumentParams&) override {}
    std::optional<Location> definition(const DefinitionParams&) override { return std::nullopt; }
    std::optional<std::vector<Location>> references(const ReferenceParams&) override { return std::nullopt; }
    std::optional<Hover> hover(const HoverParams& params) override {
        return Hover{{"markdown", "**R** resistor"}, Range{params.position, params.position}};
    }
    std::optional<DirectResult> document_symbol(const DocumentSymbolParams&) override { return std::nullopt; }
    std::optional<std::vector<TextEdit>> formatting(const DocumentFormattingParams&) override { return std::nullopt; }
    std::optional<std::vector<TextEdit>> range_formatting(const DocumentRangeFormattingParams&) override {
        return std::nullopt;
    }
    void did_change_configuration(const DidChangeConfigurationParams&) override {}
    void did_change_watched_files(const DidChangeWatchedFilesParams&) override {}
};

// The header gives the body's length in bytes, then a blank line: the body {} becomes
// "Content-Length: 2\r\n\r\n{}".
std::string frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void BM_SmallRequestRoundTrip(benchmark::State& state) {
    int to_server[2];
    int from_server[2];
    if (::pipe(to_server) != 0 || ::pipe(from_server) != 0) {
        state.SkipWithError("pipe failed");
        return;
    }
    // The server runs serve on its own thread, reading requests from one pipe and writing answers
    // to the other.
    std::thread server([&] {
        (void)serve(to_server[0], from_server[1],
                    [](const ProtocolClient&) { return std::make_shared<NullHandler>(); });
        ::close(from_server[1]);
    });
    // The initialize request and its answer go through before the loop, so only the hover round
    // trips are timed.
    FrameReader answers(from_server[0]);
    (void)net_vane::write_all(to_server[1],
                              frame(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})"));
    (void)answers.next();
    // A fresh id for each request, starting at 1 after the initialize request's 0.
    std::int64_t id = 1;
    for (auto _ : state) {
        const std::string request =
            R"({"jsonrpc":"2.0","id":)" + std::to_string(id++) +
            R"(,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.sp"},"position":{"line":12,"character":3}}})";
        (void)net_vane::write_all(to_server[1], frame(request));
        Frame answer = answers.next();
        benchmark::DoNotOptimize(answer.body);
    }
    ::close(to_server[1]);
    // With to_server[1] closed just before, the server's input has no writer left, so its reads
    // see end of file; join then waits for serve to return.
    server.join();
    ::close(to_server[0]);
    ::close(from_server[0]);
}
BENCHMARK(BM_SmallRequestRoundTrip)->UseRealTime();

// gen-netlist beside the project: ../shared/tools/gen-netlist from the project's root.
std::filesystem::path generator() {
    // The project root is two levels above this file; the generator lies in shared/tools beside
    // that root, and lexically_normal folds the "..".
    const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path().parent_path();
    return (root / ".." / "shared" / "tools" / "gen-netlist").lexically_normal();
}

// Runs the generator with the size in megabytes and a ten-minute limit, keeping its output only on
// exit status 0; a failure to run it is caught.
std::string netlist_text(std::size_t megabytes) {
    std::string text;
    std::error_code error;
    if (const std::filesystem::path program = generator(); std::filesystem::exists(program, error)) {
        net_vane::test_support::RunOptions options;
        options.timeout = std::chrono::minutes(10);
        try {
            net_vane::test_support::ProcessResult made =
                net_vane::test_support::run_process(program, {std::to_string(megabytes)}, options);
            if (made.status == 0) {
                text = std::move(made.out);
            }
        } catch (const std::exception&) {
            // not runnable: the plain lines below
        }
    }
    // Lines are added until the text reaches that many MiB, after a short generator output or with
    // none; each name is the text size before it, so names never repeat: "R0 in out 1k\n" is 13
    // bytes and the next line is named R13.
    while (text.size() < megabytes * 1024 * 1024) {  // without the generator: plain element lines
        text += "R" + std::to_string(text.size()) + " in out 1k\n";
    }
    return text;
}

std::string did_open_body(std::size_t megabytes) {
    // The whole notification is built as a JSON tree and dumped compactly, so the netlist reaches
    // the benchmarks as an escaped JSON string.
    const nlohmann::json message{{"jsonrpc", "2.0"},
                                 {"method", "textDocument/didOpen"},
                                 {"params",
                                  {{"textDocument",
                                    {{"uri", "file:///bench/big.sp"},
                                     {"languageId", "spice"},
                                     {"version", 1},
                                     {"text", netlist_text(megabytes)}}}}}};
    return message.dump();
}

// Framing (read from a pipe) and decoding (UTF-8 check, bounded parse, message, parameters).
void BM_LargeDidOpenFramingAndDecoding(benchmark::State& state) {
    // Body and frame are built once outside the loop; only the pipe and thread set up each
    // iteration, the reading and the decoding are timed.
    const std::string body = did_open_body(20);
    const std::string framed = frame(body);
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        // A pipe holds far less than a 20 MiB frame, so the writer needs its own thread while this
        // one reads.
        std::thread writer([&] {
            (void)net_vane::write_all(fds[1], framed);
            ::close(fds[1]);
        });
        FrameReader reader(fds[0]);
        Frame frame_read = reader.next();
        Incoming incoming = decode_body(frame_read.body);
        DidOpenTextDocumentParams params;
        std::string error;
        // Only a message whose parameters decode into DidOpenTextDocumentParams counts; anything
        // else marks the benchmark as failed.
        if (incoming.kind != Incoming::Kind::Message || !decode_params(*incoming.message.params, params, error)) {
            state.SkipWithError("did not decode");
        }
        benchmark::DoNotOptimize(params.text_document.text.size());
        writer.join();
        ::close(fds[0]);
    }
    // Throughput counts the framed bytes, header included.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * framed.size()));
}
BENCHMARK(BM_LargeDidOpenFramingAndDecoding)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding alone, for the share of framing in the figure above.
void BM_LargeDidOpenDecodingOnly(benchmark::State& state) {
    const std::string body = did_open_body(20);
    for (auto _ : state) {
        Incoming incoming = decode_body(body);
        benchmark::DoNotOptimize(incoming.message.params);
    }
    // Bytes here leave out the header, unlike the framed figure above.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_LargeDidOpenDecodingOnly)->Unit(benchmark::kMillisecond);

// An outline as a netlist of 20,000 subcircuits with 25 elements each gives.
std::vector<DocumentSymbol> big_outline() {
    std::vector<DocumentSymbol> outline;
    for (std::uint32_t cell = 0; cell < 20000; ++cell) {
        const std::uint32_t line = cell * 27;
        // The selection range, columns 8 to 18, lies inside the 40-column whole range, as each
        // element's columns 0 to 3 lie inside 0 to 38.
        DocumentSymbol subckt{"cell_" + std::to_string(cell),
                              SymbolKind::Namespace,
                              Range{{line, 0}, {line, 40}},
                              Range{{line, 8}, {line, 18}},
                              {}};
        for (std::uint32_t element = 0; element < 25; ++element) {
            const std::uint32_t at = line + 1 + element;
            subckt.children.push_back(DocumentSymbol{"M" + std::to_string(element),
                                                     SymbolKind::Field,
                                                     Range{{at, 0}, {at, 38}},
                                                     Range{{at, 0}, {at, 3}},
                                                     {}});
        }
        outline.push_back(std::move(subckt));
    }
    return outline;
}

std::vector<Diagnostic> many_diagnostics() {
    std::vector<Diagnostic> diagnostics;
    for (std::uint32_t line = 0; line < 500000; ++line) {
        diagnostics.push_back(Diagnostic{Range{{line, 0}, {line, 4}}, DiagnosticSeverity::Warning,
                                         "spice/duplicate-name",
                                         "duplicate element name \"R" + std::to_string(line % 1000) + "\""});
    }
    return diagnostics;
}

nlohmann::json library_answer(const nlohmann::json& result) {
    return nlohmann::json{{"jsonrpc", "2.0"}, {"result", result}, {"id", 7}};
}

std::string library_dump(const nlohmann::json& message) {
    // A compact dump with no indentation and no ASCII escaping; invalid UTF-8 is replaced rather
    // than thrown on.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void BM_DocumentSymbolAnswerWritten(benchmark::State& state) {
    // The outline is built once outside the loop; the timed part writes the whole answer with id
    // 7, the id library_answer also uses.
    const std::optional<std::vector<DocumentSymbol>> outline = big_outline();
    for (auto _ : state) {
        std::string body = result_response(RequestId{std::int64_t{7}}, outline);
        state.counters["bytes"] = static_cast<double>(body.size());
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_DocumentSymbolAnswerWritten)->Unit(benchmark::kMillisecond);

void BM_DocumentSymbolAnswerThroughLibraryTree(benchmark::State& state) {
    const std::vector<DocumentSymbol> outline = big_outline();
    for (auto _ : state) {
        // Timed here: building the JSON tree from the outline and dumping it.
        std::string body = library_dump(library_answer(outline));
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_DocumentSymbolAnswerThroughLibraryTree)->Unit(benchmark::kMillisecond);

void BM_DiagnosticsPublicationWritten(benchmark::State& state) {
    // The 500,000 diagnostics are made once, outside the timed loop.
    const PublishDiagnosticsParams params{"file:///bench/big.sp", many_diagnostics(), 3};
    for (auto _ : state) {
        std::string body = notification_message("textDocument/publishDiagnostics", params);
        state.counters["bytes"] = static_cast<double>(body.size());
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_DiagnosticsPublicationWritten)->Unit(benchmark::kMillisecond);

void BM_DiagnosticsPublicationThroughLibraryTree(benchmark::State& state) {
    const PublishDiagnosticsParams params{"file:///bench/big.sp", many_diagnostics(), 3};
    for (auto _ : state) {
        // The tree holds the same method and parameters that notification_message writes above, so
        // the two figures compare the writers.
        std::string body = library_dump(
            nlohmann::json{{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_DiagnosticsPublicationThroughLibraryTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
