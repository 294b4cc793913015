#pragma once
// An HTTP server on loopback for answers the local service cannot give (a redirect with its
// Location, an answer that trickles in): one connection at a time, one request per connection,
// each request's head kept for the test. Include it before anything that brings in windows.h.

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <atomic>
#include <functional>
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

  explicit LoopbackHttpServer(Answer answer)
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
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
  }

  // The heads of the requests so far, in order.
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
  void serve() {
    while (!stopping_) {
      Socket socket(io_);
      asio::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) break;
      asio::streambuf head;
      asio::read_until(socket, head, "\r\n\r\n", error);
      if (error) continue;
      {
        const std::lock_guard lock(mutex_);
        heads_.emplace_back(asio::buffers_begin(head.data()), asio::buffers_end(head.data()));
      }
      answer_(socket, stopping_);
      socket.shutdown(Socket::shutdown_both, error);
    }
  }

  Answer answer_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::thread thread_;
};

}  // namespace skrivo::windows_testing
