#pragma once
// The session as the Credential Manager keeps it: the saved-session JSON as UTF-16 little-endian
// bytes, at most 2560 of them. Anything else read back is no session.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace skrivo::windows_platform {

// The Credential Manager's limit for a secret (CRED_MAX_CREDENTIAL_BLOB_SIZE).
inline constexpr std::size_t kMaxSessionBlobBytes = 5 * 512;

// Fails when the text is not UTF-8 or its UTF-16 form is longer than the limit.
Result<std::vector<std::uint8_t>> encode_session_blob(std::string_view json);

// The JSON text, or nothing when the bytes are not whole UTF-16 code units, hold a lone
// surrogate, or are not a saved session.
std::optional<std::string> decode_session_blob(std::span<const std::uint8_t> blob);

}  // namespace skrivo::windows_platform
