#pragma once
// Start-up, in the same steps on every platform: the pages' development server when one is asked
// for, the windows tied to the rules, the one running copy, the card and settings windows, the
// services, then the core's own start. A platform hands in its parts; the order is kept here.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/build_config.hpp"
#include "desktop/desktop_wiring.hpp"
#include "desktop/start_failure.hpp"
#include "runtime/task_runtime.hpp"
#include "system/platform.hpp"

namespace skrivo {

// The pages from Vite's development server: the client that fetches them and this run's token.
struct DevPageServer {
  std::shared_ptr<platform::HttpClient> client;
  std::string token;
};

// A made part, or nothing when the platform's factory failed.
template <class Part, class Made>
std::unique_ptr<Part> made_or_nothing(Result<std::unique_ptr<Made>> made) {
  if (!made) return nullptr;
  return std::move(*made);
}

struct DesktopParts {
  // The windows, made. `connect` ties their events and pages to the rules, with the pages from
  // the development server when `dev_pages` is given; it fails when the windows cannot serve.
  platform::WindowSystem& windows;
  std::function<Status(platform::WindowEvents, platform::PageHooks, const DevPageServer* dev_pages)>
      connect;
  // What the pages' bridge script calls this platform and how a page posts to the shell.
  std::string_view platform_name;
  std::string_view post_function;
  // SKRIVO_PAGES and SKRIVO_PAGES_TOKEN, null when unset.
  const char* pages_setting = nullptr;
  const char* pages_token = nullptr;
  // Becomes the one running copy (true) or hands over to the copy that runs (false), which then
  // shows its settings. `second_start` runs whenever the program is started again.
  std::function<Result<bool>(std::function<void()> second_start)> claim;
  // The services, made in this order once the card and settings windows stand.
  std::function<std::unique_ptr<platform::System>()> system;
  std::function<std::unique_ptr<platform::CredentialStore>(std::string service)> credentials;
  std::function<std::unique_ptr<platform::LoginItem>(platform::System& system)> login_item;
  std::function<std::unique_ptr<platform::Opener>()> opener;
  // A client whose requests take at most `limit` (the client's own limit when not given), or
  // nothing when none can be made.
  std::function<std::unique_ptr<platform::HttpClient>(
      std::optional<std::chrono::milliseconds> limit)>
      http;
  std::function<std::unique_ptr<platform::SelectionReader>()> reader;
  std::function<std::unique_ptr<platform::Hotkeys>(
      std::function<void(platform::ActivationToken)> pressed)>
      hotkeys;
  DesktopWiring::TrayMaker tray;
  // Where the browsers need asking to show their pages' text; unset where they do not.
  std::function<std::unique_ptr<platform::BrowserReading>()> browsers;
};

// What start-up made, kept for as long as the program runs.
class StartedDesktop {
 public:
  StartedDesktop(platform::WindowSystem& windows, std::function<void(const std::string&)> failed);

  std::unique_ptr<platform::System> system;
  std::unique_ptr<platform::CredentialStore> credentials;
  std::unique_ptr<platform::LoginItem> login_item;
  std::unique_ptr<platform::Opener> opener;
  std::unique_ptr<platform::HttpClient> http;
  std::unique_ptr<TaskRuntime> runtime;
  std::unique_ptr<platform::SelectionReader> reader;
  std::unique_ptr<platform::Hotkeys> hotkeys;
  std::unique_ptr<platform::BrowserReading> browsers;
  // Last, so that it goes first: the core's state uses the services above.
  DesktopWiring wiring;
};

// Runs start-up with the platform's `parts`. A step that fails calls `stop` with its
// start_failure_message and answers nothing; so does a start that handed over to the copy that
// runs, without a message. `stop` also ends the program when a window the rules need later
// cannot be made.
std::unique_ptr<StartedDesktop> start_desktop(const BuildConfig& config, DesktopParts parts,
                                              std::function<void(const std::string&)> stop);

}  // namespace skrivo
