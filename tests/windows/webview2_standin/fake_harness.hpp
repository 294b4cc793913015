// The harness's end of the connection, played by a test: it listens on loopback, names itself in
// SKRIVO_WEBVIEW2_STANDIN, takes the DLL's one connection and keeps every message the DLL sends,
// so that a test can drive the stand-in's objects in its own process and see what they said.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace skrivo::webview2_standin {

// Runs the calling thread's messages (the stand-in raises everything from them) until done is
// true or the time is up; says whether done came true.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(5));
// Runs the calling thread's messages for that long.
void pump_for(std::chrono::milliseconds time);

class FakeHarness {
 public:
  FakeHarness();
  ~FakeHarness();
  FakeHarness(const FakeHarness&) = delete;
  FakeHarness& operator=(const FakeHarness&) = delete;

  bool listening() const { return listener_ != INVALID_SOCKET; }
  // The first message with that op not taken yet (taken now), waiting for it while the calling
  // thread's messages run.
  std::optional<nlohmann::json> take(const std::string& op,
                                     std::chrono::milliseconds limit = std::chrono::seconds(5));
  // The ops of every message not taken yet, in the order sent, without running any message.
  std::vector<std::string> ops_so_far();
  void send(const nlohmann::json& message);

 private:
  void serve();

  SOCKET listener_ = INVALID_SOCKET;
  SOCKET connection_ = INVALID_SOCKET;
  std::atomic<bool> stopping_{false};
  std::thread server_;
  std::mutex mutex_;
  std::deque<nlohmann::json> messages_;
};

}  // namespace skrivo::webview2_standin
