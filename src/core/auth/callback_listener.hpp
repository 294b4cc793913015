#pragma once
// The one-shot HTTP listener on 127.0.0.1 that receives the browser's sign-in answer. It serves
// its connections side by side, so that connections a local process opens and leaves silent
// cannot keep the browser's callback from being read, and waits only on asio operations, so a
// pending attempt holds no thread of the pool however long it waits.

#include <array>
#include <asio/any_io_executor.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/cancel_signal.hpp"
#include "util/result.hpp"

namespace skrivo::auth {

struct CallbackOutcome {
  enum class Kind { code, denied, cancelled, timeout };
  Kind kind = Kind::timeout;
  std::string code;  // only for Kind::code: 1 to 256 bytes
};

class CallbackListener : public std::enable_shared_from_this<CallbackListener> {
 public:
  using Duration = std::chrono::steady_clock::duration;
  static constexpr Duration kReadLimit = std::chrono::seconds(5);
  // Reading one request takes at most this from its accept, however the bytes trickle in, so a
  // client cannot keep one of the open connections forever.
  static constexpr Duration kConnectionLimit = std::chrono::seconds(5);
  // Connections open at once. One more drops the oldest that is still being read.
  static constexpr std::size_t kMaxConnections = 256;
  static constexpr Duration kWaitLimit = std::chrono::seconds(600);
  static constexpr std::size_t kReadChunk = 1024;
  static constexpr std::size_t kHeadLimit = 16384;
  static constexpr int kBacklog = 128;

  // Listens on 127.0.0.1 at a port the system picks. `read_limit` bounds each read of a request,
  // `connection_limit` the reading of the whole request. Failure: the system's text.
  static Result<std::shared_ptr<CallbackListener>> bind(
      asio::any_io_executor executor, Duration read_limit = kReadLimit,
      Duration connection_limit = kConnectionLimit);

  std::uint16_t port() const { return port_; }

  // Serves callbacks until one ends the attempt (once its answer is written), `cancel` is
  // signalled, or `limit` passes. A cancel stops accepting and drops the connections that have
  // sent nothing; it takes effect once the requests under way are answered or dropped. Then
  // closes the listener and every connection and calls `done` exactly once, on the listener's
  // strand. Call once. `cancel` may be null.
  void run(std::string expected_state, std::shared_ptr<CancelSignal> cancel, Duration limit,
           std::function<void(CallbackOutcome)> done);

  struct Private;  // lets make_shared reach the constructor
  CallbackListener(const Private&, asio::any_io_executor executor, Duration read_limit,
                   Duration connection_limit);

 private:
  struct Connection {
    Connection(asio::ip::tcp::socket s, const asio::strand<asio::any_io_executor>& strand,
               std::chrono::steady_clock::time_point until)
        : socket(std::move(s)), step_timer(strand), read_until(until) {}
    asio::ip::tcp::socket socket;
    asio::steady_timer step_timer;  // the time limit of the read or write under way
    std::chrono::steady_clock::time_point read_until;  // the whole request by then
    std::string head;
    std::array<char, kReadChunk> chunk{};
    std::string answer;
    std::uint64_t step = 0;  // bumped at each read or write, so a stale time limit is ignored
    bool open = true;        // still among the listener's connections
    bool answering = false;  // the request is read and its answer is being written
    bool decides = false;    // its answer ends the attempt once written
  };
  using ConnectionPtr = std::shared_ptr<Connection>;

  void start(Duration limit);
  void on_cancel();
  void accept_next();
  void on_accept(const std::error_code& error, asio::ip::tcp::socket socket);
  void make_room();
  void read_more(const ConnectionPtr& connection);
  void on_read(const ConnectionPtr& connection, const std::error_code& error, std::size_t size);
  void answer(const ConnectionPtr& connection);
  void on_written(const ConnectionPtr& connection);
  void arm_step_limit(const ConnectionPtr& connection, std::chrono::steady_clock::time_point until);
  void close_connection(const ConnectionPtr& connection);
  void end_if_cancelled();
  void finish(CallbackOutcome outcome);

  asio::strand<asio::any_io_executor> strand_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer limit_timer_;
  const Duration read_limit_;
  const Duration connection_limit_;
  std::uint16_t port_ = 0;

  // Strand state.
  std::string expected_state_;
  std::shared_ptr<CancelSignal> cancel_;
  std::function<void(CallbackOutcome)> done_;
  std::vector<ConnectionPtr> connections_;  // open ones, oldest first
  std::optional<CallbackOutcome> decided_;  // set once a callback has ended the attempt
  bool cancel_seen_ = false;
  bool finished_ = false;
};

}  // namespace skrivo::auth
