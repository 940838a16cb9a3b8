#pragma once

// A server object wired to an in-memory connection: every notification it sends is kept, in
// order, for the test to read; debounce tasks run on a small pool of the test's own, after a
// delay the test chooses (none by default), and the test waits for them to end instead of
// sleeping. Files on disk are stamped and the memory trim is made as the server does, unless
// the test puts in its own.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include "backend.hpp"
#include "lsp/client.hpp"
#include "lsp/connection.hpp"
#include "test_support/lsp_messages.hpp"

namespace net_vane::test_support {

class Outbox {
public:
    void push(std::string_view body) {
        {
            const std::lock_guard lock(mutex_);
            messages_.push_back(nlohmann::json::parse(body));
        }
        changed_.notify_all();
    }

    // Waits until at least `count` messages have been sent in all; false on time-out.
    bool wait_for_count(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return messages_.size() >= count; });
    }

    [[nodiscard]] std::vector<nlohmann::json> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }
    [[nodiscard]] std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return messages_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<nlohmann::json> messages_;
};

struct BackendFixture {
    explicit BackendFixture(BackendOptions options = {.debounce = std::chrono::milliseconds(0)})
        : outbox(std::make_shared<Outbox>()),
          connection(std::make_shared<lsp::Connection>([box = outbox](std::string_view body) {
              box->push(body);
              return true;
          })),
          pool(2),
          backend(lsp::ProtocolClient(connection), pool.get_executor(), std::move(options)) {
        connection->set_state(lsp::ConnectionState::Initialized);
    }
    BackendFixture(const BackendFixture&) = delete;
    BackendFixture& operator=(const BackendFixture&) = delete;
    ~BackendFixture() {
        backend.shutdown();
        pool.join();
    }

    void open(const std::string& uri, const std::string& text, std::int32_t version = 1) {
        backend.did_open({lsp::TextDocumentItem{uri, "spice", version, text}});
    }

    // Waits until every debounce task started so far has ended.
    [[nodiscard]] bool wait_idle(std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        return backend.scheduler().wait_until_idle(std::chrono::steady_clock::now() + limit);
    }

    // The open document as the store holds it.
    [[nodiscard]] std::optional<DocumentSnapshot> document(std::string_view uri) const {
        return backend.documents().snapshot(uri);
    }

    std::shared_ptr<Outbox> outbox;
    std::shared_ptr<lsp::Connection> connection;
    asio::thread_pool pool;
    Backend backend;
};

inline bool is_publication(const nlohmann::json& message) {
    return message.value("method", "") == "textDocument/publishDiagnostics";
}
inline bool is_log(const nlohmann::json& message) { return message.value("method", "") == "window/logMessage"; }

inline std::vector<nlohmann::json> publications(const std::vector<nlohmann::json>& messages) {
    std::vector<nlohmann::json> found;
    for (const auto& message : messages) {
        if (is_publication(message)) found.push_back(message["params"]);
    }
    return found;
}

inline std::vector<std::string> log_texts(const std::vector<nlohmann::json>& messages) {
    std::vector<std::string> found;
    for (const auto& message : messages) {
        if (is_log(message)) found.push_back(message["params"]["message"].get<std::string>());
    }
    return found;
}

// The codes of a publication's diagnostics, in order ("" for a diagnostic without one).
inline std::vector<std::string> codes(const nlohmann::json& publication) {
    std::vector<std::string> found;
    for (const auto& diagnostic : publication["diagnostics"]) found.push_back(diagnostic.value("code", ""));
    return found;
}

}  // namespace net_vane::test_support
