#include "fake_harness.hpp"

#include <ws2tcpip.h>

#include <algorithm>
#include <string_view>

#include "framing.hpp"

namespace skrivo::webview2_standin {

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

void pump_for(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

FakeHarness::FakeHarness() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int length = sizeof address;
  if (listener_ == INVALID_SOCKET ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 1) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener_ != INVALID_SOCKET) closesocket(listener_);
    listener_ = INVALID_SOCKET;
    return;
  }
  const std::wstring name = L"127.0.0.1:" + std::to_wstring(ntohs(address.sin_port));
  SetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN", name.c_str());
  server_ = std::thread([this] { serve(); });
}

FakeHarness::~FakeHarness() {
  SetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN", nullptr);
  stopping_ = true;
  if (server_.joinable()) server_.join();
  // The DLL sees the connection end, as when the harness goes.
  if (connection_ != INVALID_SOCKET) closesocket(connection_);
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
  WSACleanup();
}

namespace {

// Whether the socket has something to read within 50 ms (a connection to accept, bytes, or its
// end).
bool readable(SOCKET socket) {
  fd_set sockets;
  FD_ZERO(&sockets);
  FD_SET(socket, &sockets);
  timeval wait{0, 50'000};
  return select(0, &sockets, nullptr, nullptr, &wait) == 1;
}

}  // namespace

void FakeHarness::serve() {
  // Polls, so that the destructor's stop ends it whatever the DLL does.
  while (!stopping_ && !readable(listener_)) {
  }
  if (stopping_) return;
  const SOCKET accepted = accept(listener_, nullptr, nullptr);
  if (accepted == INVALID_SOCKET) return;
  {
    std::lock_guard lock(mutex_);
    connection_ = accepted;
  }
  FrameReader frames;
  char buffer[16 * 1024];
  while (!stopping_) {
    if (!readable(accepted)) continue;
    const int got = recv(accepted, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    for (Frame& frame : frames.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
      std::lock_guard lock(mutex_);
      messages_.push_back(std::move(frame.message));
    }
  }
}

std::optional<nlohmann::json> FakeHarness::take(const std::string& op,
                                                std::chrono::milliseconds limit) {
  std::optional<nlohmann::json> found;
  pump_until(
      [&] {
        std::lock_guard lock(mutex_);
        const auto at = std::find_if(
            messages_.begin(), messages_.end(),
            [&](const nlohmann::json& message) { return message.value("op", "") == op; });
        if (at == messages_.end()) return false;
        found = std::move(*at);
        messages_.erase(at);
        return true;
      },
      limit);
  return found;
}

std::vector<std::string> FakeHarness::ops_so_far() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ops;
  for (const nlohmann::json& message : messages_) ops.push_back(message.value("op", ""));
  return ops;
}

void FakeHarness::send(const nlohmann::json& message) {
  const std::string bytes = encode_frame(message);
  std::lock_guard lock(mutex_);
  if (connection_ == INVALID_SOCKET) return;
  ::send(connection_, bytes.data(), static_cast<int>(bytes.size()), 0);
}

}  // namespace skrivo::webview2_standin
