#include "private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace skrivo::linux_platform {

Status ensure_private_folder(const std::filesystem::path& folder) {
  const std::string name = folder.string();
  if (::mkdir(name.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the folder is ours, so set exactly what is wanted.
    if (::chmod(name.c_str(), 0700) != 0) {
      return fail("cannot set the mode of the folder " + name + ": " + std::strerror(errno));
    }
  } else if (errno != EEXIST) {
    return fail("cannot make the folder " + name + ": " + std::strerror(errno));
  }
  // Not followed: a link placed there by someone else must not lead elsewhere.
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0)
    return fail("cannot read the folder " + name + ": " + std::strerror(errno));
  if (!S_ISDIR(status.st_mode)) return fail(name + " is not a folder; remove it");
  if (status.st_uid != ::geteuid())
    return fail("the folder " + name + " belongs to another user; remove it");
  const unsigned mode = status.st_mode & 07777u;
  if (mode != 0700u) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", mode);
    return fail("the folder " + name + " has mode " + octal +
                " where only its owner may enter (0700)");
  }
  return {};
}

}  // namespace skrivo::linux_platform
