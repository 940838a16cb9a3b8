#pragma once

// The bounded queue between the reader thread and the serving loop. When it is full the reader
// waits, so reading pauses until the loop catches up. Every member may be called from any
// thread at once; items pass by value, so each side owns what it holds.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "lsp/message.hpp"

namespace net_vane::lsp {

inline constexpr std::size_t INCOMING_QUEUE_CAPACITY = 100;

class IncomingQueue {
public:
    explicit IncomingQueue(std::size_t capacity = INCOMING_QUEUE_CAPACITY) : capacity_(capacity) {}

    // Waits for a free place; false once the queue has been stopped (the item is dropped).
    bool push(Incoming item);
    // Waits for the next item.
    [[nodiscard]] Incoming pop();
    // Whether any waiting item satisfies `predicate`.
    [[nodiscard]] bool any_waiting(const std::function<bool(const Incoming&)>& predicate) const;
    // Wakes and refuses every later `push`.
    void stop();

private:
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Incoming> items_;
    bool stopped_ = false;
};

// Whether `item` cancels the request `id` once it is dispatched: a "$/cancelRequest"
// notification naming that id.
[[nodiscard]] bool cancels(const Incoming& item, const RequestId& id);

}  // namespace net_vane::lsp
