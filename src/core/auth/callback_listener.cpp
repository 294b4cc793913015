#include "auth/callback_listener.hpp"

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <algorithm>
#include <chrono>
#include <string_view>

#include "auth/callback_page.hpp"
#include "auth/callback_request.hpp"

namespace skrivo::auth {

using asio::ip::tcp;

struct CallbackListener::Private {};

CallbackListener::CallbackListener(const Private&, asio::any_io_executor executor,
                                   Duration read_limit, Duration connection_limit)
    : strand_(asio::make_strand(executor)),
      acceptor_(strand_),
      limit_timer_(strand_),
      read_limit_(read_limit),
      connection_limit_(connection_limit) {}

Result<std::shared_ptr<CallbackListener>> CallbackListener::bind(asio::any_io_executor executor,
                                                                 Duration read_limit,
                                                                 Duration connection_limit) {
  auto listener = std::make_shared<CallbackListener>(Private{}, std::move(executor), read_limit,
                                                     connection_limit);
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
  std::error_code error;
  listener->acceptor_.open(endpoint.protocol(), error);
  if (!error) listener->acceptor_.bind(endpoint, error);
  if (!error) listener->acceptor_.listen(kBacklog, error);
  tcp::endpoint bound;
  if (!error) bound = listener->acceptor_.local_endpoint(error);
  if (error) return fail("cannot listen on 127.0.0.1: " + error.message());
  listener->port_ = bound.port();
  return listener;
}

void CallbackListener::run(std::string expected_state, std::shared_ptr<CancelSignal> cancel,
                           Duration limit, std::function<void(CallbackOutcome)> done) {
  asio::post(strand_, [self = shared_from_this(), expected_state = std::move(expected_state),
                       cancel = std::move(cancel), limit, done = std::move(done)]() mutable {
    self->expected_state_ = std::move(expected_state);
    self->cancel_ = std::move(cancel);
    self->done_ = std::move(done);
    self->start(limit);
  });
}

void CallbackListener::start(Duration limit) {
  limit_timer_.expires_after(limit);
  limit_timer_.async_wait([self = shared_from_this()](const std::error_code& error) {
    if (error) return;
    // A callback that already ended the attempt keeps its outcome; only its page is cut short.
    self->finish(self->decided_ ? *self->decided_
                                : CallbackOutcome{CallbackOutcome::Kind::timeout, {}});
  });
  if (cancel_) {
    // The signal comes from another thread; the wake-up only hops onto the strand.
    cancel_->on_signal([weak = weak_from_this(), strand = strand_] {
      asio::post(strand, [weak] {
        if (auto self = weak.lock()) self->on_cancel();
      });
    });
  }
  accept_next();
}

void CallbackListener::on_cancel() {
  cancel_seen_ = true;
  // A connection that has sent nothing is not being served, and a silent local client must not
  // hold the user's cancel. Requests under way are still answered.
  const std::vector<ConnectionPtr> open = connections_;
  for (const ConnectionPtr& connection : open) {
    if (!connection->answering && connection->head.empty()) close_connection(connection);
  }
  end_if_cancelled();
}

void CallbackListener::accept_next() {
  // Once the attempt is decided or cancelled no new connection is taken.
  if (finished_ || decided_ || cancel_seen_) return;
  acceptor_.async_accept(asio::bind_executor(
      strand_, [self = shared_from_this()](const std::error_code& error, tcp::socket socket) {
        self->on_accept(error, std::move(socket));
      }));
}

void CallbackListener::on_accept(const std::error_code& error, tcp::socket socket) {
  // A socket not kept closes as it goes out of scope.
  if (finished_ || decided_ || cancel_seen_) return;
  if (error) return accept_next();  // a failed accept is not the attempt's failure
  std::error_code ignored;
  const tcp::endpoint peer = socket.remote_endpoint(ignored);
  if (ignored || !peer.address().is_loopback()) {
    socket.close(ignored);
    return accept_next();
  }
  make_room();
  if (connections_.size() < kMaxConnections) {
    auto connection = std::make_shared<Connection>(
        std::move(socket), strand_, std::chrono::steady_clock::now() + connection_limit_);
    connections_.push_back(connection);
    read_more(connection);
  }
  accept_next();
}

void CallbackListener::make_room() {
  if (connections_.size() < kMaxConnections) return;
  // The oldest connection still being read goes, not the new one: the browser sends its request
  // as soon as it connects, so its connection is read long before a flood of others could push
  // it out, whereas refusing new connections would lock it out behind silent ones. Connections
  // being answered are left to finish; if all are, the new one is not kept.
  const auto oldest = std::find_if(connections_.begin(), connections_.end(),
                                   [](const ConnectionPtr& c) { return !c->answering; });
  if (oldest == connections_.end()) return;
  const ConnectionPtr dropped = *oldest;  // a copy: closing erases the element
  close_connection(dropped);
}

void CallbackListener::arm_step_limit(const ConnectionPtr& connection,
                                      std::chrono::steady_clock::time_point until) {
  const std::uint64_t step = ++connection->step;
  connection->step_timer.expires_at(until);
  connection->step_timer.async_wait([connection, step](const std::error_code& error) {
    if (error || !connection->open || connection->step != step) return;
    // Closing makes the pending read or write complete with an error.
    std::error_code ignored;
    connection->socket.close(ignored);
  });
}

void CallbackListener::read_more(const ConnectionPtr& connection) {
  // Each read within the read limit, and the request as a whole within the connection's limit,
  // so that a client trickling bytes cannot keep its connection.
  arm_step_limit(connection,
                 std::min(std::chrono::steady_clock::now() + read_limit_, connection->read_until));
  connection->socket.async_read_some(
      asio::buffer(connection->chunk),
      asio::bind_executor(strand_, [self = shared_from_this(), connection](
                                       const std::error_code& error, std::size_t size) {
        self->on_read(connection, error, size);
      }));
}

void CallbackListener::on_read(const ConnectionPtr& connection, const std::error_code& error,
                               std::size_t size) {
  if (finished_ || !connection->open) return;
  ++connection->step;
  connection->step_timer.cancel();
  const bool peer_done = error == asio::error::eof;
  if (error && !peer_done) {
    // Failed, or silent past the read limit: drop without an answer.
    close_connection(connection);
    return end_if_cancelled();
  }
  std::string& head = connection->head;
  const std::size_t searched_from = head.size() < 3 ? 0 : head.size() - 3;
  head.append(connection->chunk.data(), size);
  const bool blank_line = head.find("\r\n\r\n", searched_from) != std::string::npos;
  if (peer_done || blank_line || head.size() >= kHeadLimit) return answer(connection);
  read_more(connection);
}

void CallbackListener::answer(const ConnectionPtr& connection) {
  // Another callback has already ended the attempt: a page for this one would not be true.
  if (decided_) return close_connection(connection);
  CallbackDecision decision = decide_callback(connection->head, expected_state_);
  const std::optional<CallbackPage> page = decision.page();
  if (!page) {
    close_connection(connection);
    return end_if_cancelled();
  }
  if (decision.kind == CallbackDecision::Kind::code) {
    decided_ = CallbackOutcome{CallbackOutcome::Kind::code, std::move(decision.code)};
  } else if (decision.kind == CallbackDecision::Kind::denied) {
    decided_ = CallbackOutcome{CallbackOutcome::Kind::denied, {}};
  }
  connection->decides = decision.ends_attempt();
  connection->answering = true;
  connection->answer = callback_response(*page);
  // The answer is small enough for the socket buffer; the limit only guards a stuck peer.
  arm_step_limit(connection, std::chrono::steady_clock::now() + read_limit_);
  asio::async_write(connection->socket, asio::buffer(connection->answer),
                    asio::bind_executor(strand_, [self = shared_from_this(), connection](
                                                     const std::error_code&, std::size_t) {
                      self->on_written(connection);
                    }));
}

void CallbackListener::on_written(const ConnectionPtr& connection) {
  if (finished_ || !connection->open) return;
  std::error_code ignored;
  connection->socket.shutdown(tcp::socket::shutdown_send, ignored);
  close_connection(connection);
  // The other connections are dropped as the attempt finishes.
  if (connection->decides) return finish(*decided_);
  end_if_cancelled();
}

void CallbackListener::close_connection(const ConnectionPtr& connection) {
  if (!connection->open) return;
  connection->open = false;
  ++connection->step;
  connection->step_timer.cancel();
  std::error_code ignored;
  connection->socket.close(ignored);
  std::erase(connections_, connection);
}

void CallbackListener::end_if_cancelled() {
  // A decided attempt ends when its answer is written, with its outcome.
  if (cancel_seen_ && !decided_ && connections_.empty()) {
    finish({CallbackOutcome::Kind::cancelled, {}});
  }
}

void CallbackListener::finish(CallbackOutcome outcome) {
  if (finished_) return;
  finished_ = true;
  limit_timer_.cancel();
  const std::vector<ConnectionPtr> open = connections_;
  for (const ConnectionPtr& connection : open) close_connection(connection);
  std::error_code ignored;
  acceptor_.close(ignored);
  if (cancel_) cancel_->stop_waiting();
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done(std::move(outcome));
}

}  // namespace skrivo::auth
