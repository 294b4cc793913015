#include "crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace devservice {

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  if (count > 0 &&
      RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    throw std::runtime_error("random generator failed");
  }
  return out;
}

std::string base64url(std::string_view bytes) {
  std::vector<unsigned char> buffer(4 * ((bytes.size() + 2) / 3) + 1);
  const int written =
      EVP_EncodeBlock(buffer.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
  std::string out(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(written));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  return out;
}

std::string sha256(std::string_view input) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

namespace {
constexpr std::string_view crockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
}

std::string new_id(std::int64_t now_ms) {
  std::string id(26, '0');
  auto time = static_cast<std::uint64_t>(now_ms < 0 ? 0 : now_ms);
  for (int i = 9; i >= 0; --i) {
    id[static_cast<std::size_t>(i)] = crockford[time & 31U];
    time >>= 5U;
  }
  const std::string noise = random_bytes(16);
  for (std::size_t i = 0; i < 16; ++i) {
    id[10 + i] = crockford[static_cast<unsigned char>(noise[i]) & 31U];
  }
  return id;
}

bool is_id(std::string_view id) {
  if (id.size() != 26) return false;
  for (const char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

std::string new_token(std::string_view prefix) {
  return std::string(prefix) + base64url(random_bytes(32));
}

bool is_pkce_value(std::string_view value) {
  if (value.size() < 43 || value.size() > 128) return false;
  for (const char c : value) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
    if (!ok) return false;
  }
  return true;
}

bool pkce_s256_matches(std::string_view verifier, std::string_view challenge) {
  if (!is_pkce_value(verifier)) return false;
  const std::string expected = base64url(sha256(verifier));
  return CRYPTO_memcmp(expected.data(), challenge.data(),
                       std::min(expected.size(), challenge.size())) == 0 &&
         expected.size() == challenge.size();
}

}  // namespace devservice
