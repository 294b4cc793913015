#pragma once
// An HTTP server on loopback for answers the local service cannot give (a redirect with its
// Location, an answer that trickles in, answers that never come): each connection on a thread
// of its own, one request per connection, each request's head kept for the test. Include it
// before anything that brings in windows.h.

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace skrivo::windows_testing {

class LoopbackHttpServer {
 public:
  using Socket = asio::ip::tcp::socket;
  // Writes the answer to one request; `stopping` turns true when the test is over.
  using Answer = std::function<void(Socket&, const std::atomic<bool>& stopping)>;
  // The same, for answers that depend on the request: `head` is its request line and headers.
  using AnswerTo =
      std::function<void(const std::string& head, Socket&, const std::atomic<bool>& stopping)>;

  explicit LoopbackHttpServer(Answer answer)
      : LoopbackHttpServer(
            AnswerTo([answer = std::move(answer)](const std::string&, Socket& socket,
                                                  const std::atomic<bool>& stopping) {
              answer(socket, stopping);
            })) {}
  explicit LoopbackHttpServer(AnswerTo answer)
      : answer_(std::move(answer)), acceptor_(io_, {asio::ip::address_v4::loopback(), 0}) {
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttpServer() {
    stopping_ = true;
    // A connection of our own wakes the accept that waits.
    asio::error_code ignored;
    Socket wake(io_);
    wake.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
    for (Connection& connection : connections_) connection.thread.join();
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
  }

  // The heads of the requests so far, in the order they came.
  std::vector<std::string> heads() const {
    const std::lock_guard lock(mutex_);
    return heads_;
  }

  // Writes `bytes`; false once the client has gone.
  static bool send(Socket& socket, const std::string& bytes) {
    asio::error_code error;
    asio::write(socket, asio::buffer(bytes), error);
    return !error;
  }

 private:
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> over;
  };

  void serve() {
    while (!stopping_) {
      Socket socket(io_);
      asio::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) break;
      // The threads of connections that are over go, so a test of many requests does not keep
      // one for each.
      std::erase_if(connections_, [](Connection& connection) {
        if (!*connection.over) return false;
        connection.thread.join();
        return true;
      });
      auto over = std::make_shared<std::atomic<bool>>(false);
      connections_.push_back({std::thread([this, over, socket = std::move(socket)]() mutable {
                                answer(socket);
                                *over = true;
                              }),
                              over});
    }
  }

  void answer(Socket& socket) {
    asio::error_code error;
    asio::streambuf head;
    asio::read_until(socket, head, "\r\n\r\n", error);
    if (error) return;
    std::string text(asio::buffers_begin(head.data()), asio::buffers_end(head.data()));
    {
      const std::lock_guard lock(mutex_);
      heads_.push_back(text);
    }
    answer_(text, socket, stopping_);
    socket.shutdown(Socket::shutdown_both, error);
  }

  AnswerTo answer_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::vector<Connection> connections_;  // the accepting thread's alone until it has ended
  std::thread thread_;
};

}  // namespace skrivo::windows_testing
