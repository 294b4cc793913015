// The Windows shell's pure rules: page addresses and their answers, when making the engine is worth
// another try, the tray's frame per DPI, its notifications and menu, and the windows' styles.

#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/dev_pages.hpp"
#include "fakes/scripted_http.hpp"
#include "page_address.hpp"
#include "pages/pages.hpp"
#include "engine_folder_busy.hpp"
#include "tray/embedded_tray_icon.hpp"
#include "tray_rules.hpp"
#include "desktop/webview_messages.hpp"
#include "window_styles.hpp"

namespace skrivo::windows_platform {
namespace {

std::optional<pages::PageFile> two_files(std::string_view path) {
  if (path == "/popup.html") return pages::PageFile{"<html>", "text/html; charset=utf-8"};
  if (path == "/assets/a.js") return pages::PageFile{"export{}", "text/javascript; charset=utf-8"};
  return std::nullopt;
}

TEST(PageAddress, PathsUnderTheOriginOnly) {
  struct Case {
    const char* address;
    std::optional<std::string> path;
  } cases[] = {
      {"https://skrivo.localhost/popup.html", "/popup.html"},
      {"https://skrivo.localhost/assets/a.js?v=1#x", "/assets/a.js"},
      {"https://skrivo.localhost", "/"},
      {"https://skrivo.localhost.example.com/popup.html", std::nullopt},
      {"https://skrivo.localhost:8443/popup.html", std::nullopt},
      {"http://skrivo.localhost/popup.html", std::nullopt},
      {"https://example.com/https://skrivo.localhost/", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(page_path_of(c.address), c.path) << c.address;
  EXPECT_EQ(page_address(WindowLabel::settings), "https://skrivo.localhost/settings.html");
}

TEST(PageAddress, TableFilesAnsweredWithTheirHeadersOthers404) {
  const pages::PageResponse page =
      answer_page_address("https://skrivo.localhost/assets/a.js?x", two_files, "P");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "export{}");
  EXPECT_EQ(header_block(page),
            "Content-Type: text/javascript; charset=utf-8\r\nContent-Security-Policy: P\r\n"
            "X-Content-Type-Options: nosniff\r\nCache-Control: no-store");
  for (const char* address :
       {"https://skrivo.localhost/index.html", "https://example.com/popup.html",
        "https://skrivo.localhost:1/popup.html", "data:text/html,hi"}) {
    const pages::PageResponse other = answer_page_address(address, two_files, "P");
    EXPECT_EQ(other.status, 404) << address;
    EXPECT_TRUE(other.body.empty()) << address;
    EXPECT_EQ(header_block(other), "") << address;
  }
}

// In a development build asked for it, the same addresses go to Vite's server, query and all;
// nothing else reaches it, and only its answers with the run's token are taken.
TEST(PageAddress, TheDevelopmentServerIsAskedForAddressesUnderTheOriginOnly) {
  static constexpr const char* kToken = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  struct Case {
    const char* address;
    const char* fetched;  // nothing: a 404 without asking
  } cases[] = {
      {"https://skrivo.localhost/popup.html", "http://127.0.0.1:1420/popup.html"},
      {"https://skrivo.localhost/src/popup/popup.css?import&t=17#x",
       "http://127.0.0.1:1420/src/popup/popup.css?import&t=17"},
      {"https://skrivo.localhost", "http://127.0.0.1:1420/"},
      {"https://skrivo.localhost//evil.example/", nullptr},
      {"https://skrivo.localhost:1420/popup.html", nullptr},
      {"https://skrivo.localhost.example/popup.html", nullptr},
      {"http://127.0.0.1:1420/popup.html", nullptr},
      {"ws://127.0.0.1:1420/", nullptr},
  };
  for (const Case& c : cases) {
    testing::ScriptedHttp server;
    server.handler = [](const platform::HttpRequest&) -> Result<platform::HttpResponse> {
      return platform::HttpResponse{
          200, "export {}", true, "text/javascript", {{"X-Skrivo-Pages-Token", kToken}}};
    };
    const pages::PageResponse page = answer_dev_page_address(c.address, server, kToken, "P");
    const auto asked = server.requests();
    if (!c.fetched) {
      EXPECT_TRUE(asked.empty()) << c.address;
      EXPECT_EQ(page.status, 404) << c.address;
      continue;
    }
    ASSERT_EQ(asked.size(), 1u) << c.address;
    EXPECT_EQ(asked[0].url, c.fetched);
    EXPECT_EQ(page.body, "export {}");
    EXPECT_EQ(header_block(page),
              "Content-Type: text/javascript\r\nContent-Security-Policy: P\r\n"
              "X-Content-Type-Options: nosniff\r\nCache-Control: no-store");
  }
  // Whatever else listens on the port is not taken.
  testing::ScriptedHttp other;
  other.handler = [](const platform::HttpRequest&) -> Result<platform::HttpResponse> {
    return platform::HttpResponse{200, "export {}", true, "text/javascript"};
  };
  EXPECT_EQ(
      answer_dev_page_address("https://skrivo.localhost/popup.html", other, kToken, "P").status,
      502);
}

// The request path of the program itself, against the table built into it.
TEST(PageAddress, TheBuiltInTableAnswersItsPages) {
  const pages::PageResponse page = answer_page_address(
      "https://skrivo.localhost/popup.html", pages::find_page, pages::content_security_policy());
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body, pages::find_page("/popup.html")->bytes);
  EXPECT_NE(page.body.find("<main id=\"root\""), std::string::npos);
  EXPECT_EQ(header_block(page),
            "Content-Type: text/html; charset=utf-8\r\nContent-Security-Policy: " +
                std::string(pages::content_security_policy()) +
                "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store");
  EXPECT_EQ(answer_page_address("https://skrivo.localhost/missing.html", pages::find_page,
                                pages::content_security_policy())
                .status,
            404);
}

// Making the engine is tried again (with the core's back-off) only while its folder is held.
TEST(EngineFolder, HeldOnlyWhileABrowserEndsOrRunsWithOtherOptions) {
  struct Case {
    std::uint32_t result;
    bool busy;
  } results[] = {
      {0x8007139F, true},   // HRESULT_FROM_WIN32(ERROR_INVALID_STATE): held with other options
      {0x800700AA, true},   // HRESULT_FROM_WIN32(ERROR_BUSY)
      {0x80004005, false},  // E_FAIL
      {0x80070002, false},  // no runtime
      {0x800401F0, false},  // CO_E_NOTINITIALIZED
      {0x80010106, false},  // RPC_E_CHANGED_MODE
  };
  for (const Case& c : results)
    EXPECT_EQ(engine_folder_busy(c.result), c.busy) << std::hex << c.result;
}

TEST(TrayFrame, SmallIconWidthPerScalePicksTheFrame) {
  const auto frames = parse_icon_directory(embedded_tray_icon());
  ASSERT_TRUE(frames);
  struct Case {
    int small_icon_width;  // SM_CXSMICON at the system DPI
    std::uint32_t frame_width;
  } cases[] = {
      {16, 16},  // 100 %
      {20, 20},  // 125 %
      {24, 24},  // 150 %
      {28, 32},  // 175 %
      {32, 32},  // 200 %
      {40, 48},  // 250 %
      {64, 48},  // wider than every frame: the widest
      {0, 16},   // an unreadable metric still wants 16
  };
  for (const Case& c : cases) {
    auto chosen = tray_frame_for_small_icon(*frames, c.small_icon_width);
    ASSERT_TRUE(chosen) << c.small_icon_width;
    EXPECT_EQ((*frames)[*chosen].width, c.frame_width) << c.small_icon_width;
  }
  EXPECT_FALSE(tray_frame_for_small_icon({}, 16));
}

TEST(TrayRules, NotificationsAndTooltip) {
  EXPECT_EQ(tray_event_of(WM_LBUTTONUP), TrayEvent::left_click);
  EXPECT_EQ(tray_event_of(NIN_KEYSELECT), TrayEvent::left_click);
  EXPECT_EQ(tray_event_of(WM_CONTEXTMENU), TrayEvent::menu);
  // The shell's select after the button's release, the other button and pointer moves do nothing.
  for (unsigned other :
       {static_cast<unsigned>(NIN_SELECT), static_cast<unsigned>(WM_LBUTTONDOWN),
        static_cast<unsigned>(WM_LBUTTONDBLCLK), static_cast<unsigned>(WM_RBUTTONUP),
        static_cast<unsigned>(WM_MOUSEMOVE), static_cast<unsigned>(NIN_POPUPOPEN)}) {
    EXPECT_EQ(tray_event_of(other), TrayEvent::none) << other;
  }
  EXPECT_EQ(kTrayTooltip, u"Skrivo");
}

TEST(WindowStyles, BorderlessToolWindowsAndAStandardSettingsWindow) {
  const WindowStyles card =
      styles_for(platform::WindowLook{"Skrivo", 360, 420, false, 0, 0, false});
  EXPECT_EQ(card.style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), static_cast<DWORD>(WS_POPUP));
  EXPECT_EQ(card.ex_style & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_APPWINDOW),
            static_cast<DWORD>(WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
  EXPECT_TRUE(card.drop_shadow);
  const WindowStyles settings =
      styles_for(platform::WindowLook{"Skrivo Settings", 520, 680, true, 440, 520, false});
  EXPECT_EQ(settings.style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(settings.ex_style & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), 0u);
  EXPECT_FALSE(settings.drop_shadow);

  EXPECT_EQ(centred_in(Rect{0, 0, 1280, 984}, 520, 680), (Rect{380, 152, 520, 680}));
  EXPECT_EQ(centred_in(Rect{-1920, 40, 1920, 1040}, 780, 1020), (Rect{-1350, 50, 780, 1020}));
  // Larger than the area: its top-left corner stays in it.
  EXPECT_EQ(centred_in(Rect{100, 100, 400, 300}, 520, 680), (Rect{100, 100, 520, 680}));
}

TEST(WebViewMessages, AnswersEchoTheCallsIdAndEventsTheirName) {
  using Json = nlohmann::json;
  struct Case {
    const char* request;
    bool ok;
    const char* value;
    const char* expected;
  } cases[] = {
      {R"({"id":7,"command":"state","args":{}})", true, R"({"a":1})",
       R"({"id":7,"kind":"answer","ok":true,"value":{"a":1}})"},
      {R"({"id":8,"command":"lookup"})", false, "offline",
       R"({"id":8,"kind":"answer","ok":false,"value":"offline"})"},
      {R"({"id":"9","command":"x"})", false, "error",
       R"({"id":null,"kind":"answer","ok":false,"value":"error"})"},
      {"not json", true, "null", R"({"id":null,"kind":"answer","ok":true,"value":null})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Json::parse(answer_message(c.request, c.ok, c.value)), Json::parse(c.expected))
        << c.request;
  }
  // A failure's text that is not UTF-8 still makes a message.
  EXPECT_FALSE(answer_message(R"({"id":1})", false, "bad \xff byte").empty());
  // An event carries its early answers when they are an object, and none otherwise.
  EXPECT_EQ(Json::parse(event_message("popup:open", R"({"state":{"connected":true}})")),
            Json::parse(
                R"({"kind":"event","name":"popup:open","answers":{"state":{"connected":true}}})"));
  for (const char* none : {"", "[1]", "not json"}) {
    EXPECT_EQ(Json::parse(event_message("recent:changed", none)),
              Json::parse(R"({"kind":"event","name":"recent:changed","answers":null})"))
        << none;
  }
}

}  // namespace
}  // namespace skrivo::windows_platform
