#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "auth/pkce.hpp"
#include "native/native_system.hpp"

namespace skrivo::auth {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Hands out scripted random blocks; hashing is the real one.
class ScriptedSystem final : public platform::System {
 public:
  std::deque<std::vector<std::uint8_t>> blocks;

  Result<std::filesystem::path> user_config_folder() override { return fail("unused"); }
  Result<std::string, platform::ReadFailure> read_file(const std::filesystem::path&) override {
    return fail(platform::ReadFailure{true, "unused"});
  }
  Status replace_file(const std::filesystem::path&, const std::filesystem::path&,
                      std::string_view) override {
    return fail("unused");
  }
  void random_bytes(std::span<std::uint8_t> out) override {
    ASSERT_FALSE(blocks.empty());
    ASSERT_EQ(blocks.front().size(), out.size());
    std::copy(blocks.front().begin(), blocks.front().end(), out.begin());
    blocks.pop_front();
  }
  std::array<std::uint8_t, 32> sha256(std::string_view data) override { return real->sha256(data); }
  std::int64_t unix_time_ms() override { return 0; }
  std::chrono::steady_clock::time_point monotonic_now() override { return {}; }
  std::string_view device_name() override { return "Linux"; }

 private:
  std::unique_ptr<platform::System> real = testing::make_native_system();
};

TEST(Base64Url, EncodesEveryTailLengthWithoutPaddingInTheUrlAlphabet) {
  const struct {
    std::vector<std::uint8_t> in;
    std::string out;
  } cases[] = {
      {bytes_of(""), ""},
      {bytes_of("f"), "Zg"},
      {bytes_of("fo"), "Zm8"},
      {bytes_of("foo"), "Zm9v"},
      {bytes_of("foob"), "Zm9vYg"},
      {bytes_of("fooba"), "Zm9vYmE"},
      {bytes_of("foobar"), "Zm9vYmFy"},
      {{0xFB, 0xFF, 0xBF}, "-_-_"},  // the two places where base64url differs from base64
  };
  for (const auto& c : cases) EXPECT_EQ(base64url(c.in), c.out) << c.out;
}

// The worked example of the PKCE standard (RFC 7636, appendix B).
constexpr std::string_view kRfcVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
constexpr std::string_view kRfcChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
const std::vector<std::uint8_t> kRfcBytes = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                             125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                             191, 240, 91,  88,  5,   88,  83,  132, 141, 121};

TEST(ConnectSecrets, FollowTheStandardsWorkedExampleAndDrawAnIndependentState) {
  ScriptedSystem system;
  std::vector<std::uint8_t> state_bytes(32);
  for (std::size_t i = 0; i < state_bytes.size(); ++i)
    state_bytes[i] = static_cast<std::uint8_t>(i);
  system.blocks = {kRfcBytes, state_bytes};

  const ConnectSecrets secrets = make_connect_secrets(system);
  EXPECT_EQ(secrets.verifier, kRfcVerifier);
  EXPECT_EQ(secrets.challenge, kRfcChallenge);
  EXPECT_EQ(secrets.state, base64url(state_bytes));
  EXPECT_TRUE(system.blocks.empty());
}

TEST(ConnectSecrets, AreFortyThreeUrlSafeCharactersAndDifferEveryTime) {
  const auto native = testing::make_native_system();
  platform::System& system = *native;
  const ConnectSecrets a = make_connect_secrets(system);
  const ConnectSecrets b = make_connect_secrets(system);
  for (const std::string& value : {a.verifier, a.challenge, a.state}) {
    ASSERT_EQ(value.size(), 43u) << value;
    EXPECT_EQ(
        value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos)
        << value;
  }
  EXPECT_NE(a.verifier, a.state);
  EXPECT_NE(a.verifier, b.verifier);
  EXPECT_NE(a.state, b.state);
  EXPECT_EQ(a.challenge, pkce_challenge(system, a.verifier));
}

}  // namespace
}  // namespace skrivo::auth
