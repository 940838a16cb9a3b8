#pragma once

// Delayed background tasks on the runtime's worker pool, and the handle that aborts them.
//
// A task first sleeps on a timer (holding no worker thread), then runs its body on a worker.
// Aborting cancels the timer and raises a stop flag that the body checks at each point where
// it would wait; a body that never checks runs to its end. A handle can tell whether its
// task has ended, however it ended. Dropping a handle leaves the task running.

#include <chrono>
#include <functional>
#include <memory>

#include <asio/thread_pool.hpp>

namespace net_vane {

class TaskState;

// What a running body sees of its own task.
class TaskControl {
public:
    explicit TaskControl(const TaskState& state) noexcept : state_(&state) {}
    [[nodiscard]] bool stop_requested() const noexcept;

private:
    const TaskState* state_;
};

class TaskHandle {
public:
    using Body = std::function<void(const TaskControl&)>;

    // Starts a task on `executor`: the delay is measured from the moment the task first runs
    // on a worker. An exception thrown by `body` ends that task only.
    static TaskHandle spawn_after(const asio::thread_pool::executor_type& executor,
                                  std::chrono::steady_clock::duration delay, Body body);

    // Asks the task to stop; a sleeping task never runs its body. No effect on a finished task.
    void abort() const;
    [[nodiscard]] bool is_finished() const noexcept;

private:
    explicit TaskHandle(std::shared_ptr<TaskState> state) noexcept : state_(std::move(state)) {}
    std::shared_ptr<TaskState> state_;
};

}  // namespace net_vane
