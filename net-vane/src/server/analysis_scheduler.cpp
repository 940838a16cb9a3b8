#include "server/analysis_scheduler.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace net_vane {

struct AnalysisScheduler::Table {
    struct Entry {
        std::uint64_t id;
        TaskHandle handle;
        bool working = false;  // the delay is over and the work has begun
    };

    mutable std::mutex mutex;
    mutable std::condition_variable changed;  // an entry began its work, or a task ended
    std::unordered_map<std::string, Entry, spice::SeededStringHash, std::equal_to<>> entries;
    std::uint64_t next_id = 0;
    std::size_t running = 0;  // tasks started and not yet ended
};

// Travels with a task's body and goes with it: when the body has run, or is dropped unrun
// because the task was aborted, the task's own entry (not a newer one for the same URI) is
// removed and the task no longer counts as running.
class AnalysisScheduler::Completion {
public:
    Completion(std::weak_ptr<Table> table, std::string uri, std::uint64_t id)
        : table_(std::move(table)), uri_(std::move(uri)), id_(id) {}
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    void mark_working() const {
        const std::shared_ptr<Table> table = table_.lock();
        if (!table) return;
        const std::scoped_lock lock(table->mutex);
        if (const auto found = table->entries.find(uri_); found != table->entries.end() && found->second.id == id_) {
            found->second.working = true;
            table->changed.notify_all();
        }
    }

    ~Completion() {
        const std::shared_ptr<Table> table = table_.lock();
        if (!table) return;
        std::optional<TaskHandle> finished;  // dropped after the lock
        const std::scoped_lock lock(table->mutex);
        if (const auto found = table->entries.find(uri_); found != table->entries.end() && found->second.id == id_) {
            finished = std::move(found->second.handle);
            table->entries.erase(found);
        }
        --table->running;
        table->changed.notify_all();
    }

private:
    std::weak_ptr<Table> table_;
    std::string uri_;
    std::uint64_t id_;
};

AnalysisScheduler::AnalysisScheduler(asio::thread_pool::executor_type executor,
                                     std::chrono::steady_clock::duration delay)
    : executor_(std::move(executor)), delay_(delay), table_(std::make_shared<Table>()) {}

AnalysisScheduler::~AnalysisScheduler() { cancel_all(); }

void AnalysisScheduler::schedule(std::string uri, Work work) {
    cancel(uri);
    // The entry goes in under the same hold of the lock that starts the task: a task that ends
    // at once waits for the lock and then finds its entry to remove.
    const std::scoped_lock lock(table_->mutex);
    const std::uint64_t id = table_->next_id++;
    ++table_->running;
    auto completion = std::make_shared<Completion>(table_, uri, id);
    TaskHandle handle = TaskHandle::spawn_after(
        executor_, delay_, [work = std::move(work), completion = std::move(completion)](const TaskControl& control) {
            completion->mark_working();  // and held until the body goes
            work(control);
        });
    table_->entries.insert_or_assign(std::move(uri), Table::Entry{id, std::move(handle)});
}

void AnalysisScheduler::cancel(std::string_view uri) {
    std::optional<TaskHandle> removed;
    {
        const std::scoped_lock lock(table_->mutex);
        const auto found = table_->entries.find(uri);
        if (found == table_->entries.end()) return;
        removed = std::move(found->second.handle);
        table_->entries.erase(found);
    }
    // Outside the lock: aborting drops an unrun body, whose completion takes the lock.
    removed->abort();
}

void AnalysisScheduler::cancel_all() {
    std::vector<TaskHandle> removed;
    {
        const std::scoped_lock lock(table_->mutex);
        removed.reserve(table_->entries.size());
        for (auto& [uri, entry] : table_->entries) removed.push_back(std::move(entry.handle));
        table_->entries.clear();
    }
    for (const TaskHandle& handle : removed) handle.abort();
}

bool AnalysisScheduler::has_pending(std::string_view uri) const {
    const std::scoped_lock lock(table_->mutex);
    return table_->entries.find(uri) != table_->entries.end();
}

std::size_t AnalysisScheduler::pending_count() const {
    const std::scoped_lock lock(table_->mutex);
    return table_->entries.size();
}

bool AnalysisScheduler::is_idle() const {
    const std::scoped_lock lock(table_->mutex);
    return table_->running == 0;
}

bool AnalysisScheduler::wait_until_idle(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(table_->mutex);
    return table_->changed.wait_until(lock, deadline, [this] { return table_->running == 0; });
}

bool AnalysisScheduler::wait_until_working(std::string_view uri, std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(table_->mutex);
    bool working = false;
    table_->changed.wait_until(lock, deadline, [&] {
        const auto found = table_->entries.find(uri);
        working = found != table_->entries.end() && found->second.working;
        return working || found == table_->entries.end();
    });
    return working;
}

}  // namespace net_vane
