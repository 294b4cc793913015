#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/thread_pool.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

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

tcp::endpoint listener_at(std::uint16_t port) {
  return tcp::endpoint(asio::ip::address_v4::loopback(), port);
}

std::string callback_head(std::string_view query) {
  return "GET /callback?" + std::string(query) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A blocking test client over loopback.
class Client {
 public:
  explicit Client(std::uint16_t port) : socket_(io_) { socket_.connect(listener_at(port)); }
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
    socket.connect(listener_at(port_), error);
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
  EXPECT_EQ(
      exchange(attempt.port(), callback_head("state=" + std::string(kState) + "&code=a%2Bb+c")),
      callback_response(CallbackPage::connected));

  const CallbackOutcome outcome = attempt.outcome();
  EXPECT_EQ(outcome.kind, Kind::code);
  EXPECT_EQ(outcome.code, "a+b c");
  attempt.expect_finished();
}

TEST(CallbackListener, EndsAsDeniedWithTheNothingConnectedPage) {
  Attempt attempt;
  attempt.run();
  EXPECT_EQ(exchange(attempt.port(),
                     callback_head("code=x&error=access_denied&state=" + std::string(kState))),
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

// Each connection has its own read limit: a client that falls silent is dropped after it, and the
// listener goes on serving.
TEST(CallbackListener, DropsASilentClientAfterTheReadLimitAndServesTheNextOne) {
  constexpr auto kReadLimit = 400ms;
  constexpr auto kAttemptLimit = 30s;
  Attempt attempt(kReadLimit);
  attempt.run(kAttemptLimit);
  const auto began = Clock::now();
  Client silent(attempt.port());
  Client slow(attempt.port());
  slow.send("GET /callback?state=");  // a head that stalls halfway counts as silent too

  EXPECT_EQ(silent.receive_all(), "");
  EXPECT_EQ(slow.receive_all(), "");
  // Dropped at the read limit, not kept until the attempt ends.
  const auto dropped = Clock::now() - began;
  EXPECT_GE(dropped, kReadLimit);
  EXPECT_LT(dropped, halfway(kReadLimit, kAttemptLimit));
  EXPECT_EQ(exchange(attempt.port(), callback_head("state=" + std::string(kState) + "&code=late")),
            callback_response(CallbackPage::connected));
  EXPECT_EQ(attempt.outcome().code, "late");
  attempt.expect_finished();
}

// A local client that sends its request a byte at a time, each byte within the read limit, keeps
// its connection no longer than the connection limit from its accept.
TEST(CallbackListener, ATricklingClientIsDroppedAtTheConnectionLimit) {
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
  // The trickle stops at the first byte the dropped connection refuses.
  trickle.join();
  const auto held = Clock::now() - began;
  EXPECT_GE(held, kConnectionLimit);
  // Without the connection limit the trickler keeps its connection for all its bytes.
  EXPECT_LT(held, halfway(kConnectionLimit, kTrickledBytes * kTrickleGap));
  EXPECT_EQ(trickler.receive_all(), "");

  EXPECT_EQ(exchange(attempt.port(), callback_head("state=" + std::string(kState) + "&code=real")),
            callback_response(CallbackPage::connected));
  EXPECT_EQ(attempt.outcome().code, "real");
  attempt.expect_finished();
}

// A local process opens many connections and never writes on them: the browser's callback that
// comes after them is read and answered all the same.
TEST(CallbackListener, AnswersTheBrowserWhileManyIdleConnectionsAreOpen) {
  // The default 5-second read limit: taken one after another, the idle connections would hold
  // the callback for minutes. The attempt's own limit then lets the test end.
  Attempt attempt;
  attempt.run(20s);
  auto answered = std::async(std::launch::async, [port = attempt.port()] {
    asio::io_context io;
    std::vector<tcp::socket> idle;
    for (int i = 0; i < 200; ++i) {
      std::error_code ignored;  // a listener that has given up refuses; the checks below say so
      idle.emplace_back(io).connect(listener_at(port), ignored);
    }
    tcp::socket browser(io);
    std::error_code error;
    browser.connect(listener_at(port), error);
    const std::string request = callback_head("state=" + std::string(kState) + "&code=through");
    if (!error) asio::write(browser, asio::buffer(request), error);
    std::string answer;
    if (!error) asio::read(browser, asio::dynamic_buffer(answer), error);
    return answer;
  });

  EXPECT_EQ(answered.wait_for(10s), std::future_status::ready)
      << "the callback waited behind the idle connections";
  EXPECT_EQ(answered.get(), callback_response(CallbackPage::connected));
  const CallbackOutcome outcome = attempt.outcome();
  EXPECT_EQ(outcome.kind, Kind::code);
  EXPECT_EQ(outcome.code, "through");
  attempt.expect_finished();
}

// A flood of idle connections beyond the cap pushes out the oldest, not the browser's callback.
TEST(CallbackListener, BeyondTheCapTheOldestConnectionStillBeingReadIsDropped) {
  Attempt attempt;  // the 5-second read limit: how long the oldest would stay without the cap
  attempt.run(20s);
  asio::io_context io;
  tcp::socket oldest(io);
  oldest.connect(listener_at(attempt.port()));
  std::vector<tcp::socket> idle;
  for (std::size_t i = 0; i < CallbackListener::kMaxConnections; ++i) {
    idle.emplace_back(io).connect(listener_at(attempt.port()));
  }
  const auto over_the_cap = Clock::now();
  std::string received;
  std::error_code closed;
  asio::read(oldest, asio::dynamic_buffer(received), closed);
  EXPECT_EQ(received, "");
  EXPECT_LT(Clock::now() - over_the_cap, halfway(0s, CallbackListener::kReadLimit));

  EXPECT_EQ(exchange(attempt.port(), callback_head("state=" + std::string(kState) + "&code=in")),
            callback_response(CallbackPage::connected));
  EXPECT_EQ(attempt.outcome().code, "in");
  attempt.expect_finished();
}

// A connection that has sent nothing is not being served: a cancel does not wait for it.
TEST(CallbackListener, ACancelDoesNotWaitForAClientThatSentNothing) {
  Attempt attempt;  // the 5-second read limit: the time a silent client could hold the cancel
  attempt.run();
  Client silent(attempt.port());
  // Accepted in order: once a later request is answered, the silent connection is open.
  EXPECT_EQ(exchange(attempt.port(), "GET /favicon.ico HTTP/1.1\r\n\r\n"),
            callback_response(CallbackPage::not_found));
  attempt.cancel->signal();
  EXPECT_EQ(attempt.outcome().kind, Kind::cancelled);
  EXPECT_LT(attempt.elapsed, halfway(0s, CallbackListener::kReadLimit));
  EXPECT_EQ(silent.receive_all(), "");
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
