// The WinHTTP client against the local service: text beyond ASCII arrives as sent, and the total
// time limit is the client's own, whatever WinHTTP's phases would allow.
#include "winhttp_client.hpp"

#include <gtest/gtest.h>

#include "devservice/testing/devservice_process.hpp"

namespace skrivo::windows_platform {
namespace {

using namespace std::chrono_literals;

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
