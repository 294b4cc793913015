#include "linux_system.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace skrivo::linux_platform {
namespace {

std::string system_text(int error) {
  return std::system_category().message(error);
}

platform::ReadFailure read_failure(int error) {
  return {error == ENOENT, system_text(error)};
}

// Closes a descriptor when the step that opened it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the error a late write may surface here.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(system_text(errno));
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

Result<std::filesystem::path> LinuxSystem::user_config_folder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    return std::filesystem::path(xdg);
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::filesystem::path(home) / ".config";
  }
  return fail("no home folder: neither XDG_CONFIG_HOME nor HOME is set");
}

Result<std::string, platform::ReadFailure> LinuxSystem::read_file(
    const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(read_failure(errno));
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(read_failure(errno));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

Status LinuxSystem::replace_file(const std::filesystem::path& target,
                                 const std::filesystem::path& temporary, std::string_view content) {
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return fail(error.message());

  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(system_text(errno));
  if (auto written = write_all(fd.get(), content); !written) return written;
  // The data reaches the disk before the rename, so a power cut leaves the old or the new file.
  if (::fsync(fd.get()) != 0) return fail(system_text(errno));
  if (fd.close() != 0) return fail(system_text(errno));
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(system_text(errno));

  FileDescriptor folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0 || ::fsync(folder.get()) != 0) return fail(system_text(errno));
  return {};
}

void LinuxSystem::random_bytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "no random bytes from the system: %s\n", system_text(errno).c_str());
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
}

std::array<std::uint8_t, 32> LinuxSystem::sha256(std::string_view data) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    std::fprintf(stderr, "SHA-256 failed\n");
    std::abort();
  }
  return digest;
}

}  // namespace skrivo::linux_platform
