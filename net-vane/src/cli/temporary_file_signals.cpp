#include "cli/temporary_file_signals.hpp"

#include <array>
#include <atomic>

#include <pthread.h>
#include <unistd.h>

namespace net_vane {
namespace {

constexpr std::array<int, 3> REMOVING_SIGNALS{SIGTERM, SIGINT, SIGHUP};

// Global and mutable because a signal handler can reach nothing else. Lock-free, so that
// reading it in the handler is safe whatever the interrupted code was doing.
std::atomic<const char*> registered_temporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

sigset_t removing_signal_set() noexcept {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : REMOVING_SIGNALS) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// Only async-signal-safe calls. The disposition is back at its default when this runs
// (SA_RESETHAND) and the signal is blocked meanwhile, so the raised signal is delivered as the
// handler returns and ends the process, whose parent sees it killed by that signal.
extern "C" void remove_temporary_and_die(int signal_number) {
    if (const char* path = registered_temporary.load()) {
        ::unlink(path);
    }
    ::raise(signal_number);
}

}  // namespace

void install_temporary_file_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    action.sa_flags = SA_RESETHAND;
    // Another of these signals waits until the first has ended the process.
    action.sa_mask = removing_signal_set();
    for (const int signal_number : REMOVING_SIGNALS) {
        struct sigaction inherited {};
        if (::sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) {
            ::sigaction(signal_number, &action, nullptr);
        }
    }
}

TemporaryFileSignalsBlocked::TemporaryFileSignalsBlocked() noexcept {
    const sigset_t set = removing_signal_set();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TemporaryFileSignalsBlocked::~TemporaryFileSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

TemporaryFileRegistration::TemporaryFileRegistration(const char* path) noexcept { registered_temporary.store(path); }

TemporaryFileRegistration::~TemporaryFileRegistration() { registered_temporary.store(nullptr); }

}  // namespace net_vane
