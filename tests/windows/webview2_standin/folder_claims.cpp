#include "folder_claims.hpp"

#include <cwctype>

namespace skrivo::webview2_standin {

std::wstring folder_key(std::wstring_view folder) {
  std::wstring key;
  key.reserve(folder.size());
  for (wchar_t c : folder)
    key.push_back(c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c)));
  while (key.size() > 1 && key.back() == L'\\') key.pop_back();
  return key;
}

bool FolderClaims::compatible(std::wstring_view folder, const BrowserOptions& options,
                              std::uint64_t now_ms) const {
  const std::wstring key = folder_key(folder);
  for (const auto& [number, held] : claims_) {
    if (held.folder != key || held.options == options) continue;
    if (!held.ended_ms || now_ms < *held.ended_ms + kFolderReleaseMs) return false;
  }
  return true;
}

int FolderClaims::claim(std::wstring_view folder, const BrowserOptions& options) {
  const int number = next_++;
  claims_.emplace(number, Claim{folder_key(folder), options, std::nullopt});
  return number;
}

void FolderClaims::ended(int claim, std::uint64_t now_ms) {
  const auto found = claims_.find(claim);
  if (found == claims_.end() || found->second.ended_ms) return;
  found->second.ended_ms = now_ms;
  // Claims released long ago tell nothing any more.
  std::erase_if(claims_, [now_ms](const auto& entry) {
    return entry.second.ended_ms && now_ms >= *entry.second.ended_ms + kFolderReleaseMs;
  });
}

}  // namespace skrivo::webview2_standin
