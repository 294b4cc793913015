// The WinHTTP client against the local service: text beyond ASCII arrives as sent, and the total
// time limit is the client's own, whatever WinHTTP's phases would allow. Against a server of the
// test's own: a redirect is the answer, an answer that trickles in ends at the limit, and many
// requests closed at their deadline beside answered ones leave no answer astray and no handle.
#include "winhttp_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devservice/testing/devservice_process.hpp"
#include "loopback_http_server.hpp"  // before windows.h

namespace skrivo::windows_platform {
namespace {

using namespace std::chrono_literals;
using windows_testing::LoopbackHttpServer;

TEST(WinHttpClient, SendsAndReceivesUtf8Unchanged) {
  devservice::DevserviceProcess service;
  auto client = WinHttpClient::create();
  ASSERT_TRUE(client) << client.error();
  const std::string body = R"({"word":"na\u00efve","note":"caf)"
                           "\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x93\x96"
                           R"("})";
  service.clear_requests();
  auto answer = (*client)->send({"POST",
                                 service.api_url() + "/notebooks?q=%C3%A9",
                                 {{"Content-Type", "application/json; charset=utf-8"}},
                                 body});
  ASSERT_TRUE(answer) << answer.error();
  const auto seen = service.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].at("body"), body);

  // An answer in UTF-8 (the seeded notebooks' names) comes back byte for byte as JSON can read it.
  auto session = service.mint_session();
  auto notebooks = (*client)->send(
      {"GET",
       service.api_url() + "/notebooks",
       {{"Authorization", "Bearer " + session.at("accessToken").get<std::string>()}},
       std::nullopt});
  ASSERT_TRUE(notebooks) << notebooks.error();
  EXPECT_EQ(notebooks->status, 200);
  EXPECT_TRUE(notebooks->body_complete);
  EXPECT_FALSE(nlohmann::json::parse(notebooks->body).empty());
}

// The service holds the first request back for far longer than the limit before it adds the
// word. A client that keeps its limit has given up before that, so the same word sent again
// right after is still new; a client that waited for the answer would find it added (409).
TEST(WinHttpClient, GivesUpAtTheTotalLimitWithoutWaitingForTheAnswer) {
  devservice::DevserviceProcess service;
  const std::string token = service.mint_session().at("accessToken").get<std::string>();
  auto client = WinHttpClient::create(1500ms);
  ASSERT_TRUE(client) << client.error();
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
  auto notebooks =
      (*client)->send({"GET", service.api_url() + "/notebooks", headers, std::nullopt});
  ASSERT_TRUE(notebooks) << notebooks.error();
  const std::string words =
      service.api_url() + "/notebooks/" +
      nlohmann::json::parse(notebooks->body).at(0).at("id").get<std::string>() + "/words";
  const std::string body = R"({"items":[{"headword":"tardy"}]})";

  service.add_fault(
      {{"method", "POST"}, {"path", "/api/v1/notebooks/*/words"}, {"delayMs", 8000}, {"times", 1}});
  auto held = (*client)->send({"POST", words, headers, body});
  ASSERT_FALSE(held) << "status " << held->status;
  EXPECT_EQ(held.error(), "no answer within 1500 ms");

  auto again = (*client)->send({"POST", words, headers, body});
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->status, 201) << again->body;
}

// Following a redirect would carry the request's headers, the bearer token among them, to
// wherever the Location points; the redirect comes back as the answer instead, as with curl.
TEST(WinHttpClient, ARedirectIsTheAnswerAndIsNotFollowed) {
  for (const int status : {301, 302, 303, 307, 308}) {
    LoopbackHttpServer server([status](LoopbackHttpServer::Socket& socket,
                                       const std::atomic<bool>&) {
      LoopbackHttpServer::send(socket, "HTTP/1.1 " + std::to_string(status) +
                                           " Moved\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n"
                                           "Connection: close\r\n\r\n");
    });
    auto client = WinHttpClient::create();
    ASSERT_TRUE(client) << client.error();
    auto answer = (*client)->send(
        {"GET", server.url("/start"), {{"Authorization", "Bearer secret"}}, std::nullopt});
    ASSERT_TRUE(answer) << status << ": " << answer.error();
    EXPECT_EQ(answer->status, status);
    const std::vector<std::string> heads = server.heads();
    ASSERT_EQ(heads.size(), 1u) << status << ": the redirect was followed with\n" << heads.back();
    EXPECT_EQ(answer->content_type, "");  // none was sent
    EXPECT_TRUE(heads[0].starts_with("GET /start ")) << heads[0];
  }
}

// An answer's body is read up to the limit the whole program keeps, and marked cut beyond it.
TEST(WinHttpClient, AnAnswerLargerThanTheBodyLimitIsNotReadWhole) {
  for (const std::size_t size : {platform::kHttpBodyLimit, platform::kHttpBodyLimit + 1}) {
    SCOPED_TRACE(size);
    LoopbackHttpServer server([size](LoopbackHttpServer::Socket& socket, const std::atomic<bool>&) {
      LoopbackHttpServer::send(
          socket, "HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nContent-Length: " +
                      std::to_string(size) + "\r\nConnection: close\r\n\r\n" +
                      std::string(size, 'x'));
    });
    auto client = WinHttpClient::create();
    ASSERT_TRUE(client) << client.error();
    auto answer = (*client)->send({"GET", server.url("/big"), {}, std::nullopt});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->content_type, "text/javascript");
    const bool within = size <= platform::kHttpBodyLimit;
    EXPECT_EQ(answer->body_complete, within);
    if (within) {
      EXPECT_EQ(answer->body.size(), size);
    }
    EXPECT_LE(answer->body.size(), platform::kHttpBodyLimit);
  }
}

// WinHTTP's receive time-out counts per packet, so an answer that sends a byte every 100 ms
// never trips it; the client still ends the request at its total limit, in the head as in the
// body.
TEST(WinHttpClient, AnAnswerThatTricklesInEndsAtTheTotalLimit) {
  const struct {
    const char* where;
    std::string before;  // then one byte every 100 ms for 8 s, then `after`
    std::string after;
    bool answered;  // a status came back (with the body cut short)
  } cases[] = {
      {"head", "HTTP/1.1 200 OK\r\nX-Slow: ", "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       false},
      {"body", "HTTP/1.1 200 OK\r\nContent-Length: 80\r\nConnection: close\r\n\r\n", "", true},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer server(
        [&c](LoopbackHttpServer::Socket& socket, const std::atomic<bool>& stopping) {
          if (!LoopbackHttpServer::send(socket, c.before)) return;
          for (int i = 0; i < 80 && !stopping; ++i) {
            std::this_thread::sleep_for(100ms);
            if (!LoopbackHttpServer::send(socket, "a")) return;
          }
          LoopbackHttpServer::send(socket, c.after);
        });
    auto client = WinHttpClient::create(1500ms);
    ASSERT_TRUE(client) << client.error();
    const auto start = std::chrono::steady_clock::now();
    auto answer = (*client)->send({"GET", server.url("/slow"), {}, std::nullopt});
    const auto took = std::chrono::steady_clock::now() - start;
    // Without the limit the answer would take its full 8 s: the bound lies halfway between the
    // 1.5 s limit and that, so a slow machine does not fail it and a limit not kept does.
    EXPECT_LT(took, 4750ms) << c.where;
    ASSERT_EQ(answer.has_value(), c.answered) << c.where;
    if (answer) {
      EXPECT_EQ(answer->status, 200) << c.where;
      EXPECT_FALSE(answer->body_complete) << c.where;
    } else {
      EXPECT_EQ(answer.error(), "no answer within 1500 ms") << c.where;
    }
  }
}

// At the deadline the client closes the request's handle, and WinHTTP gives the closed handle's
// number to the next request it opens, while notifications of the closed one may still come. So
// 50 requests the server never answers end at the limit while others, sent all along and after,
// are answered: each answered one must get its own answer (the server echoes the token in its
// path, in the body and in a header), no unanswered one may get any, and once all have ended
// every request's state is gone, which happens only at its handle's last notification.
TEST(WinHttpClient, RequestsClosedAtTheDeadlineLeaveTheOthersTheirAnswersAndNoHandle) {
  LoopbackHttpServer server([](const std::string& head, LoopbackHttpServer::Socket& socket,
                               const std::atomic<bool>& stopping) {
    const std::size_t start = head.find(' ') + 1;
    const std::string path = head.substr(start, head.find(' ', start) - start);
    if (path.starts_with("/hold/")) {
      while (!stopping) std::this_thread::sleep_for(20ms);
      return;
    }
    const std::string token = path.substr(path.rfind('/') + 1);
    LoopbackHttpServer::send(socket,
                             "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Token: " + token +
                                 "\r\nContent-Length: " + std::to_string(token.size()) +
                                 "\r\nConnection: close\r\n\r\n" + token);
  });
  // Long enough that an answered request never meets it on a loaded machine.
  auto client = WinHttpClient::create(3000ms);
  ASSERT_TRUE(client) << client.error();

  constexpr int kHeld = 50;
  std::atomic<int> held_ended{0};
  std::mutex mutex;
  std::vector<std::string> held_outcomes;  // what each unanswered request got
  std::vector<std::string> astray;         // answered requests that got something else
  int answered = 0;

  std::vector<std::thread> threads;
  for (int i = 0; i < kHeld; ++i) {
    threads.emplace_back([&, i] {
      auto outcome =
          (*client)->send({"GET", server.url("/hold/" + std::to_string(i)), {}, std::nullopt});
      const std::lock_guard lock(mutex);
      held_outcomes.push_back(outcome ? "status " + std::to_string(outcome->status) + ": " +
                                            outcome->body
                                      : outcome.error());
      ++held_ended;
    });
  }
  for (int sender = 0; sender < 5; ++sender) {
    threads.emplace_back([&, sender] {
      // On until all unanswered requests have ended, and a while after, when their handles'
      // numbers are given again.
      int after = 0;
      for (int n = 0; after < 10; ++n) {
        if (held_ended == kHeld) ++after;
        const std::string token = std::to_string(sender) + "-" + std::to_string(n);
        auto outcome =
            (*client)->send({"GET", server.url("/echo/" + token), {}, std::nullopt, {"x-token"}});
        const std::lock_guard lock(mutex);
        const std::vector<std::pair<std::string, std::string>> own = {{"x-token", token}};
        if (!outcome) {
          astray.push_back(token + ": " + outcome.error());
        } else if (outcome->status != 200 || outcome->body != token || outcome->headers != own ||
                   !outcome->body_complete) {
          astray.push_back(token + ": status " + std::to_string(outcome->status) + ", body " +
                           outcome->body);
        } else {
          ++answered;
        }
        std::this_thread::sleep_for(25ms);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  ASSERT_EQ(held_outcomes.size(), static_cast<std::size_t>(kHeld));
  for (const std::string& outcome : held_outcomes) EXPECT_EQ(outcome, "no answer within 3000 ms");
  EXPECT_TRUE(astray.empty()) << astray.size() << " astray, the first: " << astray.front();
  EXPECT_GE(answered, 5 * 10);

  // WinHTTP may finish what was pending on a closed handle before its last notification; the
  // server still holds the unanswered requests, so only their time limits end that.
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (WinHttpClient::live_requests() != 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(WinHttpClient::live_requests(), 0u);
}

TEST(WinHttpClient, NoServerIsAFailureWithTheSystemsText) {
  auto client = WinHttpClient::create();
  ASSERT_TRUE(client) << client.error();
  // Port 1 on loopback: nothing listens there.
  auto answer = (*client)->send({"GET", "http://127.0.0.1:1/", {}, std::nullopt});
  ASSERT_FALSE(answer);
  EXPECT_FALSE(answer.error().empty());
  auto bad = (*client)->send({"GET", "not an address", {}, std::nullopt});
  ASSERT_FALSE(bad);
}

}  // namespace
}  // namespace skrivo::windows_platform
