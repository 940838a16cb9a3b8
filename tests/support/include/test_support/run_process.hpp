#pragma once

// Runs a program with arguments and captures what it writes, for tests that drive the real
// binary. The child gets SIGPIPE back at its default action, so a program that does not guard
// against closed pipes shows up as killed by a signal.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace net_vane::test_support {

// Where the child's standard output or standard error goes.
enum class OutputTarget {
    Capture,     // a pipe read into ProcessResult::out or ::err
    ClosedPipe,  // a pipe whose reading end is already closed: writes fail with EPIPE
    DevFull,     // /dev/full: writes fail with ENOSPC
};

struct RunOptions {
    std::optional<std::filesystem::path> working_directory;
    std::string input;  // written to standard input, which is then closed
    OutputTarget stdout_target = OutputTarget::Capture;
    OutputTarget stderr_target = OutputTarget::Capture;
    std::chrono::milliseconds timeout{30'000};  // the child is killed after this
};

struct ProcessResult {
    int status = -1;  // exit status, or -1 when the child was killed by a signal
    int signal = 0;   // the signal that ended the child, or 0
    bool timed_out = false;
    std::string out;
    std::string err;
};

namespace detail {

inline void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        check(::pipe2(fds, O_CLOEXEC) == 0, "pipe2");
        read = fds[0];
        write = fds[1];
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        close_read();
        close_write();
    }
    void close_read() {
        if (read >= 0) {
            ::close(read);
            read = -1;
        }
    }
    void close_write() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

// Closes the descriptor after reading EOF or on error; appends what it reads.
inline void drain(int& fd, std::string& into) {
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace detail

// A child started and left running, for a test that acts on it meanwhile (sends it a signal,
// say); finish() then feeds it its input, reads what it writes and waits for it. A child not
// finished is killed when the object goes.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {})
        : input_(options.input), deadline_(std::chrono::steady_clock::now() + options.timeout) {
        // Writing input to a child that has already exited must not kill the test.
        std::signal(SIGPIPE, SIG_IGN);

        std::vector<int> full_devices;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_.read, STDIN_FILENO);
        const auto connect = [&](OutputTarget target, detail::Pipe& pipe, int child_fd) {
            if (target == OutputTarget::DevFull) {
                const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
                detail::check(full >= 0, "open /dev/full");
                full_devices.push_back(full);
                posix_spawn_file_actions_adddup2(&actions, full, child_fd);
            } else {
                posix_spawn_file_actions_adddup2(&actions, pipe.write, child_fd);
            }
        };
        connect(options.stdout_target, out_, STDOUT_FILENO);
        connect(options.stderr_target, err_, STDERR_FILENO);
        if (options.working_directory) {
            posix_spawn_file_actions_addchdir_np(&actions, options.working_directory->c_str());
        }

        // The child starts with the signals that end a process at their default actions and
        // none blocked, whatever the test program inherited (a background job ignores SIGINT).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal_number : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) {
            sigaddset(&defaults, signal_number);
        }
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);

        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        for (const int full : full_devices) {
            ::close(full);
        }
        if (spawned != 0) {
            errno = spawned;
            detail::check(false, "posix_spawn");
        }

        in_.close_read();
        out_.close_write();
        err_.close_write();
        // A stream that is not captured is not read: its pipe then only reports the child's end.
        if (options.stdout_target != OutputTarget::Capture) {
            out_.close_read();
        }
        if (options.stderr_target != OutputTarget::Capture) {
            err_.close_read();
        }
        if (input_.empty()) {
            in_.close_write();
        } else {
            ::fcntl(in_.write, F_SETFL, O_NONBLOCK);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int ignored = 0;
            while (::waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
            }
        }
    }

    [[nodiscard]] pid_t pid() const { return pid_; }

    // Writes the input, reads the captured output until the child closes it, and waits for the
    // child; kills it once the timeout, counted from its start, has passed. Call once.
    ProcessResult finish() {
        ProcessResult result;
        std::string_view input = input_;
        while (out_.read >= 0 || err_.read >= 0) {
            pollfd fds[3];
            nfds_t count = 0;
            for (const int fd : {out_.read, err_.read}) {
                if (fd >= 0) {
                    fds[count++] = {fd, POLLIN, 0};
                }
            }
            if (in_.write >= 0) {
                fds[count++] = {in_.write, POLLOUT, 0};
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result.timed_out = true;
                ::kill(pid_, SIGKILL);
                break;
            }
            if (::poll(fds, count, static_cast<int>(left.count())) < 0) {
                detail::check(errno == EINTR, "poll");
                continue;
            }
            for (nfds_t i = 0; i < count; ++i) {
                if (fds[i].revents == 0) {
                    continue;
                }
                if (fds[i].fd == out_.read) {
                    detail::drain(out_.read, result.out);
                } else if (fds[i].fd == err_.read) {
                    detail::drain(err_.read, result.err);
                } else {
                    const ssize_t put = ::write(in_.write, input.data(), input.size());
                    if (put > 0) {
                        input.remove_prefix(static_cast<std::size_t>(put));
                    }
                    if (input.empty() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
                        in_.close_write();
                    }
                }
            }
        }

        int wait_status = 0;
        while (::waitpid(pid_, &wait_status, 0) < 0) {
            detail::check(errno == EINTR, "waitpid");
        }
        pid_ = -1;
        if (WIFEXITED(wait_status)) {
            result.status = WEXITSTATUS(wait_status);
        } else if (WIFSIGNALED(wait_status)) {
            result.signal = WTERMSIG(wait_status);
        }
        return result;
    }

private:
    std::string input_;
    std::chrono::steady_clock::time_point deadline_;
    detail::Pipe in_;
    detail::Pipe out_;
    detail::Pipe err_;
    pid_t pid_ = -1;
};

inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 const RunOptions& options = {}) {
    return ChildProcess(program, args, options).finish();
}

}  // namespace net_vane::test_support
