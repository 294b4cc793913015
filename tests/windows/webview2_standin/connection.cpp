#include "connection.hpp"

#include <ws2tcpip.h>

#include <cstdio>

namespace skrivo::webview2_standin {

std::unique_ptr<Connection> Connection::open(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return nullptr;
  const std::string host = address.substr(0, colon);
  const std::string port = address.substr(colon + 1);

  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return nullptr;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
    WSACleanup();
    return nullptr;
  }
  SOCKET socket = INVALID_SOCKET;
  for (addrinfo* entry = found; entry && socket == INVALID_SOCKET; entry = entry->ai_next) {
    socket = ::socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
    if (socket == INVALID_SOCKET) continue;
    if (connect(socket, entry->ai_addr, static_cast<int>(entry->ai_addrlen)) != 0) {
      closesocket(socket);
      socket = INVALID_SOCKET;
    }
  }
  freeaddrinfo(found);
  if (socket == INVALID_SOCKET) {
    WSACleanup();
    return nullptr;
  }
  // Small messages, one at a time, each waited for: no delay for coalescing.
  BOOL no_delay = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
             sizeof no_delay);
  return std::unique_ptr<Connection>(new Connection(socket));
}

Connection::~Connection() {
  close();
  if (reader_.joinable()) reader_.join();
  closesocket(socket_);
  WSACleanup();
}

void Connection::start(std::function<void(Frame)> on_frame, std::function<void()> on_closed) {
  reader_ = std::thread([this, on_frame = std::move(on_frame), on_closed = std::move(on_closed)] {
    read(on_frame, on_closed);
  });
}

void Connection::read(const std::function<void(Frame)>& on_frame,
                      const std::function<void()>& on_closed) {
  FrameReader frames;
  char buffer[64 * 1024];
  while (true) {
    const int got = recv(socket_, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    for (Frame& frame : frames.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
      on_frame(std::move(frame));
    }
  }
  on_closed();
}

bool Connection::send(const nlohmann::json& message, std::optional<std::string_view> body) {
  const std::string bytes = encode_frame(message, body);
  std::lock_guard lock(sending_);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int step = ::send(socket_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (step <= 0) {
      std::fprintf(stderr, "webview2 stand-in: the harness connection is gone (%d)\n",
                   WSAGetLastError());
      return false;
    }
    sent += static_cast<std::size_t>(step);
  }
  return true;
}

void Connection::close() {
  shutdown(socket_, SD_BOTH);
}

}  // namespace skrivo::webview2_standin
