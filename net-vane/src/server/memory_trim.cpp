#include "server/memory_trim.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "server/task_handle.hpp"

namespace net_vane {

void release_free_memory() {
#ifdef __GLIBC__
    // Also returns free pages in the middle of the heap, not only at its top.
    malloc_trim(0);
#endif
}

struct MemoryTrimmer::Core : std::enable_shared_from_this<Core> {
    Core(asio::thread_pool::executor_type executor, std::chrono::steady_clock::duration delay, Trim trim,
         BusyProbe busy)
        : executor(std::move(executor)), delay(delay), trim(std::move(trim)), busy(std::move(busy)) {}

    // Under the lock: a trim waits `wait` from now on, in place of any that waited. Its task
    // holds only a weak handle, so a trimmer that has gone ends it at once.
    void arm(std::chrono::steady_clock::duration wait) {
        const std::uint64_t id = ++generation;
        pending = TaskHandle::spawn_after(executor, wait, [core = weak_from_this(), id](const TaskControl& control) {
            if (control.stop_requested()) return;
            if (const std::shared_ptr<Core> alive = core.lock()) alive->wake(id);
        });
    }

    // The waiting trim's time has come: trim if the server is quiet and no trim runs, or wait
    // once more.
    void wake(std::uint64_t id) {
        {
            const std::scoped_lock lock(mutex);
            if (closed || id != generation) return;
            // Asked for again while it waited: one delay from that request.
            const auto since_request = std::chrono::steady_clock::now() - last_request;
            if (since_request < delay) {
                arm(delay - since_request);  // replaces this task's own handle: nothing to abort
                return;
            }
            ++calls;
        }
        bool busy_now = true;
        try {
            busy_now = busy();
        } catch (...) {
            // A probe that fails counts as busy: the trim comes at the next look.
        }
        {
            const std::scoped_lock lock(mutex);
            --calls;
            changed.notify_all();  // the waiters look once the lock is released
            // Dropped, or asked for again, while the probe ran.
            if (closed || id != generation) return;
            if (busy_now || trimming) {
                ++postponements;
                arm(delay);  // replaces this task's own handle: nothing to abort
                return;
            }
            pending.reset();
            trimming = true;
            ++calls;
        }
        try {
            trim();
        } catch (...) {
            // A failed trim gives nothing back and changes nothing else.
        }
        const std::scoped_lock lock(mutex);
        trimming = false;
        --calls;
        ++trims;
        changed.notify_all();
    }

    const asio::thread_pool::executor_type executor;
    const std::chrono::steady_clock::duration delay;
    const Trim trim;
    const BusyProbe busy;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;             // a call of the owner's functions ended
    std::optional<TaskHandle> pending;                   // the waiting trim
    std::uint64_t generation = 0;                        // of the waiting trim: a task of an older one does nothing
    std::chrono::steady_clock::time_point last_request;  // the latest request's moment
    std::size_t calls = 0;                               // calls of `busy` or `trim` in progress
    bool trimming = false;
    bool closed = false;  // the trimmer has gone: nothing is called any more
    std::size_t trims = 0;
    std::size_t postponements = 0;
};

MemoryTrimmer::MemoryTrimmer(asio::thread_pool::executor_type executor, std::chrono::steady_clock::duration delay,
                             Trim trim, BusyProbe busy)
    : core_(std::make_shared<Core>(std::move(executor), delay, std::move(trim), std::move(busy))) {}

MemoryTrimmer::~MemoryTrimmer() {
    std::optional<TaskHandle> dropped;
    {
        std::unique_lock lock(core_->mutex);
        core_->closed = true;
        dropped = std::exchange(core_->pending, std::nullopt);
        // The owner's functions may use what dies with the owner.
        core_->changed.wait(lock, [this] { return core_->calls == 0; });
    }
    if (dropped) dropped->abort();
}

void MemoryTrimmer::request() {
    // A stored analysis asks each time, hundreds of times in a row when the configuration
    // changes: while a trim waits, a request only notes its time, and the waiting trim puts
    // itself back when its moment comes.
    const std::scoped_lock lock(core_->mutex);
    core_->last_request = std::chrono::steady_clock::now();
    if (!core_->pending) core_->arm(core_->delay);
}

void MemoryTrimmer::cancel() {
    std::optional<TaskHandle> dropped;
    {
        const std::scoped_lock lock(core_->mutex);
        dropped = std::exchange(core_->pending, std::nullopt);
        ++core_->generation;
    }
    if (dropped) dropped->abort();
}

bool MemoryTrimmer::has_pending() const {
    const std::scoped_lock lock(core_->mutex);
    return core_->pending.has_value();
}

bool MemoryTrimmer::wait_for_trims(std::size_t count, std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(core_->mutex);
    return core_->changed.wait_until(lock, deadline, [&] { return core_->trims >= count; });
}

bool MemoryTrimmer::wait_for_postponements(std::size_t count, std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(core_->mutex);
    return core_->changed.wait_until(lock, deadline, [&] { return core_->postponements >= count; });
}

bool MemoryTrimmer::wait_until_idle(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(core_->mutex);
    return core_->changed.wait_until(lock, deadline, [&] { return !core_->pending && !core_->trimming; });
}

}  // namespace net_vane
