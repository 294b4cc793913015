#include "auth/pkce.hpp"

#include <array>

namespace skrivo::auth {
namespace {

constexpr std::size_t kSecretBytes = 32;

std::string random_token(platform::System& system) {
  std::array<std::uint8_t, kSecretBytes> bytes{};
  system.random_bytes(bytes);
  return base64url(bytes);
}

}  // namespace

std::string base64url(std::span<const std::uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(kAlphabet[(group >> 6) & 0x3F]);
    out.push_back(kAlphabet[group & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[(group >> 18) & 0x3F]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    if (rest == 2) out.push_back(kAlphabet[(group >> 6) & 0x3F]);
  }
  return out;
}

std::string pkce_challenge(platform::System& system, std::string_view verifier) {
  return base64url(system.sha256(verifier));
}

ConnectSecrets make_connect_secrets(platform::System& system) {
  ConnectSecrets secrets;
  secrets.verifier = random_token(system);
  secrets.challenge = pkce_challenge(system, secrets.verifier);
  secrets.state = random_token(system);
  return secrets;
}

}  // namespace skrivo::auth
