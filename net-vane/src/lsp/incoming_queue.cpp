/*
 * A bounded queue guarded by one mutex. Its single condition variable is notified on every change,
 * so a waiting pusher and a waiting popper each recheck their own condition. Stopping only refuses
 * pushes; pop still waits for items.
 */
#include "lsp/incoming_queue.hpp"

#include <algorithm>
#include <utility>

namespace net_vane::lsp {

bool IncomingQueue::push(Incoming item) {
    std::unique_lock lock(mutex_);
    // stop also wakes a push that is waiting for room.
    changed_.wait(lock, [this] { return stopped_ || items_.size() < capacity_; });
    if (stopped_) {
        return false;
    }
    items_.push_back(std::move(item));
    changed_.notify_all();
    return true;
}

Incoming IncomingQueue::pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !items_.empty(); });
    Incoming item = std::move(items_.front());
    items_.pop_front();
    changed_.notify_all();
    return item;
}

bool IncomingQueue::any_waiting(const std::function<bool(const Incoming&)>& predicate) const {
    const std::scoped_lock lock(mutex_);
    return std::any_of(items_.begin(), items_.end(), predicate);
}

void IncomingQueue::stop() {
    const std::scoped_lock lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

bool cancels(const Incoming& item, const RequestId& id) {
    if (item.kind != Incoming::Kind::Message) {
        return false;
    }
    const Message& message = item.message;
    if (message.kind == Message::Kind::Response) {
        return false;
    }
    // Only a notification without an id, whose params object names the id, counts; requests and
    // responses never cancel.
    if (message.method != "$/cancelRequest" || message.id || !message.params || !message.params->is_object()) {
        return false;
    }
    const auto named = message.params->find("id");
    return named != message.params->end() && id_from_json(*named) == id;
}

}  // namespace net_vane::lsp
