#include "gio_opener.hpp"

#include <gio/gio.h>

#include <string>

namespace skrivo::linux_platform {

Status GioOpener::open_url(std::string_view url) {
  const std::string text(url);
  g_autoptr(GAppLaunchContext) context = g_app_launch_context_new();
  for (const std::string& name : kept_from_launched_)
    g_app_launch_context_unsetenv(context, name.c_str());
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), context, &error)) {
    return fail(error ? error->message : "no handler for the address");
  }
  return {};
}

}  // namespace skrivo::linux_platform
