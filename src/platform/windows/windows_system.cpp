#include "windows_system.hpp"

#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

// A handle closed when the step that opened it ends.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool close() {
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed != 0;
  }

 private:
  HANDLE handle_;
};

[[noreturn]] void die(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", what, text.c_str());
  std::abort();
}

// Creates `folder` and every missing parent; the system's text when one cannot be made.
Status create_folders(const std::filesystem::path& folder) {
  if (folder.empty() || folder == folder.root_path()) return {};
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto parent = create_folders(folder.parent_path()); !parent) return parent;
  }
  if (!CreateDirectoryW(folder.c_str(), nullptr)) {
    const DWORD error = GetLastError();
    // Made by someone else in the meantime is fine; a file of that name is not.
    const DWORD now = GetFileAttributesW(folder.c_str());
    if (error == ERROR_ALREADY_EXISTS && now != INVALID_FILE_ATTRIBUTES &&
        (now & FILE_ATTRIBUTE_DIRECTORY)) {
      return {};
    }
    return fail(system_text(error));
  }
  return {};
}

}  // namespace

WindowsSystem::WindowsSystem() {
  // ProcessPrng is the system's preferred source from Windows 10 on; it is looked up here
  // because older systems (and Wine 8) do not export it.
  if (HMODULE module =
          LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    if (FARPROC found = GetProcAddress(module, "ProcessPrng")) {
      process_prng_ = reinterpret_cast<ProcessPrngFn>(reinterpret_cast<void (*)()>(found));
    }
  }
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  const NTSTATUS opened =
      BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(opened)) die("SHA-256 unavailable", std::to_string(opened));
  sha256_algorithm_ = algorithm;
}

WindowsSystem::~WindowsSystem() {
  if (sha256_algorithm_)
    BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(sha256_algorithm_), 0);
}

std::string_view WindowsSystem::random_source() const {
  return process_prng_ ? "ProcessPrng" : "BCryptGenRandom";
}

Result<std::filesystem::path> WindowsSystem::user_config_folder() {
  PWSTR folder = nullptr;
  const HRESULT found =
      SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  if (FAILED(found)) {
    if (folder) CoTaskMemFree(folder);
    return fail(system_text(static_cast<DWORD>(found)));
  }
  std::filesystem::path path(folder);
  CoTaskMemFree(folder);
  return path;
}

// A missing file (or folder) is told apart from every other failure: only that one may be
// replaced by a new file.
static platform::ReadFailure read_failure(DWORD error) {
  return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND, system_text(error)};
}

Result<std::string, platform::ReadFailure> WindowsSystem::read_file(
    const std::filesystem::path& path) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return fail(read_failure(GetLastError()));
  std::string content;
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return fail(read_failure(GetLastError()));
    }
    if (got == 0) break;
    content.append(buffer.data(), got);
  }
  return content;
}

Status WindowsSystem::replace_file(const std::filesystem::path& target,
                                   const std::filesystem::path& temporary,
                                   std::string_view content) {
  if (auto folders = create_folders(target.parent_path()); !folders) return folders;

  FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return fail(last_error_text());
  while (!content.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file.get(), content.data(), chunk, &written, nullptr))
      return fail(last_error_text());
    content.remove_prefix(written);
  }
  // The data reaches the disk before the rename, so a power cut leaves the old or the new file.
  if (!FlushFileBuffers(file.get())) return fail(last_error_text());
  if (!file.close()) return fail(last_error_text());
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(last_error_text());
  }
  return {};
}

void WindowsSystem::random_bytes(std::span<std::uint8_t> out) {
  if (out.empty()) return;
  if (process_prng_) {
    // ProcessPrng does not fail once it is there (it always returns TRUE).
    process_prng_(out.data(), out.size());
    return;
  }
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - filled, 1u << 30));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, out.data() + filled, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!BCRYPT_SUCCESS(status)) die("no random bytes from the system", std::to_string(status));
    filled += chunk;
  }
}

std::array<std::uint8_t, 32> WindowsSystem::sha256(std::string_view data) {
  std::array<std::uint8_t, 32> digest{};
  BCRYPT_HASH_HANDLE hash = nullptr;
  NTSTATUS status = BCryptCreateHash(static_cast<BCRYPT_ALG_HANDLE>(sha256_algorithm_), &hash,
                                     nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) die("SHA-256 failed", std::to_string(status));
  while (BCRYPT_SUCCESS(status) && !data.empty()) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(data.size(), 1u << 30));
    // BCryptHashData takes a non-const pointer but only reads through it.
    status =
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), chunk, 0);
    data.remove_prefix(chunk);
  }
  if (BCRYPT_SUCCESS(status))
    status = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  BCryptDestroyHash(hash);
  if (!BCRYPT_SUCCESS(status)) die("SHA-256 failed", std::to_string(status));
  return digest;
}

}  // namespace skrivo::windows_platform
