#pragma once

// A protocol session with a server for tests: starts the real program (or an in-process serving
// function) on pipes, sends framed JSON or raw bytes, collects every framed message that comes
// back, and waits for answers, notifications and the end of the process with time limits.
//
//   LspSession session;                       // starts NET_VANE_BINARY
//   session.initialize();                     // "initialize" + "initialized"
//   session.notify("textDocument/didOpen", {...});
//   auto diagnostics = session.wait_notification("textDocument/publishDiagnostics");
//   auto answer = session.request("textDocument/hover", {...});   // the whole response
//   session.shutdown_and_exit();              // "shutdown", "exit", end of input
//   EXPECT_EQ(session.wait_exit(), 0);

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace net_vane::test_support {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The framed form of a message body.
std::string frame(std::string_view body);

class LspSession {
public:
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT = 10s;

    // Starts `binary` with `args`, its standard streams on pipes. The default is the program
    // the including test was built against.
    explicit LspSession(std::string binary =
#ifdef NET_VANE_BINARY
                            NET_VANE_BINARY,
#else
                            "",
#endif
                        std::vector<std::string> args = {});

    // Runs `serve(in_fd, out_fd)` on a thread of this process instead of a program; the session
    // owns both descriptors and closes them when `serve` returns. Exit status is 0.
    static std::unique_ptr<LspSession> in_process(std::function<void(int in_fd, int out_fd)> serve);

    LspSession(const LspSession&) = delete;
    LspSession& operator=(const LspSession&) = delete;

    ~LspSession();

    // Writes bytes as they are; false when the server no longer reads.
    bool send_raw(std::string_view bytes);

    bool send(const Json& message);

    // Sends a request with a fresh numeric id and returns that id.
    std::int64_t send_request(const std::string& method, std::optional<Json> params = Json::object());

    // Sends a request and waits for its whole response (with "result" or "error").
    std::optional<Json> request(const std::string& method, std::optional<Json> params = Json::object(),
                                std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);

    void notify(const std::string& method, std::optional<Json> params = Json::object());

    // "initialize" with the given initialization options (none when absent), then "initialized".
    // Returns the response of "initialize".
    std::optional<Json> initialize(std::optional<Json> initialization_options = std::nullopt);

    // "shutdown" (waiting for its answer), "exit", then the end of the input.
    void shutdown_and_exit();

    void close_stdin();

    // The response with this id.
    std::optional<Json> wait_response(const Json& id, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);

    // The first notification with this method (and matching `filter`) not taken by an earlier
    // call; it is taken.
    std::optional<Json> wait_notification(
        const std::string& method, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT,
        const std::function<bool(const Json&)>& filter = [](const Json&) { return true; });

    // Every message received so far, in order.
    std::vector<Json> received() const;

    // Forgets every message received so far, so that a wait looks only at later ones: in a long
    // run of requests, each answer is then found as fast as the first.
    void forget_received();

    // Waits until standard output has ended (the server closed it or ended).
    bool wait_output_end(std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);

    // The exit status of the program (128 + signal when a signal ended it), or nothing when it
    // is still running after `timeout`.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = DEFAULT_TIMEOUT);

    // Everything the server wrote to standard error so far.
    std::string stderr_text() const;

    // Everything the server wrote to standard output so far, as bytes.
    std::string stdout_bytes() const;

    // Whether standard output held anything that is not a well-framed JSON message.
    bool malformed_output() const;

private:
    struct Received {
        Json message;
        bool taken = false;
    };

    explicit LspSession(std::function<void(int, int)> serve);

    void start_readers(int out_fd, int err_fd);
    void read_stdout(int fd);
    // Moves every complete frame of `pending` into the received messages; the lock is held.
    void take_frames(std::string& pending);
    std::optional<Json> wait_for(const std::function<bool(const Json&)>& matches, std::chrono::milliseconds timeout,
                                 bool take);

    pid_t pid_ = -1;
    int stdin_ = -1;
    std::int64_t next_id_ = 1;
    std::optional<int> exit_status_;  // set by the reaper when the program has ended
    std::thread reaper_;
    std::thread serving_;
    std::thread stdout_reader_;
    std::thread stderr_reader_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Received> messages_;
    std::string stdout_;
    std::string stderr_;
    bool malformed_ = false;
    bool output_ended_ = false;
    bool serving_done_ = false;
};

}  // namespace net_vane::test_support
