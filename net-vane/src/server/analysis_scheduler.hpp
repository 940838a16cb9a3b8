#pragma once

// The debounce: at most one pending analysis task per document, started after a delay that the
// owner chooses (the server uses DEBOUNCE_DELAY), replaced by the next change of the document.
//
// A task's entry lives exactly as long as the task: it goes when the task is cancelled, replaced
// or finished, however it finished, so a document that is never opened or never changes again
// leaves nothing behind. Tasks run on the runtime's workers and capture nothing of the
// scheduler but a weak handle to its table.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <asio/thread_pool.hpp>

#include "server/task_handle.hpp"
#include "spice/seeded_hash.hpp"

namespace net_vane {

class AnalysisScheduler {
public:
    using Work = std::function<void(const TaskControl&)>;

    AnalysisScheduler(asio::thread_pool::executor_type executor, std::chrono::steady_clock::duration delay);
    AnalysisScheduler(const AnalysisScheduler&) = delete;
    AnalysisScheduler& operator=(const AnalysisScheduler&) = delete;
    // Aborts every pending task.
    ~AnalysisScheduler();

    // Cancels the URI's pending task and starts `work` for it after the delay.
    void schedule(std::string uri, Work work);
    // Removes the URI's pending task, if any, and aborts it.
    void cancel(std::string_view uri);
    void cancel_all();

    [[nodiscard]] bool has_pending(std::string_view uri) const;
    [[nodiscard]] std::size_t pending_count() const;
    // True when every task started so far has ended, cancelled ones included: no analysis waits
    // for its delay or runs.
    [[nodiscard]] bool is_idle() const;
    // Waits until every task started so far has ended (cancelled ones included); false when
    // the deadline passes first. For tests, which must not guess at delays with sleeps.
    bool wait_until_idle(std::chrono::steady_clock::time_point deadline) const;
    // Waits until the URI's pending task has left its delay and begun its work; false when the
    // deadline passes first or the URI has no pending task (none was scheduled, or it ended).
    // For tests that act while an analysis runs.
    bool wait_until_working(std::string_view uri, std::chrono::steady_clock::time_point deadline) const;

private:
    struct Table;
    class Completion;

    asio::thread_pool::executor_type executor_;
    std::chrono::steady_clock::duration delay_;
    std::shared_ptr<Table> table_;
};

}  // namespace net_vane
