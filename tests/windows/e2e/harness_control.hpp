#pragma once
// The WebView2 stand-in's control port, as the end-to-end suite uses it: what each page's view
// was told, and what to do in a page (see tests/windows/webview2_standin/README.md).

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "winhttp_client.hpp"

namespace skrivo::windows_testing {

class HarnessControl {
 public:
  using Json = nlohmann::json;

  HarnessControl() {
    const char* address = std::getenv("SKRIVO_WEBVIEW2_CONTROL");
    if (!address || !*address) {
      throw std::runtime_error(
          "SKRIVO_WEBVIEW2_CONTROL is not set (run the suite through scripts/wine-session)");
    }
    origin_ = std::string("http://") + address;
    auto client = windows_platform::WinHttpClient::create();
    if (!client) throw std::runtime_error("no HTTP client: " + client.error());
    client_ = std::move(*client);
  }

  // The answer's JSON; throws with the harness's own words when it failed.
  Json call(const std::string& name, const Json& body = Json::object()) const {
    platform::HttpRequest request{
        "POST", origin_ + "/" + name, {{"Content-Type", "application/json"}}, body.dump()};
    auto answer = client_->send(request);
    if (!answer)
      throw std::runtime_error("the harness did not answer " + name + ": " + answer.error());
    Json parsed = Json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
    if (answer->status != 200) {
      throw std::runtime_error("the harness refused " + name + " (" +
                               std::to_string(answer->status) + "): " + answer->body);
    }
    return parsed;
  }

  // The newest view of `page` ("popup", "panel", "settings"; the harness lists the newest
  // connection first); nothing when there is none.
  std::optional<Json> view(const std::string& page) const {
    for (const Json& each : call("views")) {
      if (each.value("page", "") == page) return each;
    }
    return std::nullopt;
  }

  Json eval(const std::string& page, const std::string& expression) const {
    return call("eval", {{"page", page}, {"expression", expression}}).value("value", Json());
  }

  // True once `expression` is truthy in the page, false after the guard time.
  bool wait_for(const std::string& page, const std::string& expression,
                int guard_ms = 20'000) const {
    try {
      call("waitFor", {{"page", page}, {"expression", expression}, {"timeoutMs", guard_ms}});
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }

  void screenshot(const std::string& page, const std::string& path) const {
    call("screenshot", {{"page", page}, {"path", path}});
  }

 private:
  std::string origin_;
  std::unique_ptr<windows_platform::WinHttpClient> client_;
};

}  // namespace skrivo::windows_testing
