/*
 * Runs one protocol session over a pair of file descriptors using two threads. A reader thread
 * turns framed input into Incoming items and pushes them onto an IncomingQueue, while the calling
 * thread pops each item and hands messages to the Dispatcher, which replies through the shared
 * Connection. A request being served can ask, through the cancel probe, whether a cancellation for
 * it is already waiting in the queue. Serving ends on end of input, on an undecodable or invalid
 * message, or when a handler throws, and then the queue is stopped and the reader is woken through
 * a pipe and joined before the connection closes.
 */
#include "lsp/server.hpp"

#include <exception>
#include <thread>
#include <utility>

#include <unistd.h>

#include "lsp/dispatcher.hpp"
#include "lsp/frame_reader.hpp"
#include "lsp/incoming_queue.hpp"
#include "lsp/message.hpp"
#include "lsp/outgoing.hpp"
#include "support/unique_fd.hpp"

namespace net_vane::lsp {
namespace {

// A pipe whose write end tells the reader thread to stop waiting for input.
class StopPipe {
public:
    // If pipe fails, both ends stay empty, and signal then writes nothing.
    StopPipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read_end_.reset(fds[0]);
            write_end_.reset(fds[1]);
        }
    }
    [[nodiscard]] int read_end() const noexcept { return read_end_.get(); }
    // One byte is written and the result is ignored: a failed write is not retried.
    void signal() const noexcept {
        if (write_end_.valid()) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = ::write(write_end_.get(), &byte, 1);
        }
    }

private:
    UniqueFd read_end_;
    UniqueFd write_end_;
};

void read_messages(int in_fd, int stop_fd, IncomingQueue& queue) {
    FrameReader reader(in_fd, stop_fd);
    for (;;) {
        Frame frame = reader.next();
        switch (frame.kind) {
            case Frame::Kind::Body: {
                Incoming incoming = decode_body(frame.body);
                // The decoded item no longer needs the raw body, so its buffer is emptied and its
                // memory asked back before the item waits in the queue.
                frame.body.clear();
                frame.body.shrink_to_fit();
                // Any item other than a message is the last one this thread delivers; reading
                // stops once it is queued.
                const bool last = incoming.kind != Incoming::Kind::Message;
                // A refused push also ends the reader, so it stops even when the serving side no
                // longer takes items.
                if (!queue.push(std::move(incoming)) || last) {
                    return;
                }
                break;
            }
            case Frame::Kind::Undecodable:
                // The push result is not checked, since the thread returns either way.
                queue.push(Incoming{Incoming::Kind::ParseError, {}});
                return;
            case Frame::Kind::End:
                queue.push(Incoming{Incoming::Kind::End, {}});
                return;
        }
    }
}

}  // namespace

ServeOutcome serve(int in_fd, int out_fd, const HandlerFactory& make_handler) {
    // The handler receives the connection through its ProtocolClient, so it can send to the client
    // as well as answer dispatched requests.
    const auto connection = std::make_shared<Connection>(framed_fd_sink(out_fd), framed_fd_piece_sink(out_fd));
    const std::shared_ptr<ProtocolHandler> handler = make_handler(ProtocolClient(connection));
    Dispatcher dispatcher(*connection, *handler);

    IncomingQueue queue;
    const StopPipe stop;
    std::thread reader(read_messages, in_fd, stop.read_end(), std::ref(queue));

    // Runs on the serving thread during a dispatch and only looks at the waiting items, removing
    // none of them.
    const Dispatcher::CancelProbe cancelled = [&queue](const RequestId& id) {
        return queue.any_waiting([&id](const Incoming& item) { return cancels(item, id); });
    };

    ServeOutcome outcome;
    for (bool serving = true; serving;) {
        Incoming incoming = queue.pop();
        switch (incoming.kind) {
            case Incoming::Kind::Message:
                // A handler exception ends the session and its text is returned in the outcome,
                // instead of escaping serve while the reader thread is still joinable.
                try {
                    dispatcher.dispatch(incoming.message, cancelled);
                } catch (const std::exception& failure) {
                    outcome.handler_failure = failure.what();
                    serving = false;
                } catch (...) {
                    outcome.handler_failure = "unknown failure in a protocol handler";
                    serving = false;
                }
                break;
            case Incoming::Kind::InvalidRequest:
                // The error reply carries no request id and the session then ends.
                connection->send_body(error_response(std::nullopt, ErrorCode::InvalidRequest, "Invalid request"));
                serving = false;
                break;
            case Incoming::Kind::ParseError:
                connection->send_body(error_response(std::nullopt, ErrorCode::ParseError, "Parse error"));
                serving = false;
                break;
            case Incoming::Kind::End:
                serving = false;
                break;
        }
    }

    // Stopping the queue comes first so a reader that is blocked pushing gets a refusal; the
    // signal wakes a reader waiting for input. It must be joined before serve returns, because it
    // holds references to the queue and to the pipe's read end.
    queue.stop();
    stop.signal();
    reader.join();
    connection->close();
    return outcome;
}

}  // namespace net_vane::lsp
