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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace net_vane::testing {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// The framed form of a message body.
inline std::string frame(std::string_view body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

class LspSession {
public:
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT = 10s;

    // Starts `binary` with `args`, its standard streams on pipes.
    explicit LspSession(std::string binary =
#ifdef NET_VANE_BINARY
                            NET_VANE_BINARY,
#else
                            "",
#endif
                        std::vector<std::string> args = {}) {
        ignore_sigpipe();
        int in[2];
        int out[2];
        int err[2];
        check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0, "pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(binary.data());
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const int spawned = ::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        check(spawned == 0, "posix_spawn " + binary);
        stdin_ = in[1];
        start_readers(out[0], err[0]);
    }

    // Runs `serve(in_fd, out_fd)` on a thread of this process instead of a program; the session
    // owns both descriptors and closes them when `serve` returns. Exit status is 0.
    static std::unique_ptr<LspSession> in_process(std::function<void(int in_fd, int out_fd)> serve) {
        return std::unique_ptr<LspSession>(new LspSession(std::move(serve)));
    }

    LspSession(const LspSession&) = delete;
    LspSession& operator=(const LspSession&) = delete;

    ~LspSession() {
        close_stdin();
        if (pid_ > 0 && !wait_exit(5s)) {
            ::kill(pid_, SIGKILL);
            wait_exit(5s);
        }
        if (serving_.joinable()) {
            serving_.join();
        }
        if (stdout_reader_.joinable()) {
            stdout_reader_.join();
        }
        if (stderr_reader_.joinable()) {
            stderr_reader_.join();
        }
    }

    // Writes bytes as they are; false when the server no longer reads.
    bool send_raw(std::string_view bytes) {
        while (!bytes.empty()) {
            if (stdin_ < 0) {
                return false;
            }
            const ssize_t written = ::write(stdin_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    bool send(const Json& message) { return send_raw(frame(message.dump())); }

    // Sends a request with a fresh numeric id and returns that id.
    std::int64_t send_request(const std::string& method, std::optional<Json> params = Json::object()) {
        const std::int64_t id = next_id_++;
        Json message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
        if (params) {
            message["params"] = *params;
        }
        send(message);
        return id;
    }

    // Sends a request and waits for its whole response (with "result" or "error").
    std::optional<Json> request(const std::string& method, std::optional<Json> params = Json::object(),
                                std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        return wait_response(send_request(method, std::move(params)), timeout);
    }

    void notify(const std::string& method, std::optional<Json> params = Json::object()) {
        Json message{{"jsonrpc", "2.0"}, {"method", method}};
        if (params) {
            message["params"] = *params;
        }
        send(message);
    }

    // "initialize" with the given initialization options (none when absent), then "initialized".
    // Returns the response of "initialize".
    std::optional<Json> initialize(std::optional<Json> initialization_options = std::nullopt) {
        Json params{{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", Json::object()}};
        if (initialization_options) {
            params["initializationOptions"] = *initialization_options;
        }
        std::optional<Json> answer = request("initialize", params);
        notify("initialized", Json::object());
        return answer;
    }

    // "shutdown" (waiting for its answer), "exit", then the end of the input.
    void shutdown_and_exit() {
        request("shutdown", std::nullopt);
        notify("exit", std::nullopt);
        close_stdin();
    }

    void close_stdin() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
    }

    // The response with this id.
    std::optional<Json> wait_response(const Json& id, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        return wait_for(
            [&](const Json& message) { return !message.contains("method") && message.value("id", Json()) == id; },
            timeout, false);
    }

    // The first notification with this method (and matching `filter`) not taken by an earlier
    // call; it is taken.
    std::optional<Json> wait_notification(
        const std::string& method, std::chrono::milliseconds timeout = DEFAULT_TIMEOUT,
        const std::function<bool(const Json&)>& filter = [](const Json&) { return true; }) {
        return wait_for(
            [&](const Json& message) {
                return !message.contains("id") && message.value("method", "") == method && filter(message);
            },
            timeout, true);
    }

    // Every message received so far, in order.
    std::vector<Json> received() const {
        const std::scoped_lock lock(mutex_);
        std::vector<Json> all;
        for (const Received& item : messages_) {
            all.push_back(item.message);
        }
        return all;
    }

    // Waits until standard output has ended (the server closed it or ended).
    bool wait_output_end(std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return output_ended_; });
    }

    // The exit status of the program (128 + signal when a signal ended it), or nothing when it
    // is still running after `timeout`.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = DEFAULT_TIMEOUT) {
        if (exit_status_) {
            return exit_status_;
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        if (pid_ <= 0) {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_until(lock, deadline, [this] { return serving_done_; })) {
                return std::nullopt;
            }
            exit_status_ = 0;
            return exit_status_;
        }
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exit_status_;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    // Everything the server wrote to standard error so far.
    std::string stderr_text() const {
        const std::scoped_lock lock(mutex_);
        return stderr_;
    }

    // Everything the server wrote to standard output so far, as bytes.
    std::string stdout_bytes() const {
        const std::scoped_lock lock(mutex_);
        return stdout_;
    }

    // Whether standard output held anything that is not a well-framed JSON message.
    bool malformed_output() const {
        const std::scoped_lock lock(mutex_);
        return malformed_;
    }

private:
    struct Received {
        Json message;
        bool taken = false;
    };

    explicit LspSession(std::function<void(int, int)> serve) {
        ignore_sigpipe();
        int in[2];
        int out[2];
        check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0, "pipe");
        stdin_ = in[1];
        serving_ = std::thread([this, serve = std::move(serve), in_fd = in[0], out_fd = out[1]] {
            serve(in_fd, out_fd);
            ::close(in_fd);
            ::close(out_fd);
            const std::scoped_lock lock(mutex_);
            serving_done_ = true;
            changed_.notify_all();
        });
        start_readers(out[0], -1);
    }

    static void ignore_sigpipe() { ::signal(SIGPIPE, SIG_IGN); }

    static void check(bool ok, const std::string& what) {
        if (!ok) {
            throw std::runtime_error("LspSession: " + what + " failed");
        }
    }

    void start_readers(int out_fd, int err_fd) {
        stdout_reader_ = std::thread([this, out_fd] { read_stdout(out_fd); });
        if (err_fd >= 0) {
            stderr_reader_ = std::thread([this, err_fd] {
                char chunk[4096];
                for (;;) {
                    const ssize_t got = ::read(err_fd, chunk, sizeof chunk);
                    if (got <= 0) {
                        break;
                    }
                    const std::scoped_lock lock(mutex_);
                    stderr_.append(chunk, static_cast<std::size_t>(got));
                }
                ::close(err_fd);
            });
        }
    }

    void read_stdout(int fd) {
        std::string pending;
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            pending.append(chunk, static_cast<std::size_t>(got));
            const std::scoped_lock lock(mutex_);
            stdout_.append(chunk, static_cast<std::size_t>(got));
            take_frames(pending);
        }
        ::close(fd);
        const std::scoped_lock lock(mutex_);
        if (!pending.empty()) {
            malformed_ = true;
        }
        output_ended_ = true;
        changed_.notify_all();
    }

    // Moves every complete frame of `pending` into the received messages; the lock is held.
    void take_frames(std::string& pending) {
        constexpr std::string_view PREFIX = "Content-Length: ";
        for (;;) {
            const std::size_t header_end = pending.find("\r\n\r\n");
            if (header_end == std::string::npos) {
                return;
            }
            if (!pending.starts_with(PREFIX)) {
                malformed_ = true;
                pending.clear();
                return;
            }
            const std::string digits = pending.substr(PREFIX.size(), header_end - PREFIX.size());
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
                malformed_ = true;
                pending.clear();
                return;
            }
            const std::size_t length = std::stoull(digits);
            if (pending.size() < header_end + 4 + length) {
                return;
            }
            Json message = Json::parse(pending.substr(header_end + 4, length), nullptr, false);
            if (message.is_discarded()) {
                malformed_ = true;
            } else {
                messages_.push_back(Received{std::move(message)});
            }
            pending.erase(0, header_end + 4 + length);
            changed_.notify_all();
        }
    }

    std::optional<Json> wait_for(const std::function<bool(const Json&)>& matches, std::chrono::milliseconds timeout,
                                 bool take) {
        std::unique_lock lock(mutex_);
        std::optional<Json> found;
        changed_.wait_for(lock, timeout, [&] {
            for (Received& item : messages_) {
                if (!(take && item.taken) && matches(item.message)) {
                    item.taken = item.taken || take;
                    found = item.message;
                    return true;
                }
            }
            return output_ended_;
        });
        return found;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    std::int64_t next_id_ = 1;
    std::optional<int> exit_status_;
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

}  // namespace net_vane::testing
