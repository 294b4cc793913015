// The WinHTTP client against the local service: text beyond ASCII arrives as sent, and the total
// time limit is the client's own, whatever WinHTTP's phases would allow. Against a server of the
// test's own: a redirect is the answer, and an answer that trickles in ends at the limit.
#include "loopback_http_server.hpp"  // before windows.h
#include "winhttp_client.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "devservice/testing/devservice_process.hpp"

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
    LoopbackHttpServer server([status](LoopbackHttpServer::Socket& socket, const std::atomic<bool>&) {
      LoopbackHttpServer::send(socket, "HTTP/1.1 " + std::to_string(status) +
                                           " Moved\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n"
                                           "Connection: close\r\n\r\n");
    });
    auto client = WinHttpClient::create();
    ASSERT_TRUE(client) << client.error();
    auto answer = (*client)->send({"GET", server.url("/start"), {{"Authorization", "Bearer secret"}}, std::nullopt});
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
      LoopbackHttpServer::send(socket, "HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nContent-Length: " +
                                           std::to_string(size) +
                                           "\r\nConnection: close\r\n\r\n" + std::string(size, 'x'));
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
      {"head", "HTTP/1.1 200 OK\r\nX-Slow: ", "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false},
      {"body", "HTTP/1.1 200 OK\r\nContent-Length: 80\r\nConnection: close\r\n\r\n", "", true},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer server([&c](LoopbackHttpServer::Socket& socket, const std::atomic<bool>& stopping) {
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
