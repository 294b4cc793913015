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

TEST(WinHttpClient, AnAnswerLaterThanTheTotalLimitIsNoAnswer) {
  devservice::DevserviceProcess service;
  service.add_fault({{"path", "/api/v1/notebooks"}, {"delayMs", 8000}});
  auto client = WinHttpClient::create(1500ms);
  ASSERT_TRUE(client) << client.error();
  auto answer = (*client)->send({"GET", service.api_url() + "/notebooks", {}, std::nullopt});
  ASSERT_FALSE(answer) << "status " << answer->status;
  EXPECT_EQ(answer.error(), "no answer within 1500 ms");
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
