#include "session_blob.hpp"

#include "account/user.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {

Result<std::vector<std::uint8_t>> encode_session_blob(std::string_view json) {
  auto wide = to_wide(json);
  if (!wide) return fail(wide.error());
  if (wide->size() * 2 > kMaxSessionBlobBytes) {
    return fail("the session is longer than the credential store allows (" +
                std::to_string(kMaxSessionBlobBytes) + " bytes)");
  }
  std::vector<std::uint8_t> blob;
  blob.reserve(wide->size() * 2);
  for (const wchar_t unit : *wide) {
    const auto value = static_cast<std::uint16_t>(unit);
    blob.push_back(static_cast<std::uint8_t>(value & 0xFF));
    blob.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return blob;
}

std::optional<std::string> decode_session_blob(std::span<const std::uint8_t> blob) {
  if (blob.empty() || blob.size() % 2 != 0 || blob.size() > kMaxSessionBlobBytes)
    return std::nullopt;
  std::wstring wide;
  wide.reserve(blob.size() / 2);
  for (std::size_t i = 0; i < blob.size(); i += 2) {
    wide.push_back(static_cast<wchar_t>(blob[i] | (blob[i + 1] << 8)));
  }
  auto text = to_utf8(wide);
  if (!text || !parse_saved_session(*text)) return std::nullopt;
  return std::move(*text);
}

}  // namespace skrivo::windows_platform
