#pragma once
// One running copy per user: a later start asks the running copy to show its settings window
// through a Unix socket in the user's runtime folder, then ends.

#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "util/result.hpp"

namespace skrivo::linux_platform {

class SingleInstance {
 public:
  enum class Outcome { first, handed_over };

  // Either becomes the running copy (and calls `on_second_start` on the main thread whenever the
  // program is started again) or hands over to the copy that runs.
  static Result<Outcome> claim(const std::filesystem::path& socket_path,
                               std::function<void()> on_second_start,
                               std::unique_ptr<SingleInstance>& out);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // $XDG_RUNTIME_DIR/app.skrivo.desktop.instance, else "instance" in the folder
  // app.skrivo.desktop-UID of the temporary folder, which must be this user's alone (mode 0700,
  // made so when it is new); failure: a text that says what is wrong with it.
  static Result<std::filesystem::path> default_socket_path();

 private:
  SingleInstance() = default;
  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                              gpointer self);

  std::function<void()> on_second_start_;
  GSocketService* service_ = nullptr;
  std::filesystem::path path_;
};

}  // namespace skrivo::linux_platform
