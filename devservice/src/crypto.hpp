// Random identifiers, opaque tokens and the PKCE proof check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace devservice {

// Raw bytes from the system's random generator (OpenSSL's DRBG).
std::string random_bytes(std::size_t count);

// Base64url without padding (RFC 4648 section 5).
std::string base64url(std::string_view bytes);

// SHA-256 of the input, 32 raw bytes.
std::string sha256(std::string_view input);

// A new 26-character id of 0-9 and A-Z: ten characters of the time in milliseconds,
// then sixteen random ones, in Crockford's base32 alphabet, so ids sort by creation time.
std::string new_id(std::int64_t now_ms);

// True when `id` has exactly 26 characters, each 0-9 or A-Z.
bool is_id(std::string_view id);

// An opaque random token: the prefix followed by 43 base64url characters.
std::string new_token(std::string_view prefix);

// PKCE S256: base64url(SHA-256(verifier)) equals the challenge.
bool pkce_s256_matches(std::string_view verifier, std::string_view challenge);

// A verifier or challenge of 43 to 128 unreserved characters (RFC 7636 section 4.1).
bool is_pkce_value(std::string_view value);

}  // namespace devservice
