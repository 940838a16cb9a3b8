/*
 * Runs a delayed body on the pool through a TaskState shared by the handle, the posted start and
 * the timer callback. spawn_after posts start; start arms the timer unless a stop has already been
 * raised; when the timer fires, wake takes the body under the mutex, runs it outside the lock and
 * then raises finished. abort raises the stop flag, cancels the timer and drops any body not yet
 * taken, so that a sleeping task never runs. Each path out of start, whether a stop, a cancelled
 * wait or a completed body, ends with finished raised.
 */
#include "server/task_handle.hpp"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <mutex>
#include <system_error>
#include <utility>

namespace net_vane {

class TaskState : public std::enable_shared_from_this<TaskState> {
public:
    TaskState(const asio::thread_pool::executor_type& executor, std::chrono::steady_clock::duration delay,
              TaskHandle::Body body)
        : timer_(executor), delay_(delay), body_(std::move(body)) {}

    [[nodiscard]] bool stop_requested() const noexcept { return stop_.load(std::memory_order_acquire); }
    [[nodiscard]] bool finished() const noexcept { return finished_.load(std::memory_order_acquire); }

    // On a worker: arm the timer, unless the task was aborted before it first ran.
    void start() {
        const std::lock_guard lock(mutex_);
        if (stop_requested()) {
            finished_.store(true, std::memory_order_release);
            return;
        }
        timer_.expires_after(delay_);
        // The callback holds a shared owner, so the state outlives a dropped handle until the wait
        // completes.
        timer_.async_wait([self = shared_from_this()](const std::error_code& error) { self->wake(error); });
    }

    void abort() {
        // Raised before the lock is taken, so a start that runs afterwards sees it and finishes
        // without arming the timer.
        stop_.store(true, std::memory_order_release);
        TaskHandle::Body dropped;
        {
            const std::lock_guard lock(mutex_);
            timer_.cancel();
            // A body not yet taken will never run: drop it now (outside the lock), with
            // whatever it keeps alive.
            dropped = std::exchange(body_, nullptr);
        }
    }

private:
    void wake(const std::error_code& error) {
        TaskHandle::Body body;
        {
            const std::lock_guard lock(mutex_);
            // Taking the body under the lock means that either wake or abort gets it, never both.
            body = std::exchange(body_, nullptr);
        }
        // A cancelled wait, a stop raised after the timer fired, or a body already dropped by
        // abort all skip running it.
        if (!error && !stop_requested() && body) {
            try {
                body(TaskControl(*this));
            } catch (...) {
                // A failure inside one task ends that task and nothing else.
            }
        }
        // Destroyed before finished is raised, so whatever the body captured is gone once
        // is_finished reports true.
        body = nullptr;
        finished_.store(true, std::memory_order_release);
    }

    std::mutex mutex_;  // guards timer_ and body_
    asio::steady_timer timer_;
    std::chrono::steady_clock::duration delay_;
    TaskHandle::Body body_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
};

bool TaskControl::stop_requested() const noexcept { return state_->stop_requested(); }

TaskHandle TaskHandle::spawn_after(const asio::thread_pool::executor_type& executor,
                                   std::chrono::steady_clock::duration delay, Body body) {
    auto state = std::make_shared<TaskState>(executor, delay, std::move(body));
    asio::post(executor, [state] { state->start(); });
    return TaskHandle(std::move(state));
}

void TaskHandle::abort() const {
    if (state_) state_->abort();
}

// A handle with no state, such as a moved-from one, counts as finished.
bool TaskHandle::is_finished() const noexcept { return !state_ || state_->finished(); }

}  // namespace net_vane
