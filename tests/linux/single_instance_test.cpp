// Where a later start finds the running copy when the session has no runtime folder: a folder of
// the temporary folder that must be this user's alone.
#include "single_instance.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace skrivo::linux_platform {
namespace {

namespace fs = std::filesystem;

// The environment of a session without XDG_RUNTIME_DIR, with TMPDIR in a folder of the test's own.
class NoRuntimeFolder : public ::testing::Test {
 protected:
  NoRuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
    if (const char* tmp = std::getenv("TMPDIR")) saved_tmp_ = tmp;
    fs::create_directories(temp_);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", temp_.c_str(), 1);
  }
  ~NoRuntimeFolder() override {
    fs::remove_all(temp_);
    if (saved_runtime_) ::setenv("XDG_RUNTIME_DIR", saved_runtime_->c_str(), 1);
    if (saved_tmp_) {
      ::setenv("TMPDIR", saved_tmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  const fs::path temp_ =
      fs::temp_directory_path() / ("skrivo-instance-" + std::to_string(::getpid()));
  const fs::path folder_ = temp_ / ("app.skrivo.desktop-" + std::to_string(::getuid()));

 private:
  std::optional<std::string> saved_runtime_;
  std::optional<std::string> saved_tmp_;
};

unsigned mode_of(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777u;
}

TEST_F(NoRuntimeFolder, UsesAFolderOfTheUsersOwnOnlyAndRefusesAnyOther) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* error;  // a part of the refusal; empty: accepted
  };
  const Case cases[] = {
      {"new: made private whatever the umask", [](const fs::path&) { ::umask(0277); }, ""},
      {"the user's own, private",
       [](const fs::path& f) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0700);
       },
       ""},
      {"open to everyone",
       [](const fs::path& f) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0777);
       },
       "has mode 0777"},
      {"readable by the group",
       [](const fs::path& f) {
         fs::create_directory(f);
         ::chmod(f.c_str(), 0750);
       },
       "has mode 0750"},
      {"a link to a private folder",
       [](const fs::path& f) {
         fs::create_directory(f.string() + "-elsewhere");
         ::chmod((f.string() + "-elsewhere").c_str(), 0700);
         fs::create_directory_symlink(f.string() + "-elsewhere", f);
       },
       "is not a folder"},
      {"a file", [](const fs::path& f) { std::ofstream(f) << ""; }, "is not a folder"},
  };
  const mode_t umask_before = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp_);
    fs::create_directories(temp_);
    c.prepare(folder_);
    const auto path = SingleInstance::default_socket_path();
    ::umask(umask_before);
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(path) << path.error();
      EXPECT_EQ(*path, folder_ / "instance");
      EXPECT_EQ(mode_of(folder_), 0700u);
    } else {
      ASSERT_FALSE(path);
      EXPECT_NE(path.error().find(folder_.string()), std::string::npos) << path.error();
      EXPECT_NE(path.error().find(c.error), std::string::npos) << path.error();
    }
  }
}

// Only root can make a folder another user owns.
TEST_F(NoRuntimeFolder, RefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  fs::create_directory(folder_);
  ::chmod(folder_.c_str(), 0700);
  ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
  const auto path = SingleInstance::default_socket_path();
  ASSERT_FALSE(path);
  EXPECT_NE(path.error().find("belongs to another user"), std::string::npos) << path.error();
}

}  // namespace
}  // namespace skrivo::linux_platform
