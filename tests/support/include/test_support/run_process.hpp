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

inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 const RunOptions& options = {}) {
    // Writing input to a child that has already exited must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);

    detail::Pipe in;
    detail::Pipe out;
    detail::Pipe err;
    std::vector<int> full_devices;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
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
    connect(options.stdout_target, out, STDOUT_FILENO);
    connect(options.stderr_target, err, STDERR_FILENO);
    if (options.working_directory) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_directory->c_str());
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (const int full : full_devices) {
        ::close(full);
    }
    if (spawned != 0) {
        errno = spawned;
        detail::check(false, "posix_spawn");
    }

    in.close_read();
    out.close_write();
    err.close_write();
    // A stream that is not captured is not read: its pipe then only reports the child's end.
    if (options.stdout_target != OutputTarget::Capture) {
        out.close_read();
    }
    if (options.stderr_target != OutputTarget::Capture) {
        err.close_read();
    }

    ProcessResult result;
    std::string_view input = options.input;
    if (input.empty()) {
        in.close_write();
    } else {
        ::fcntl(in.write, F_SETFL, O_NONBLOCK);
    }
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[3];
        nfds_t count = 0;
        for (const int fd : {out.read, err.read}) {
            if (fd >= 0) {
                fds[count++] = {fd, POLLIN, 0};
            }
        }
        if (in.write >= 0) {
            fds[count++] = {in.write, POLLOUT, 0};
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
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
            if (fds[i].fd == out.read) {
                detail::drain(out.read, result.out);
            } else if (fds[i].fd == err.read) {
                detail::drain(err.read, result.err);
            } else {
                const ssize_t put = ::write(in.write, input.data(), input.size());
                if (put > 0) {
                    input.remove_prefix(static_cast<std::size_t>(put));
                }
                if (input.empty() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
                    in.close_write();
                }
            }
        }
    }

    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0) {
        detail::check(errno == EINTR, "waitpid");
    }
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.signal = WTERMSIG(wait_status);
    }
    return result;
}

}  // namespace net_vane::test_support
