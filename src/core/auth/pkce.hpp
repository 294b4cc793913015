#pragma once
// The per-attempt secrets of a browser sign-in: the PKCE verifier and its S256 challenge, and
// the state that ties the browser's answer to this attempt.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "system/system.hpp"

namespace skrivo::auth {

// Base64url (URL- and file-safe alphabet) without '=' padding.
std::string base64url(std::span<const std::uint8_t> bytes);

// The S256 challenge of a verifier: base64url of the SHA-256 of its ASCII text.
std::string pkce_challenge(platform::System& system, std::string_view verifier);

struct ConnectSecrets {
  std::string verifier;   // 43 characters of [A-Za-z0-9-_], from 32 random bytes
  std::string challenge;  // 43 characters
  std::string state;      // 43 characters, made like the verifier but independent of it
};

ConnectSecrets make_connect_secrets(platform::System& system);

}  // namespace skrivo::auth
