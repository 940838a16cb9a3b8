// The whole serving loop with the real server object: any bytes on the input give a sequence
// of well-framed answers on the output ("Content-Length" equal to the body's length, the body
// one JSON-RPC object), and serving ends without a handler failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "backend.hpp"
#include "lsp/server.hpp"
#include "server/runtime.hpp"
#include "support/unique_fd.hpp"
#include "support/write_all.hpp"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// An in-memory file: the fuzzer's bytes go in as the input, the answers come out of the other.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("transport_fuzz", 0)) { require(fd_.valid()); }

    [[nodiscard]] int fd() const noexcept { return fd_.get(); }

    void write_all(std::string_view bytes) const {
        require(!net_vane::write_all(fd(), bytes));
        require(::lseek(fd(), 0, SEEK_SET) == 0);
    }

    [[nodiscard]] std::string read_all() const {
        require(::lseek(fd(), 0, SEEK_SET) == 0);
        std::string out;
        char buffer[65536];
        for (ssize_t got; (got = ::read(fd(), buffer, sizeof buffer)) > 0;) {
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return out;
    }

private:
    net_vane::UniqueFd fd_;
};

void require_well_framed(std::string_view output) {
    constexpr std::string_view prefix = "Content-Length: ";
    while (!output.empty()) {
        require(output.starts_with(prefix));
        output.remove_prefix(prefix.size());
        const std::size_t header_end = output.find("\r\n\r\n");
        require(header_end != std::string_view::npos && header_end > 0 && header_end <= 20);
        std::size_t length = 0;
        for (const char digit : output.substr(0, header_end)) {
            require(digit >= '0' && digit <= '9');
            length = length * 10 + static_cast<std::size_t>(digit - '0');
        }
        output.remove_prefix(header_end + 4);
        require(length <= output.size());
        const nlohmann::json body = nlohmann::json::parse(output.substr(0, length), nullptr, false);
        require(body.is_object() && body.value("jsonrpc", "") == "2.0");
        output.remove_prefix(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The runtime's workers outlive every input, as they outlive every session in the process.
    static net_vane::Runtime runtime;

    const MemoryFile input;
    const MemoryFile output;
    input.write_all(std::string_view(reinterpret_cast<const char*>(data), size));
    const net_vane::lsp::ServeOutcome outcome =
        net_vane::lsp::serve(input.fd(), output.fd(), [](net_vane::lsp::ProtocolClient client) {
            return net_vane::make_backend_handler(std::move(client), runtime);
        });
    require(!outcome.handler_failure);
    require_well_framed(output.read_all());
    return 0;
}
