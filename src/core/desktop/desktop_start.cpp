#include "desktop/desktop_start.hpp"

#include <utility>

#include "desktop/dev_pages.hpp"
#include "desktop/page_bridge.hpp"
#include "util/trace.hpp"

namespace skrivo {

StartedDesktop::StartedDesktop(platform::WindowSystem& windows,
                               std::function<void(const std::string&)> failed)
    : wiring(windows, std::move(failed)) {}

namespace {

// Asked for, and there is a token: the development server's client; otherwise nothing.
Result<std::optional<DevPageServer>> dev_page_server(const BuildConfig& config,
                                                     const DesktopParts& parts) {
  if (!pages::pages_from_dev_server(config.development_build, parts.pages_setting))
    return std::optional<DevPageServer>();
  auto token = pages::dev_server_token(parts.pages_token);
  if (!token) return fail(token.error());
  std::shared_ptr<platform::HttpClient> client = parts.http(pages::kDevServerTimeLimit);
  if (!client) return fail("HTTP client");
  return std::optional<DevPageServer>(DevPageServer{std::move(client), std::move(*token)});
}

// The services, in the order the platforms have always made them.
Status make_services(StartedDesktop& desktop, const BuildConfig& config,
                     const DesktopParts& parts) {
  desktop.system = parts.system();
  desktop.credentials = parts.credentials("session " + config.api_origin);
  desktop.login_item = parts.login_item(*desktop.system);
  desktop.opener = parts.opener();
  desktop.http = parts.http(std::nullopt);
  if (!desktop.http) return fail("HTTP client");
  desktop.runtime = std::make_unique<TaskRuntime>();
  desktop.reader = parts.reader();
  desktop.hotkeys = parts.hotkeys([&wiring = desktop.wiring](platform::ActivationToken token) {
    wiring.shortcut_pressed(token);
  });
  desktop.browsers =
      parts.browsers ? parts.browsers() : std::make_unique<platform::BrowsersAnswerAsTheyAre>();
  SKRIVO_TRACE("platform services made");
  return {};
}

}  // namespace

std::unique_ptr<StartedDesktop> start_desktop(const BuildConfig& config, DesktopParts parts,
                                              std::function<void(const std::string&)> stop) {
  auto stopped = [&stop](std::string_view reason) -> std::unique_ptr<StartedDesktop> {
    stop(start_failure_message(reason));
    return nullptr;
  };
  auto dev_pages = dev_page_server(config, parts);
  if (!dev_pages) return stopped(dev_pages.error());

  auto desktop = std::make_unique<StartedDesktop>(
      parts.windows, [stop](const std::string& why) { stop(start_failure_message(why)); });
  DesktopWiring& wiring = desktop->wiring;
  auto hooks = wiring.page_hooks(bridge_script(parts.platform_name, parts.post_function));
  if (auto connected = parts.connect(wiring.window_events(), std::move(hooks),
                                     *dev_pages ? &**dev_pages : nullptr);
      !connected) {
    return stopped(connected.error());
  }

  auto claimed = parts.claim([&wiring] { wiring.controller.show_settings_window(); });
  if (!claimed) return stopped(claimed.error());
  if (!*claimed) return nullptr;

  for (WindowLabel label : {WindowLabel::popup, WindowLabel::settings}) {
    if (auto made = wiring.controller.create_window(label); !made) return stopped(made.error());
  }
  SKRIVO_TRACE("card and settings windows made");

  if (auto made = make_services(*desktop, config, parts); !made) return stopped(made.error());
  platform::Services services{*desktop->system,  *desktop->credentials, *desktop->login_item,
                              *desktop->hotkeys, *desktop->opener,      *desktop->http,
                              wiring.controller, *desktop->reader,      *desktop->browsers};
  if (auto started = wiring.start(config, services, parts.tray, *desktop->runtime); !started) {
    return stopped(started.error());
  }
  return desktop;
}

}  // namespace skrivo
