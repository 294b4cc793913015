#include "file_credential_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace skrivo::tools {
namespace {

std::string system_text(int error) {
  return std::system_category().message(error);
}

}  // namespace

std::optional<std::string> FileCredentialStore::load() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

Status FileCredentialStore::save(std::string_view secret) {
  const std::filesystem::path temporary = path_.string() + ".tmp";
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail(system_text(errno));
  // A file left behind with wider rights by an older run is narrowed before the secret goes in.
  Status written;
  if (::fchmod(fd, 0600) != 0) written = fail(system_text(errno));
  while (written && !secret.empty()) {
    const ssize_t n = ::write(fd, secret.data(), secret.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      written = fail(system_text(errno));
      break;
    }
    secret.remove_prefix(static_cast<std::size_t>(n));
  }
  if (written && ::fsync(fd) != 0) written = fail(system_text(errno));
  if (::close(fd) != 0 && written) written = fail(system_text(errno));
  if (written && ::rename(temporary.c_str(), path_.c_str()) != 0)
    written = fail(system_text(errno));
  if (!written) ::unlink(temporary.c_str());
  return written;
}

void FileCredentialStore::clear() {
  ::unlink(path_.c_str());
}

}  // namespace skrivo::tools
