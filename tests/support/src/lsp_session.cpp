/*
 * Implements LspSession around a server reached through pipes, either a spawned program or a
 * serving thread. Senders frame JSON bodies and write them to the server's input. A stdout reader
 * thread splits the byte stream into frames and appends parsed messages to a deque under the
 * mutex, notifying the condition variable. Every wait scans that deque under the same lock. The
 * reaper or serving thread records the server's end, and the destructor closes input, waits for
 * that end (killing a spawned program after five seconds) and joins every thread.
 */
#include "test_support/lsp_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace net_vane::test_support {
namespace {

// With SIGPIPE ignored, writing to a server that stopped reading makes write fail with EPIPE,
// which send_raw turns into false instead of ending the test process.
void ignore_sigpipe() { ::signal(SIGPIPE, SIG_IGN); }

void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("LspSession: " + what + " failed");
    }
}

}  // namespace

// The length counts bytes of the body: "{}" becomes "Content-Length: 2\r\n\r\n{}".
std::string frame(std::string_view body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

LspSession::LspSession(std::string binary, std::vector<std::string> args) {
    ignore_sigpipe();
    int in[2];
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the spawned program from holding extra copies of these pipes; it keeps only
    // the ends duplicated onto descriptors 0, 1 and 2.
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
    // With no spawn attributes the child inherits this process's signal settings, so SIGPIPE stays
    // ignored in the program too.
    const int spawned = ::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent closes its copies of the child's ends; otherwise the readers would never see end
    // of file and the server would never see end of input.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    check(spawned == 0, "posix_spawn " + binary);
    stdin_ = in[1];
    start_readers(out[0], err[0]);
    // The child's end is an event to wait on, not a state to poll: one thread blocks until
    // the child ends and tells every waiter.
    reaper_ = std::thread([this] {
        int status = 0;
        pid_t done = -1;
        do {
            done = ::waitpid(pid_, &status, 0);
        } while (done < 0 && errno == EINTR);
        // For example, exit(3) gives 3 and a kill by SIGKILL (9) gives 137; -1 remains only when
        // waitpid itself fails.
        int exit_status = -1;  // not learnt: waitpid failed
        if (done == pid_) {
            exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Set under the mutex so wait_exit's predicate sees it, then every waiter is woken.
        const std::scoped_lock lock(mutex_);
        exit_status_ = exit_status;
        changed_.notify_all();
    });
}

std::unique_ptr<LspSession> LspSession::in_process(std::function<void(int in_fd, int out_fd)> serve) {
    return std::unique_ptr<LspSession>(new LspSession(std::move(serve)));
}

// Here pid_ stays -1, so wait_exit and the destructor rely on serving_done_ instead of a reaper;
// with no stderr pipe, stderr_text stays empty.
LspSession::LspSession(std::function<void(int, int)> serve) {
    ignore_sigpipe();
    int in[2];
    int out[2];
    check(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0, "pipe");
    stdin_ = in[1];
    // Both descriptors are closed only after serve returns, so the stdout reader sees end of file
    // only then.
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

// Input is closed first so the server can end by itself; the threads are joined only after the
// program has ended or been killed, since the reaper and readers return only then.
LspSession::~LspSession() {
    close_stdin();
    if (pid_ > 0 && !wait_exit(5s)) {
        ::kill(pid_, SIGKILL);
        wait_exit(5s);
    }
    if (reaper_.joinable()) {
        reaper_.join();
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

// write may take fewer bytes than offered, so the loop repeats until all are written; EINTR
// retries, while any other error, or a closed input, gives false.
bool LspSession::send_raw(std::string_view bytes) {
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

bool LspSession::send(const Json& message) { return send_raw(frame(message.dump())); }

// Ids start at 1 and grow per session. send's result is ignored, so an id comes back even when the
// server no longer reads; waiting on it then ends empty.
std::int64_t LspSession::send_request(const std::string& method, std::optional<Json> params) {
    const std::int64_t id = next_id_++;
    Json message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (params) {
        message["params"] = *params;
    }
    send(message);
    return id;
}

std::optional<Json> LspSession::request(const std::string& method, std::optional<Json> params,
                                        std::chrono::milliseconds timeout) {
    return wait_response(send_request(method, std::move(params)), timeout);
}

void LspSession::notify(const std::string& method, std::optional<Json> params) {
    Json message{{"jsonrpc", "2.0"}, {"method", method}};
    if (params) {
        message["params"] = *params;
    }
    send(message);
}

std::optional<Json> LspSession::initialize(std::optional<Json> initialization_options) {
    // Null process id and root, and empty capabilities.
    Json params{{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", Json::object()}};
    if (initialization_options) {
        params["initializationOptions"] = *initialization_options;
    }
    std::optional<Json> answer = request("initialize", params);
    // Sent even when "initialize" got no answer within the time limit.
    notify("initialized", Json::object());
    return answer;
}

void LspSession::shutdown_and_exit() {
    // nullopt omits "params" altogether rather than sending an empty object.
    request("shutdown", std::nullopt);
    notify("exit", std::nullopt);
    close_stdin();
}

void LspSession::close_stdin() {
    if (stdin_ >= 0) {
        ::close(stdin_);
        stdin_ = -1;
    }
}

std::optional<Json> LspSession::wait_response(const Json& id, std::chrono::milliseconds timeout) {
    // A response has an id and no method, which excludes requests from the server. It is not
    // taken, so later waits can return the same response again.
    return wait_for(
        [&](const Json& message) { return !message.contains("method") && message.value("id", Json()) == id; }, timeout,
        false);
}

std::optional<Json> LspSession::wait_notification(const std::string& method, std::chrono::milliseconds timeout,
                                                  const std::function<bool(const Json&)>& filter) {
    return wait_for(
        [&](const Json& message) {
            // Taken notifications are skipped, so repeated calls return successive matching
            // notifications in arrival order.
            return !message.contains("id") && message.value("method", "") == method && filter(message);
        },
        timeout, true);
}

std::vector<Json> LspSession::received() const {
    const std::scoped_lock lock(mutex_);
    std::vector<Json> all;
    for (const Received& item : messages_) {
        all.push_back(item.message);
    }
    return all;
}

// A response that already arrived cannot be found after this.
void LspSession::forget_received() {
    const std::scoped_lock lock(mutex_);
    messages_.clear();
}

bool LspSession::wait_output_end(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return output_ended_; });
}

std::optional<int> LspSession::wait_exit(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // No process id means an in-process session, whose end is serve returning.
    if (pid_ <= 0) {
        if (!changed_.wait_for(lock, timeout, [this] { return serving_done_; })) {
            return std::nullopt;
        }
        return 0;
    }
    // Still empty when the limit passes, which yields nothing.
    changed_.wait_for(lock, timeout, [this] { return exit_status_.has_value(); });
    return exit_status_;
}

std::string LspSession::stderr_text() const {
    const std::scoped_lock lock(mutex_);
    return stderr_;
}

std::string LspSession::stdout_bytes() const {
    const std::scoped_lock lock(mutex_);
    return stdout_;
}

bool LspSession::malformed_output() const {
    const std::scoped_lock lock(mutex_);
    return malformed_;
}

void LspSession::start_readers(int out_fd, int err_fd) {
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

// `pending` holds bytes not yet formed into whole frames, while stdout_ keeps every byte. Bytes
// left over at end of file are a partial frame and count as malformed.
void LspSession::read_stdout(int fd) {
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

// Example: "Content-Length: 2\r\n\r\n{}" has header_end 17 and needs 17 + 4 + 2 = 23 bytes; with
// fewer, the loop returns and waits for more.
void LspSession::take_frames(std::string& pending) {
    constexpr std::string_view prefix = "Content-Length: ";
    for (;;) {
        const std::size_t header_end = pending.find("\r\n\r\n");
        if (header_end == std::string::npos) {
            return;
        }
        // Only a lone Content-Length header is accepted. Anything else marks the output malformed
        // and drops all pending bytes, including any frames behind it.
        if (!pending.starts_with(prefix)) {
            malformed_ = true;
            pending.clear();
            return;
        }
        const std::string digits = pending.substr(prefix.size(), header_end - prefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
            malformed_ = true;
            pending.clear();
            return;
        }
        const std::size_t length = std::stoull(digits);
        if (pending.size() < header_end + 4 + length) {
            return;
        }
        // Parsing without exceptions; invalid JSON is flagged, yet its frame is still consumed so
        // the next one can be read.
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

std::optional<Json> LspSession::wait_for(const std::function<bool(const Json&)>& matches,
                                         std::chrono::milliseconds timeout, bool take) {
    std::unique_lock lock(mutex_);
    std::optional<Json> found;
    // The predicate runs under the lock at each wake-up. The deque is scanned before output_ended_
    // is checked, so a match that arrived before the end is still returned; otherwise the end
    // stops the wait with nothing found.
    changed_.wait_for(lock, timeout, [&] {
        for (Received& item : messages_) {
            if (!(take && item.taken) && matches(item.message)) {
                // Without `take`, the mark is left as it was.
                item.taken = item.taken || take;
                found = item.message;
                return true;
            }
        }
        return output_ended_;
    });
    return found;
}

}  // namespace net_vane::test_support
