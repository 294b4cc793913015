// The loopback connection to the harness, over Winsock.
#pragma once

#include <winsock2.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "framing.hpp"

namespace skrivo::webview2_standin {

class Connection {
 public:
  // Connects to "host:port"; null when the address is bad or nothing listens there.
  static std::unique_ptr<Connection> open(const std::string& address);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Reads on a thread of its own from now on: each frame, then closed once, both on that thread.
  void start(std::function<void(Frame)> on_frame, std::function<void()> on_closed);
  // From any thread; false once the connection is gone.
  bool send(const nlohmann::json& message, std::optional<std::string_view> body = std::nullopt);
  // Ends both directions; the reader sees the end and says closed.
  void close();

 private:
  explicit Connection(SOCKET socket) : socket_(socket) {}
  void read(const std::function<void(Frame)>& on_frame, const std::function<void()>& on_closed);

  SOCKET socket_;
  std::mutex sending_;
  std::thread reader_;
};

}  // namespace skrivo::webview2_standin
