// The child-process helper other suites use, and the devservice binary itself.
#include "devservice/testing/devservice_process.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using json = nlohmann::json;
using skrivo::devservice::DevserviceProcess;

TEST(DevserviceProcessTest, StartsAndServesTheControlCalls) {
  // How long the start takes is recorded, not asserted: a sanitizer build on a loaded machine is
  // slow for reasons of its own, and speed is the benchmarks' business.
  const auto start = std::chrono::steady_clock::now();
  DevserviceProcess service;
  const auto started = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  RecordProperty("start_ms", static_cast<int>(started.count()));
  ASSERT_GT(service.port(), 0);
  EXPECT_EQ(service.base_url(), "http://127.0.0.1:" + std::to_string(service.port()));

  const json session = service.mint_session();
  ASSERT_TRUE(session["accessToken"].is_string());
  service.add_fault({{"path", "/api/v1/notebooks"}, {"status", 503}});
  httplib::Client client("127.0.0.1", service.port());
  const httplib::Headers auth = {
      {"Authorization", "Bearer " + session["accessToken"].get<std::string>()}};
  EXPECT_EQ(client.Get("/api/v1/notebooks", auth)->status, 503);
  EXPECT_EQ(client.Get("/api/v1/notebooks", auth)->status, 200);
  EXPECT_EQ(service.requests().size(), 2U);

  service.configure({{"notebooksShape", "items"}});
  EXPECT_TRUE(json::parse(client.Get("/api/v1/notebooks", auth)->body).contains("items"));
  service.reset();
  EXPECT_TRUE(service.requests().empty());
  EXPECT_THROW(service.control("POST", "/__test/faults", {{"path", "/x"}}), std::runtime_error);
}

TEST(DevserviceProcessTest, ExtraFlagsReachTheBinary) {
  DevserviceProcess service({"--notebooks-shape", "items", "--job-polls", "0"});
  const json session = service.mint_session();
  httplib::Client client("127.0.0.1", service.port());
  const httplib::Headers auth = {
      {"Authorization", "Bearer " + session["accessToken"].get<std::string>()}};
  EXPECT_TRUE(json::parse(client.Get("/api/v1/notebooks", auth)->body).contains("items"));
}

TEST(DevserviceProcessTest, StopEndsTheChild) {
  DevserviceProcess service;
  const pid_t pid = service.pid();
  ASSERT_GT(pid, 0);
  const int status = service.stop();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(kill(pid, 0), 0);
  EXPECT_FALSE(httplib::Client("127.0.0.1", service.port()).Get("/"));
}

TEST(DevserviceProcessTest, BadFlagsAndAMissingBinaryFailToStart) {
  EXPECT_THROW(DevserviceProcess({"--port-typo"}), std::runtime_error);
  EXPECT_THROW(DevserviceProcess("/nonexistent/devservice", {}), std::runtime_error);
}

TEST(DevserviceProcessTest, DatabaseFileKeepsWordsAcrossRestarts) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("devservice-test-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  const std::string db = (folder / "nested" / "service.sqlite").string();
  {
    DevserviceProcess service({"--db", db});
    const json session = service.mint_session();
    httplib::Client client("127.0.0.1", service.port());
    const auto added =
        client.Post("/api/v1/notebooks/DEMONOTEBOOKENGLISH0000001/words",
                    {{"Authorization", "Bearer " + session["accessToken"].get<std::string>()}},
                    R"({"items":[{"headword":"persist"}]})", "application/json");
    ASSERT_EQ(added->status, 201);
  }
  {
    DevserviceProcess service({"--db", db});
    const json session = service.mint_session();
    httplib::Client client("127.0.0.1", service.port());
    const auto list =
        client.Get("/api/v1/notebooks",
                   {{"Authorization", "Bearer " + session["accessToken"].get<std::string>()}});
    EXPECT_EQ(json::parse(list->body)[0]["wordCount"], 1);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// The road a desktop client takes, against the binary: approval, callback redirect, token
// exchange with PKCE, notebooks, a card job polled to done, adding the word, the duplicate,
// the idempotent replay, refresh rotation and logout.
TEST(DevserviceProcessTest, WholeClientFlow) {
  DevserviceProcess service;
  httplib::Client client("127.0.0.1", service.port());
  const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  const std::string redirect = "http://127.0.0.1:41234/callback";
  const httplib::Params query = {{"redirect_uri", redirect},
                                 {"state", "xyz"},
                                 {"code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"},
                                 {"code_challenge_method", "S256"},
                                 {"auto", "allow"}};
  const auto approved = client.Get(httplib::append_query_params("/connect-desktop", query));
  ASSERT_EQ(approved->status, 302);
  const std::string location = approved->get_header_value("Location");
  const std::string prefix = redirect + "?code=";
  ASSERT_EQ(location.rfind(prefix, 0), 0U);
  const std::string code = location.substr(prefix.size(), location.find("&state=") - prefix.size());
  EXPECT_EQ(location.substr(location.find("&state=")), "&state=xyz");

  const json exchange = {{"code", code},
                         {"codeVerifier", verifier},
                         {"redirectUri", redirect},
                         {"device",
                          {{"platform", "desktop"},
                           {"deviceId", "d-1"},
                           {"deviceName", "Linux"},
                           {"appVersion", "0.1.1"}}}};
  const auto exchanged =
      client.Post("/api/v1/auth/desktop/token", exchange.dump(), "application/json");
  ASSERT_EQ(exchanged->status, 200);
  const json session = json::parse(exchanged->body);
  httplib::Headers auth = {
      {"Authorization", "Bearer " + session["accessToken"].get<std::string>()}};

  const json notebooks = json::parse(client.Get("/api/v1/notebooks", auth)->body);
  const std::string notebook = notebooks[0]["id"];

  for (const char* word : {"run", "mice", "serendipity"}) {
    SCOPED_TRACE(word);
    json job = json::parse(client
                               .Post("/api/v1/ai/cards", auth,
                                     json{{"notebookId", notebook}, {"words", {word}}}.dump(),
                                     "application/json")
                               ->body);
    for (int poll = 0; poll < 5 && (job["status"] == "queued" || job["status"] == "running");
         ++poll) {
      job = json::parse(client.Get("/api/v1/ai/jobs/" + job["id"].get<std::string>(), auth)->body);
    }
    ASSERT_EQ(job["status"], "done");
    EXPECT_FALSE(job["cards"][0]["meanings"].empty());
  }

  httplib::Headers keyed = auth;
  keyed.emplace("Idempotency-Key", "6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f");
  const std::string word = json{{"items", {{{"headword", "serendipity"}}}}}.dump();
  const std::string path = "/api/v1/notebooks/" + notebook + "/words";
  const auto added = client.Post(path, keyed, word, "application/json");
  ASSERT_EQ(added->status, 201);
  const auto duplicate = client.Post(path, auth, word, "application/json");
  EXPECT_EQ(duplicate->status, 409);
  EXPECT_EQ(json::parse(duplicate->body)["code"], "duplicate_headword");
  const auto replayed = client.Post(path, keyed, word, "application/json");
  EXPECT_EQ(replayed->status, 201);
  EXPECT_EQ(replayed->body, added->body);

  const auto refreshed =
      client.Post("/api/v1/auth/refresh", json{{"refreshToken", session["refreshToken"]}}.dump(),
                  "application/json");
  ASSERT_EQ(refreshed->status, 200);
  EXPECT_EQ(client
                .Post("/api/v1/auth/refresh",
                      json{{"refreshToken", session["refreshToken"]}}.dump(), "application/json")
                ->status,
            401);
  const json renewed = json::parse(refreshed->body);
  auth = {{"Authorization", "Bearer " + renewed["accessToken"].get<std::string>()}};
  EXPECT_EQ(client.Post("/api/v1/auth/logout", auth, "", "")->status, 204);
  EXPECT_EQ(client.Get("/api/v1/notebooks", auth)->status, 401);
  EXPECT_EQ(client
                .Post("/api/v1/auth/refresh",
                      json{{"refreshToken", renewed["refreshToken"]}}.dump(), "application/json")
                ->status,
            401);
}

}  // namespace
