#include "local_data_folder.hpp"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "app/build_config.hpp"

namespace skrivo::windows_platform {

std::filesystem::path local_data_folder(LocalDataRoot root) {
  PWSTR local = nullptr;
  std::filesystem::path folder;
  const DWORD flags = root == LocalDataRoot::create_if_missing ? KF_FLAG_CREATE : KF_FLAG_DEFAULT;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, flags, nullptr, &local))) {
    folder = std::filesystem::path(local) / std::wstring(kIdentifier.begin(), kIdentifier.end());
  }
  CoTaskMemFree(local);
  return folder;
}

}  // namespace skrivo::windows_platform
