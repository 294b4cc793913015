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

TEST(DevserviceProcessTest, StartsQuicklyAndServesTheControlCalls) {
  const auto start = std::chrono::steady_clock::now();
  DevserviceProcess service;
  const auto started = std::chrono::steady_clock::now() - start;
  EXPECT_LT(started, std::chrono::seconds(1));
  ASSERT_GT(service.port(), 0);
  EXPECT_EQ(service.base_url(), "http://127.0.0.1:" + std::to_string(service.port()));

  const json session = service.mint_session();
  ASSERT_TRUE(session["accessToken"].is_string());
  service.add_fault({{"path", "/api/v1/notebooks"}, {"status", 503}});
  httplib::Client client("127.0.0.1", service.port());
  const httplib::Headers auth = {{"Authorization", "Bearer " + session["accessToken"].get<std::string>()}};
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
  const httplib::Headers auth = {{"Authorization", "Bearer " + session["accessToken"].get<std::string>()}};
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
  const auto folder = std::filesystem::temp_directory_path() / ("devservice-test-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  const std::string db = (folder / "nested" / "service.sqlite").string();
  {
    DevserviceProcess service({"--db", db});
    const json session = service.mint_session();
    httplib::Client client("127.0.0.1", service.port());
    const auto added = client.Post("/api/v1/notebooks/DEMONOTEBOOKENGLISH0000001/words",
                                   {{"Authorization", "Bearer " + session["accessToken"].get<std::string>()}},
                                   R"({"items":[{"headword":"persist"}]})", "application/json");
    ASSERT_EQ(added->status, 201);
  }
  {
    DevserviceProcess service({"--db", db});
    const json session = service.mint_session();
    httplib::Client client("127.0.0.1", service.port());
    const auto list = client.Get("/api/v1/notebooks", {{"Authorization", "Bearer " + session["accessToken"].get<std::string>()}});
    EXPECT_EQ(json::parse(list->body)[0]["wordCount"], 1);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
