// tools/core-flow.sh drives skrivo-core (the real core, real HTTP, the browser stand-in) through
// sign-in, the account snapshot, a lookup and an add against the devservice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "devservice/testing/devservice_process.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_status = -1;
  std::string out;
  // "NAME: RESULT" and "NAME failed: TEXT" lines by step name.
  std::map<std::string, std::string> results;
  std::map<std::string, std::string> failures;
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

Outcome run(const std::string& command) {
  Outcome result;
  FILE* pipe = ::popen(("SKRIVO_CORE=" + quoted(SKRIVO_CORE_BINARY) + " " + command).c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) {
    if (auto at = line.find(" failed: "); at != std::string::npos) {
      result.failures[line.substr(0, at)] = line.substr(at + 9);
    } else if (auto colon = line.find(": "); colon != std::string::npos) {
      result.results[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  return result;
}

class CoreFlow : public ::testing::Test {
 protected:
  CoreFlow() {
    std::string pattern = (fs::temp_directory_path() / "skrivo-core-flow-XXXXXX").string();
    if (::mkdtemp(pattern.data())) dir = pattern;
  }
  ~CoreFlow() override {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }

  Outcome flow() {
    return run(quoted(SKRIVO_CORE_FLOW_SCRIPT) + " " + std::to_string(service.port()) + " " +
               quoted(dir.string()));
  }
  Outcome core(const std::string& command) {
    return run(quoted(SKRIVO_CORE_BINARY) + " --api-origin " + quoted(service.base_url()) +
               " --config " + quoted(dir.string()) + " " + command + " 2>/dev/null");
  }

  skrivo::devservice::DevserviceProcess service{{"--job-polls", "0"}};
  fs::path dir;
};

TEST_F(CoreFlow, SignsInLooksUpAndAddsThenTheSameWordIsADuplicate) {
  ASSERT_FALSE(dir.empty());
  Outcome first = flow();
  ASSERT_EQ(first.exit_status, 0) << first.out;

  auto user = nlohmann::json::parse(first.results["connect"], nullptr, false);
  EXPECT_EQ(user.value("id", ""), "DEMOUSER000000000000000001") << first.out;
  auto state = nlohmann::json::parse(first.results["state"], nullptr, false);
  ASSERT_TRUE(state.is_object()) << first.out;
  EXPECT_TRUE(state.value("connected", false));
  auto card = nlohmann::json::parse(first.results["lookup"], nullptr, false);
  ASSERT_TRUE(card.is_object()) << first.out;
  EXPECT_EQ(card.value("lemma", ""), "serendipity");
  EXPECT_FALSE(card.value("meanings", nlohmann::json::array()).empty());

  auto id = nlohmann::json::parse(first.results["add_word"], nullptr, false);
  ASSERT_TRUE(id.is_string()) << first.out;
  const std::string word_id = id.get<std::string>();
  EXPECT_EQ(word_id.size(), 26u);
  EXPECT_EQ(word_id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);

  // The session lies in a file only its owner may read; the word was remembered before exit.
  struct stat info {};
  ASSERT_EQ(::stat((dir / "session.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  Outcome recent = core("recent");
  ASSERT_EQ(recent.exit_status, 0);
  auto words = nlohmann::json::parse(recent.out, nullptr, false);
  ASSERT_TRUE(words.is_array() && words.size() == 1) << recent.out;
  EXPECT_EQ(words[0].value("id", ""), word_id);

  Outcome second = flow();
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_EQ(second.failures["add_word"], "duplicate") << second.out;
}

TEST_F(CoreFlow, FailuresGoToStandardErrorWithExitStatusOne) {
  ASSERT_FALSE(dir.empty());
  Outcome signed_out = run(
      quoted(SKRIVO_CORE_BINARY) + " --api-origin " + quoted(service.base_url()) + " --config " +
      quoted(dir.string()) +
      R"( lookup '{"notebookId":"DEMONOTEBOOKENGLISH0000001","headword":"run","hint":null}' 2>&1 >/dev/null)");
  EXPECT_EQ(signed_out.exit_status, 1);
  EXPECT_EQ(signed_out.out, "signed_out\n");
}

}  // namespace
