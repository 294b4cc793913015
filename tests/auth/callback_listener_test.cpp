#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/thread_pool.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <future>
#include <thread>

#include "auth/callback_listener.hpp"
#include "auth/callback_page.hpp"

namespace skrivo::auth {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;
using Kind = CallbackOutcome::Kind;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kState = "Zx9-Yw8_Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0Fe9Dc8Ba7Zy";

// A time bound halfway between when a step should end and when it would end with the fault the
// check is there for: generous on a loaded machine, yet still well short of the fault.
constexpr Clock::duration halfway(Clock::duration expected, Clock::duration fault) {
  return expected + (fault - expected) / 2;
}

std::string callback_head(std::string_view query) {
  return "GET /callback?" + std::string(query) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A blocking test client over loopback.
class Client {
 public:
  explicit Client(std::uint16_t port) : socket_(io_) {
    socket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  }
  void send(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes)); }
  // False once the listener has closed the connection.
  bool try_send(std::string_view bytes) {
    std::error_code error;
    asio::write(socket_, asio::buffer(bytes), error);
    return !error;
  }
  void end_sending() { socket_.shutdown(tcp::socket::shutdown_send); }
  // Everything the listener sends until it closes.
  std::string receive_all() {
    std::string out;
    std::error_code error;
    asio::read(socket_, asio::dynamic_buffer(out), error);
    return out;
  }

 private:
  asio::io_context io_;
  tcp::socket socket_;
};

std::string exchange(std::uint16_t port, std::string_view request) {
  Client client(port);
  client.send(request);
  return client.receive_all();
}

// A listener on a small pool, its outcome, and how often `done` ran.
class Attempt {
 public:
  explicit Attempt(CallbackListener::Duration read_limit = CallbackListener::kReadLimit,
                   CallbackListener::Duration connection_limit = CallbackListener::kConnectionLimit)
      : pool_(2) {
    auto bound = CallbackListener::bind(pool_.get_executor(), read_limit, connection_limit);
    EXPECT_TRUE(bound.has_value());
    listener_ = *bound;
    port_ = listener_->port();
  }
  ~Attempt() { pool_.join(); }

  void run(CallbackListener::Duration limit = 30s) {
    started_ = Clock::now();
    listener_->run(std::string(kState), cancel, limit, [this](CallbackOutcome outcome) {
      if (calls_.fetch_add(1) == 0) outcome_.set_value(std::move(outcome));
    });
  }
  CallbackOutcome outcome() {
    auto future = outcome_.get_future();
    EXPECT_EQ(future.wait_for(20s), std::future_status::ready);
    auto outcome = future.get();
    elapsed = Clock::now() - started_;
    return outcome;
  }
  // After the outcome: `done` ran once and nothing listens on the port any more.
  void expect_finished() {
    pool_.join();
    EXPECT_EQ(calls_.load(), 1);
    asio::io_context io;
    tcp::socket socket(io);
    std::error_code error;
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_), error);
    EXPECT_TRUE(error) << "still listening";
  }

  std::uint16_t port() const { return port_; }
  asio::thread_pool& pool() { return pool_; }
  std::shared_ptr<CancelSignal> cancel = std::make_shared<CancelSignal>();
  Clock::duration elapsed{};

 private:
  asio::thread_pool pool_;
  std::shared_ptr<CallbackListener> listener_;
  std::uint16_t port_ = 0;
  std::promise<CallbackOutcome> outcome_;
  std::atomic<int> calls_{0};
  Clock::time_point started_;
};

TEST(CallbackListener, KeepsWaitingThroughStrayRequestsUntilTheRealCallback) {
  Attempt attempt;
  attempt.run();
  const std::string wrong_state = std::string(kState.substr(1)) + "x";

  EXPECT_EQ(exchange(attempt.port(), "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
            callback_response(CallbackPage::not_found));
  EXPECT_EQ(exchange(attempt.port(), callback_head("state=" + wrong_state + "&code=stolen")),
            callback_response(CallbackPage::wrong_link));
  EXPECT_EQ(exchange(attempt.port(), callback_head("state=" + std::string(kState) + "&code=")),
            callback_response(CallbackPage::wrong_link));
  // Bytes that are not UTF-8 get no answer at all.
  EXPECT_EQ(exchange(attempt.port(), "GET /\xFF HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(exchange(attempt.port(),
                     callback_head("state=" + std::string(kState) + "&code=a%2Bb+c")),
            callback_response(CallbackPage::connected));

  const CallbackOutcome outcome = attempt.outcome();
  EXPECT_EQ(outcome.kind, Kind::code);
  EXPECT_EQ(outcome.code, "a+b c");
  attempt.expect_finished();
}

TEST(CallbackListener, EndsAsDeniedWithTheNothingConnectedPage) {
  Attempt attempt;
  attempt.run();
  EXPECT_EQ(exchange(attempt.port(), callback_head("code=x&error=access_denied&state=" +
                                                   std::string(kState))),
            callback_response(CallbackPage::nothing_connected));
  EXPECT_EQ(attempt.outcome().kind, Kind::denied);
  attempt.expect_finished();
}

TEST(CallbackListener, ParsesAHeadAsReceivedAtTheSizeCapOrWhenThePeerStopsSending) {
  const std::string start = "GET /callback?state=" + std::string(kState) + "&code=abc&pad=";
  // No blank line and the socket stays open: only the 16384-byte cap ends the head.
  {
    Attempt attempt;
    attempt.run();
    Client client(attempt.port());
    client.send(start + std::string(CallbackListener::kHeadLimit - start.size(), 'p'));
    EXPECT_EQ(client.receive_all(), callback_response(CallbackPage::connected));
    const CallbackOutcome outcome = attempt.outcome();
    EXPECT_EQ(outcome.kind, Kind::code);
    EXPECT_EQ(outcome.code, "abc");
    // Not ended by the read limit, which would take its 5 seconds.
    EXPECT_LT(attempt.elapsed, halfway(0s, CallbackListener::kReadLimit));
    attempt.expect_finished();
  }
  // A short head without a blank line, then the peer closes its sending side.
  {
    Attempt attempt;
    attempt.run();
    Client client(attempt.port());
    client.send(start + "x");
    client.end_sending();
    EXPECT_EQ(client.receive_all(), callback_response(CallbackPage::connected));
    EXPECT_EQ(attempt.outcome().code, "abc");
    attempt.expect_finished();
  }
}

TEST(CallbackListener, DropsASilentClientAfterTheReadLimitAndServesTheNextOne) {
  constexpr auto kReadLimit = 400ms;
  Attempt attempt(kReadLimit);
  attempt.run();
  const auto began = Clock::now();
  Client silent(attempt.port());
  Client slow(attempt.port());
  slow.send("GET /callback?state=");  // a head that stalls halfway counts as silent too
  Client real(attempt.port());
  real.send(callback_head("state=" + std::string(kState) + "&code=late"));

  EXPECT_EQ(silent.receive_all(), "");
  EXPECT_GE(Clock::now() - began, kReadLimit);
  EXPECT_EQ(slow.receive_all(), "");
  EXPECT_EQ(real.receive_all(), callback_response(CallbackPage::connected));
  // One connection at a time: the real one waited for both stalled ones.
  EXPECT_GE(Clock::now() - began, 2 * kReadLimit);
  EXPECT_EQ(attempt.outcome().code, "late");
  attempt.expect_finished();
}

// A local client that sends its request a byte at a time, each byte within the read limit, holds
// the listener no longer than the connection limit from its accept: the browser's callback
// queued behind it is answered soon after.
TEST(CallbackListener, ATricklingClientHoldsTheListenerNoLongerThanTheConnectionLimit) {
  constexpr auto kReadLimit = 400ms;
  constexpr auto kConnectionLimit = 1s;
  Attempt attempt(kReadLimit, kConnectionLimit);
  attempt.run();
  const auto began = Clock::now();
  // Five seconds of bytes a quarter of a second apart, then silence.
  static constexpr std::size_t kTrickledBytes = 20;
  static constexpr auto kTrickleGap = 250ms;
  Client trickler(attempt.port());
  std::thread trickle([&trickler] {
    const std::string head = "GET /callback?state=abcdefghijkl";
    for (char byte : head.substr(0, kTrickledBytes)) {
      if (!trickler.try_send(std::string(1, byte))) return;
      std::this_thread::sleep_for(kTrickleGap);
    }
  });
  // Connections are accepted in the order they were made: the trickler's is read first.
  Client real(attempt.port());
  real.send(callback_head("state=" + std::string(kState) + "&code=real"));

  EXPECT_EQ(real.receive_all(), callback_response(CallbackPage::connected));
  // Without the connection limit the trickler holds the listener for all its bytes.
  EXPECT_LT(Clock::now() - began, halfway(kConnectionLimit, kTrickledBytes * kTrickleGap));
  trickle.join();
  EXPECT_EQ(trickler.receive_all(), "");
  EXPECT_EQ(attempt.outcome().code, "real");
  attempt.expect_finished();
}

TEST(CallbackListener, EndsAsCancelledWhenSignalledBeforeOrWhileWaiting) {
  {
    Attempt attempt;
    attempt.cancel->signal();
    attempt.run();
    EXPECT_EQ(attempt.outcome().kind, Kind::cancelled);
    attempt.expect_finished();
  }
  {
    Attempt attempt;
    attempt.run();
    std::this_thread::sleep_for(50ms);
    attempt.cancel->signal();
    EXPECT_EQ(attempt.outcome().kind, Kind::cancelled);
    attempt.expect_finished();
  }
}

TEST(CallbackListener, ACancelWhileServingTakesEffectAfterTheAnswer) {
  Attempt attempt;
  attempt.run();
  Client client(attempt.port());
  client.send("GET /callback?state=wrong");
  std::this_thread::sleep_for(100ms);  // the connection is being read
  attempt.cancel->signal();
  std::this_thread::sleep_for(100ms);
  client.send("&code=x HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.receive_all(), callback_response(CallbackPage::wrong_link));
  EXPECT_EQ(attempt.outcome().kind, Kind::cancelled);
  attempt.expect_finished();
}

TEST(CallbackListener, EndsAsTimeoutAtTheLimitEvenWhileAClientIsSilent) {
  Attempt attempt;  // the 5-second read limit is longer than the attempt's limit
  attempt.run(300ms);
  Client silent(attempt.port());
  EXPECT_EQ(attempt.outcome().kind, Kind::timeout);
  EXPECT_GE(attempt.elapsed, 300ms);
  // Held by the silent client, the attempt would end at its read limit.
  EXPECT_LT(attempt.elapsed, halfway(300ms, CallbackListener::kReadLimit));
  EXPECT_EQ(silent.receive_all(), "");
  attempt.expect_finished();
}

TEST(CallbackListener, HoldsNoThreadWhileWaiting) {
  asio::thread_pool pool(1);
  std::vector<std::shared_ptr<CancelSignal>> cancels;
  for (int i = 0; i < 3; ++i) {
    auto listener = CallbackListener::bind(pool.get_executor());
    ASSERT_TRUE(listener.has_value());
    cancels.push_back(std::make_shared<CancelSignal>());
    (*listener)->run(std::string(kState), cancels.back(), 60s, [](CallbackOutcome) {});
  }
  std::promise<void> ran;
  asio::post(pool, [&ran] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
  for (auto& cancel : cancels) cancel->signal();
  pool.join();
}

}  // namespace
}  // namespace skrivo::auth
