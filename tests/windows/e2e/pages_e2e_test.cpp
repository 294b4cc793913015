// The real program under Wine, its pages in the WebView2 stand-in (drawn by Chromium), against
// the local service: the first start, the sign-in through the loopback callback, the shortcut's
// card over an application with a selected word, Enter adding it, the panel listing it, and the
// host's rules for foreign navigations, foreign messages and a dead renderer. The cases run in
// order on one running program, as a user meets them.

#include <windows.h>

#include <dwmapi.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <wincred.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "devservice/testing/devservice_process.hpp"
#include "harness_control.hpp"
#include "key_presses.hpp"
#include "program_process.hpp"
#include "reader_fixture.hpp"
#include "tray_icon.hpp"
#include "tray/tray_menu.hpp"
#include "tray_rules.hpp"
#include "window_visible.hpp"

namespace skrivo::windows_testing {
namespace {

using Json = nlohmann::json;
using windows_platform::kTrayNotification;
using windows_platform::kTrayWindowClass;

constexpr const char* kWord = "lantern";
constexpr const wchar_t* kSentence = L"The old lantern glowed softly on the table.";

// The left button, or a move of the pointer to a point of the screen, through the system's input
// queue.
void mouse_input(DWORD flags, POINT at = {}) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &input, sizeof input);
}

std::filesystem::path known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

std::string screenshot_path(const std::string& name) {
  return std::string(SKRIVO_E2E_SCREENSHOTS) + "/" + name + ".png";
}

// The messages posted to a page that answer the call `id`.
int answers_to(const Json& view, int id) {
  int count = 0;
  for (const Json& post : view.value("posts", Json::array())) {
    const Json message = Json::parse(post.get<std::string>(), nullptr, /*allow_exceptions=*/false);
    if (message.is_object() && message.value("kind", "") == "answer" &&
        message.value("id", Json()) == id)
      ++count;
  }
  return count;
}

class WindowsPagesEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = std::make_unique<devservice::DevserviceProcess>();
    harness_ = std::make_unique<HarnessControl>();
    const std::string origin = service_->base_url();
    SetEnvironmentVariableW(L"SKRIVO_API_ORIGIN",
                            std::wstring(origin.begin(), origin.end()).c_str());
    SetEnvironmentVariableW(L"SKRIVO_APP_ORIGIN",
                            std::wstring(origin.begin(), origin.end()).c_str());
    SetEnvironmentVariableW(L"SKRIVO_TRACE", L"1");
    // A first start: no settings, no session kept from an earlier run.
    std::error_code ignored;
    std::filesystem::remove_all(known_folder(FOLDERID_RoamingAppData) / L"app.skrivo.desktop",
                                ignored);
    const std::wstring target =
        L"session " + std::wstring(origin.begin(), origin.end()) + L".app.skrivo.desktop";
    CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
    // Wine hands the web addresses the program opens to this browser, which approves a sign-in.
    const std::string browser_path = SKRIVO_APPROVING_BROWSER;
    const std::wstring browser(browser_path.begin(), browser_path.end());
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers", REG_SZ,
                    browser.c_str(), static_cast<DWORD>((browser.size() + 1) * sizeof(wchar_t)));
    std::filesystem::create_directories(SKRIVO_E2E_SCREENSHOTS, ignored);
    program_ = std::make_unique<ProgramProcess>(L"skrivo.exe");
  }

  static void TearDownTestSuite() {
    if (program_ && program_->started() && !program_->wait(0)) {
      if (HWND tray = program_->find_window(kTrayWindowClass)) {
        PostMessageW(tray, WM_COMMAND, MAKEWPARAM(tray_menu_id(TrayCommand::quit), 0), 0);
      }
      program_->wait(10'000);
    }
    program_.reset();
    harness_.reset();
    service_.reset();
  }

  void SetUp() override {
    // The cases after the quit start the program themselves.
    if (quit_) return;
    ASSERT_TRUE(program_ && program_->started()) << "the program did not start";
    ASSERT_FALSE(program_->wait(0)) << "the program ended: " << program_->errors();
  }

  static HWND window(const wchar_t* class_name) { return program_->find_window(class_name); }
  static std::string trace() { return program_->errors(); }

  // Enter on the card in front; true once the word it shows reached the service.
  static bool enter_adds_the_word() {
    service_->clear_requests();
    press_keys({VK_RETURN});
    return ProgramProcess::until([] {
      for (const Json& request : service_->requests()) {
        if (request.value("method", "") == "POST" && request.value("path", "").ends_with("/words"))
          return true;
      }
      return false;
    });
  }

  static std::unique_ptr<devservice::DevserviceProcess> service_;
  static std::unique_ptr<HarnessControl> harness_;
  static std::unique_ptr<ProgramProcess> program_;
  static bool quit_;
};

std::unique_ptr<devservice::DevserviceProcess> WindowsPagesEndToEnd::service_;
std::unique_ptr<HarnessControl> WindowsPagesEndToEnd::harness_;
std::unique_ptr<ProgramProcess> WindowsPagesEndToEnd::program_;
bool WindowsPagesEndToEnd::quit_ = false;

TEST_F(WindowsPagesEndToEnd, TheFirstStartShowsTheSettingsPageDrawn) {
  ASSERT_TRUE(ProgramProcess::until([] { return visible(window(L"Skrivo.settings")); }, 30'000))
      << trace();
  ASSERT_TRUE(harness_->wait_for("settings",
                                 "document.body.innerText.includes('Connect to Skrivo')", 30'000))
      << trace();
  const std::optional<Json> settings = harness_->view("settings");
  ASSERT_TRUE(settings);
  // The view fills the window's client area, and the engine was set up as the host means it.
  RECT client{};
  GetClientRect(window(L"Skrivo.settings"), &client);
  EXPECT_EQ((*settings)["width"], client.right);
  EXPECT_EQ((*settings)["height"], client.bottom);
  const Json& set = (*settings)["settings"];
  EXPECT_EQ(set.value("AreDefaultContextMenusEnabled", true), false);
  EXPECT_EQ(set.value("IsZoomControlEnabled", true), false);
  EXPECT_EQ(set.value("IsPinchZoomEnabled", true), false);
  EXPECT_EQ(set.value("IsStatusBarEnabled", true), false);
  EXPECT_EQ(set.value("AreBrowserAcceleratorKeysEnabled", true), false);
  // The pages' paper colour in the light theme, not the engine's white.
  EXPECT_EQ(set.value("DefaultBackgroundColor", ""), "#FFFBFAF7");
  harness_->screenshot("settings", screenshot_path("settings-signed-out"));
}

TEST_F(WindowsPagesEndToEnd, SignInGoesThroughTheLoopbackCallback) {
  service_->clear_requests();
  harness_->eval("settings",
                 "[...document.querySelectorAll('button')].find((b) => b.textContent === 'Connect "
                 "to Skrivo').click()");
  ASSERT_TRUE(harness_->wait_for("settings",
                                 "!document.body.innerText.includes('Connect to Skrivo') && "
                                 "document.body.innerText.includes('Sign out')",
                                 40'000))
      << trace();
  bool exchanged = false;
  for (const Json& request : service_->requests()) {
    if (request.value("path", "").ends_with("/auth/desktop/token")) exchanged = true;
  }
  EXPECT_TRUE(exchanged) << service_->requests().dump();
  harness_->screenshot("settings", screenshot_path("settings-connected"));
}

TEST_F(WindowsPagesEndToEnd, TheShortcutOverASelectedWordOpensTheCardInFront) {
  ReaderFixture fixture(L"skrivo_fixture_reader.exe",
                        std::wstring(L"select \"") + kSentence + L"\" " + std::wstring(L"lantern"));
  ASSERT_TRUE(fixture.in_front());
  const std::size_t trace_before = trace().size();
  SetCursorPos(300, 200);
  press_keys({VK_CONTROL, VK_SHIFT, 'L'});
  HWND card = nullptr;
  ASSERT_TRUE(ProgramProcess::until([&] {
    card = window(L"Skrivo.popup");
    return visible(card);
  })) << trace();
  // The card's page had its state (asked at the press, it comes with "popup:open" and the
  // page's `state` call is answered from it) and told its height. Which comes first, the height
  // or the reveal, depends on the machine: a page slower than the card's grace is revealed
  // by the grace's timer and fitted after.
  ASSERT_TRUE(ProgramProcess::until([&] {
    const std::string since = trace().substr(trace_before);
    return since.find("command fit_popup from popup") != std::string::npos &&
           since.find("card shown") != std::string::npos;
  })) << trace();
  bool opened_with_state = false;
  for (const Json& post : harness_->view("popup")->value("posts", Json::array())) {
    const Json message = Json::parse(post.get<std::string>(), nullptr, /*allow_exceptions=*/false);
    if (message.is_object() && message.value("name", "") == "popup:open" &&
        message["answers"].is_object() && message["answers"].contains("state")) {
      opened_with_state = true;
    }
  }
  EXPECT_TRUE(opened_with_state) << "the card's page was not sent its state with popup:open: "
                                 << harness_->view("popup")->value("posts", Json::array()).dump();
  ASSERT_TRUE(
      harness_->wait_for("popup", std::string("document.body.innerText.includes('") + kWord + "')"))
      << trace();
  BOOL cloaked = FALSE;
  DwmGetWindowAttribute(card, DWMWA_CLOAKED, &cloaked, sizeof cloaked);
  EXPECT_FALSE(cloaked);
  EXPECT_EQ(GetWindowLongPtrW(card, GWL_EXSTYLE) & WS_EX_LAYERED, 0)
      << "the card is still drawn unseen";
  EXPECT_TRUE(ProgramProcess::until([&] { return GetForegroundWindow() == card; }))
      << "the card is not in front";
  EXPECT_TRUE(harness_->view("popup")->value("focused", 0) > 0)
      << "the card's page never got the focus";
  // Its meanings come from the local service's card job: WordNet's sense of the word.
  const bool meanings_shown =
      harness_->wait_for("popup",
                         "[...document.querySelectorAll('.meaning .meaning-text')].some((m) => "
                         "m.textContent.includes('light in a transparent protective case'))",
                         10'000);
  harness_->screenshot("popup", screenshot_path("card"));
  EXPECT_TRUE(meanings_shown)
      << "the card shows no meanings from the service's card job; the card's page says: "
      << harness_->eval("popup", "document.body.innerText").dump() << "\n"
      << trace();
}

TEST_F(WindowsPagesEndToEnd, EnterAddsTheWordWithItsNote) {
  HWND card = window(L"Skrivo.popup");
  ASSERT_TRUE(visible(card));
  ASSERT_EQ(GetForegroundWindow(), card);
  service_->clear_requests();
  // Typed at the card as a user would: the key reaches the page through its window.
  press_keys({VK_RETURN});
  Json added;
  ASSERT_TRUE(ProgramProcess::until([&] {
    for (const Json& request : service_->requests()) {
      if (request.value("method", "") == "POST" && request.value("path", "").ends_with("/words"))
        added = request;
    }
    return !added.is_null();
  })) << trace();
  const Json body = Json::parse(added.value("body", ""), nullptr, /*allow_exceptions=*/false);
  ASSERT_TRUE(body.is_object()) << added.dump();
  const Json item = body["items"][0];
  EXPECT_EQ(item.value("headword", ""), kWord) << item.dump();
  EXPECT_EQ(item.value("memo", ""), "Seen in Fixture Reader") << item.dump();
  EXPECT_TRUE(ProgramProcess::until([&] { return !visible(card); }))
      << "the card stayed after adding";
}

TEST_F(WindowsPagesEndToEnd, ATrayClickOpensThePanelWithTheWord) {
  HWND tray = window(kTrayWindowClass);
  ASSERT_NE(tray, nullptr);
  const POINT pointer{1100, 1000};
  SetCursorPos(pointer.x, pointer.y);
  PostMessageW(tray, kTrayNotification, MAKEWPARAM(pointer.x, pointer.y),
               MAKELPARAM(WM_LBUTTONUP, 1));
  ASSERT_TRUE(ProgramProcess::until([] { return visible(window(L"Skrivo.panel")); })) << trace();
  ASSERT_TRUE(
      harness_->wait_for("panel", std::string("document.body.innerText.includes('") + kWord + "')"))
      << trace();
  // The engine was told the window moved, so its pop-ups and IME follow it.
  EXPECT_GT(harness_->view("panel")->value("parentMoved", 0), 0);
  harness_->screenshot("panel", screenshot_path("panel"));
}

TEST_F(WindowsPagesEndToEnd, ANavigationThePageStartsElsewhereIsCancelled) {
  const Json before = *harness_->view("settings");
  // A mark in the document: a reload of the page would lose it.
  ASSERT_EQ(harness_->eval("settings", "window.__beforeTheForeignNavigation = 'kept'"), "kept");
  // Started once the evaluation has answered, as a page's own script would.
  harness_->eval(
      "settings",
      "setTimeout(() => { location.href = 'https://example.com/elsewhere'; }, 300), true");
  ASSERT_TRUE(ProgramProcess::until([] {
    const Json cancelled = harness_->view("settings")->value("cancelled", Json::array());
    return cancelled.dump().find("example.com/elsewhere") != std::string::npos;
  }));
  // The cancelled navigation's end comes after its cancel: past it, a host that took it for a
  // failed load of its own page would have reloaded by the time our page answers this call.
  harness_->call("message", {{"page", "settings"},
                             {"source", "https://skrivo.localhost/settings.html"},
                             {"json", R"({"id":424240,"command":"state","args":{}})"}});
  ASSERT_TRUE(ProgramProcess::until([] {
    return answers_to(*harness_->view("settings"), 424240) == 1;
  })) << trace();
  EXPECT_TRUE(harness_->wait_for("settings",
                                 "location.href === 'https://skrivo.localhost/settings.html' && "
                                 "document.body.innerText.includes('Sign out')"));
  EXPECT_EQ(harness_->eval("settings", "window.__beforeTheForeignNavigation ?? 'lost'"), "kept")
      << "the page was loaded again after the foreign navigation was cancelled\n"
      << trace();
  const Json after = *harness_->view("settings");
  EXPECT_EQ(after.value("reloads", 0), before.value("reloads", 0));
  EXPECT_EQ(after["navigations"].size(), before["navigations"].size() + 1)
      << after["navigations"].dump();
}

TEST_F(WindowsPagesEndToEnd, AMessageFromAnotherSourceIsDropped) {
  const std::string call = R"({"id":424242,"command":"state","args":{}})";
  harness_->call("message",
                 {{"page", "settings"}, {"source", "https://example.com/"}, {"json", call}});
  // The same call from our page is answered; by then the foreign one would have been too.
  harness_->call("message", {{"page", "settings"},
                             {"source", "https://skrivo.localhost/settings.html"},
                             {"json", R"({"id":424243,"command":"state","args":{}})"}});
  ASSERT_TRUE(ProgramProcess::until([] {
    return answers_to(*harness_->view("settings"), 424243) == 1;
  })) << trace();
  EXPECT_EQ(answers_to(*harness_->view("settings"), 424242), 0);
}

// At steady state, before a renderer is made to die below (whose document takes the posts on their
// way with it, as the runtime's does).
TEST_F(WindowsPagesEndToEnd, EveryPostReachedItsPageAndNoRequestWentToTheNetwork) {
  for (const Json& view : harness_->call("views")) {
    const std::string page = view.value("page", "");
    EXPECT_EQ(view.value("discardedPosts", -1), 0) << page << ": posts a navigation overtook\n"
                                                   << trace();
    EXPECT_EQ(view.value("network", Json::array()), Json::array())
        << page << ": requests the program left unanswered";
  }
}

TEST_F(WindowsPagesEndToEnd, ADeadRendererReloadsItsOwnViewOnly) {
  const Json before = harness_->call("views");
  harness_->call("processFailed", {{"page", "panel"}, {"kind", 1}});
  ASSERT_TRUE(ProgramProcess::until([] {
    return harness_->view("panel")->value("reloads", 0) > 0;
  })) << trace();
  ASSERT_TRUE(harness_->wait_for("panel",
                                 std::string("document.body.innerText.includes('") + kWord + "')"));
  for (const Json& view : before) {
    const std::string page = view.value("page", "");
    const Json now = *harness_->view(page);
    // The same engine: no view was made again, on a new connection or the same one.
    EXPECT_EQ(now.value("connection", 0), view.value("connection", 0))
        << page << " is on a new engine";
    EXPECT_EQ(now.value("view", 0), view.value("view", 0)) << page << " was made again";
    if (page == "panel") continue;
    EXPECT_EQ(now.value("reloads", 0), view.value("reloads", 0)) << page << " was reloaded too";
    EXPECT_EQ(now["navigations"], view["navigations"]) << page << " navigated too";
  }
}

TEST_F(WindowsPagesEndToEnd, F12OpensTheDevToolsOfADevelopmentBuild) {
  HWND settings = window(L"Skrivo.settings");
  ASSERT_TRUE(visible(settings));
  SetForegroundWindow(settings);
  ASSERT_TRUE(ProgramProcess::until([&] { return GetForegroundWindow() == settings; }));
  ASSERT_TRUE(
      ProgramProcess::until([] { return harness_->view("settings")->value("focused", 0) > 0; }));
  press_keys({VK_F12});
  EXPECT_TRUE(ProgramProcess::until([] {
    return harness_->view("settings")->value("devtools", 0) > 0;
  })) << trace();
}

TEST_F(WindowsPagesEndToEnd, QuitEndsTheProgram) {
  PostMessageW(window(kTrayWindowClass), WM_COMMAND, MAKEWPARAM(tray_menu_id(TrayCommand::quit), 0),
               0);
  quit_ = true;
  EXPECT_EQ(program_->wait(), 0u) << trace();
}

// The cases below start the program again, signed in from the cases above, under another
// runtime or monitor, and end it with what they changed.
class AnotherStart {
 public:
  explicit AnotherStart(std::unique_ptr<ProgramProcess>& program) : program_(program) {}
  ~AnotherStart() {
    if (program_ && program_->started() && !program_->wait(0)) {
      if (HWND tray = program_->find_window(kTrayWindowClass)) {
        PostMessageW(tray, WM_COMMAND, MAKEWPARAM(tray_menu_id(TrayCommand::quit), 0), 0);
      }
      program_->wait(10'000);
    }
    SetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN_VERSION", nullptr);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
  }
  AnotherStart(const AnotherStart&) = delete;
  AnotherStart& operator=(const AnotherStart&) = delete;

  // True once the program runs with its tray icon.
  bool start() {
    program_ = std::make_unique<ProgramProcess>(L"skrivo.exe");
    return program_->started() &&
           ProgramProcess::until(
               [this] { return program_->find_window(kTrayWindowClass) != nullptr; }, 30'000);
  }

  // True once the program runs and the card's page has loaded, as when a user first presses the
  // shortcut a while after logging in.
  bool start_with_pages(const HarnessControl& harness) {
    return start() &&
           harness.wait_for(
               "popup", "document.readyState === 'complete' && !!document.querySelector('body *')");
  }

  // The shortcut over the fixture's selected word; true once the card shows the word's meanings.
  bool card_opens(ReaderFixture& fixture, const HarnessControl& harness) {
    if (!fixture.in_front()) return false;
    SetCursorPos(300, 200);
    press_keys({VK_CONTROL, VK_SHIFT, 'L'});
    return ProgramProcess::until(
               [this] { return visible(program_->find_window(L"Skrivo.popup")); }) &&
           harness.wait_for("popup",
                            "[...document.querySelectorAll('.meaning .meaning-text')].some((m) => "
                            "m.textContent.trim() !== '')");
  }

 private:
  std::unique_ptr<ProgramProcess>& program_;
};

TEST_F(WindowsPagesEndToEnd, AnOlderRuntimeShowsTheCardAndAddsAWord) {
  AnotherStart again(program_);
  // The first runtime of the stable channel: no background colour, no browser keys' or pinch
  // settings (their interfaces came later).
  SetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN_VERSION", L"1.0.705.50");
  ASSERT_TRUE(again.start_with_pages(*harness_)) << trace();
  ReaderFixture fixture(L"skrivo_fixture_reader.exe",
                        std::wstring(L"select \"") + kSentence + L"\" lantern");
  ASSERT_TRUE(again.card_opens(fixture, *harness_)) << trace();
  // Without ICoreWebView2Controller2 the paper colour comes from the engine's variable alone.
  EXPECT_EQ(harness_->view("popup")
                ->value("settings", Json::object())
                .value("DefaultBackgroundColor", ""),
            "#FFFBFAF7");
  ASSERT_TRUE(ProgramProcess::until([] {
    return GetForegroundWindow() == window(L"Skrivo.popup");
  })) << trace();
  EXPECT_TRUE(enter_adds_the_word())
      << trace() << "\nthe card's view: " << harness_->view("popup")->dump();
}

TEST_F(WindowsPagesEndToEnd, APressAsTheProgramStartsOpensTheCardAndEnterAddsTheWord) {
  AnotherStart again(program_);
  ReaderFixture fixture(L"skrivo_fixture_reader.exe",
                        std::wstring(L"select \"") + kSentence + L"\" lantern");
  ASSERT_TRUE(again.start()) << trace();
  ASSERT_TRUE(again.card_opens(fixture, *harness_)) << trace();
  ASSERT_TRUE(ProgramProcess::until([] {
    return GetForegroundWindow() == window(L"Skrivo.popup");
  })) << trace();
  EXPECT_TRUE(enter_adds_the_word())
      << trace() << "\nthe card's view: " << harness_->view("popup")->dump();
}

TEST_F(WindowsPagesEndToEnd,
       AtOneHundredFiftyPercentTheCardIsDrawnAtItsScaledSizeAndMovesWithThePointer) {
  AnotherStart again(program_);
  // Wine's scale setting, read by each program as it starts.
  const DWORD dpi = 144;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD,
                            &dpi, sizeof dpi),
            ERROR_SUCCESS);
  ASSERT_TRUE(again.start_with_pages(*harness_)) << trace();
  ReaderFixture fixture(L"skrivo_fixture_reader.exe",
                        std::wstring(L"select \"") + kSentence + L"\" lantern");
  ASSERT_TRUE(again.card_opens(fixture, *harness_)) << trace();
  EXPECT_DOUBLE_EQ(harness_->view("popup")->value("scale", 0.0), 1.5);
  // The page's CSS pixels fill the window's client area at the scale, once the card has fitted
  // its height to the meanings it shows.
  Json card;
  RECT client{};
  const auto fills = [&] {
    card = *harness_->view("popup");
    GetClientRect(window(L"Skrivo.popup"), &client);
    return std::abs(card.value("width", 0) * 1.5 - client.right) <= 1.5 &&
           std::abs(card.value("height", 0) * 1.5 - client.bottom) <= 1.5;
  };
  EXPECT_TRUE(ProgramProcess::until(fills))
      << card.dump() << "\nclient " << client.right << "x" << client.bottom;
  harness_->screenshot("popup", screenshot_path("card-150"));

  // A press on the card's head moves the card with the pointer: the move is anchored at the
  // pointer's screen pixels, not at the page's scaled ones.
  HWND card_window = window(L"Skrivo.popup");
  RECT before{};
  GetWindowRect(card_window, &before);
  const POINT press{before.left + 60, before.top + 12};
  mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, press);
  mouse_input(MOUSEEVENTF_LEFTDOWN);
  // The stand-in hands its pages no mouse input: the page gets the press as the runtime would
  // give it, in its own pixels.
  const std::string press_in_page =
      "(() => { const at = document.elementFromPoint(40, 8); if (!at || "
      "!at.closest('[data-drag-region]')) return false;"
      " at.dispatchEvent(new MouseEvent('mousedown', {bubbles: true, button: 0, screenX: " +
      std::to_string(press.x / 1.5) + ", screenY: " + std::to_string(press.y / 1.5) +
      "})); return true; })()";
  ASSERT_TRUE(harness_->wait_for("popup", press_in_page)) << trace();
  DWORD thread = GetWindowThreadProcessId(card_window, nullptr);
  const auto moving = [thread] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMOVESIZE) != 0;
  };
  EXPECT_TRUE(ProgramProcess::until(moving, 5'000)) << trace();
  for (int step = 1; step <= 4; ++step) {
    mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                {press.x + 15 * step, press.y + 10 * step});
    Sleep(50);
  }
  mouse_input(MOUSEEVENTF_LEFTUP);
  RECT after{};
  const auto moved_with_pointer = [&] {
    GetWindowRect(card_window, &after);
    return std::abs(after.left - (before.left + 60)) <= 2 &&
           std::abs(after.top - (before.top + 40)) <= 2;
  };
  EXPECT_TRUE(ProgramProcess::until(moved_with_pointer, 5'000))
      << "from " << before.left << "," << before.top << " to " << after.left << "," << after.top;
}

// The newest connection of the stand-in that has views (0: none).
int newest_connection(const Json& views) {
  int newest = 0;
  for (const Json& view : views) newest = std::max(newest, view.value("connection", 0));
  return newest;
}

// Whether the connection has a view of each of the three pages.
bool has_every_page(const Json& views, int connection) {
  std::set<std::string> pages;
  for (const Json& view : views) {
    if (view.value("connection", 0) == connection) pages.insert(view.value("page", ""));
  }
  return pages.contains("popup") && pages.contains("panel") && pages.contains("settings");
}

// Waits for a connection newer than `after` with all three pages; answers it (0: none came).
int next_engine(const HarnessControl& harness, int after, DWORD guard_ms = 30'000) {
  int found = 0;
  const bool came = ProgramProcess::until(
      [&] {
        const Json views = harness.call("views");
        found = newest_connection(views);
        return found > after && has_every_page(views, found);
      },
      guard_ms);
  return came ? found : 0;
}

TEST_F(WindowsPagesEndToEnd, AfterTheBrowserEndsTheEngineStartsAgainAndItsPagesAnswer) {
  AnotherStart again(program_);
  const int before = newest_connection(harness_->call("views"));
  ASSERT_TRUE(again.start()) << trace();
  const int first = next_engine(*harness_, before);
  ASSERT_NE(first, 0) << trace();
  harness_->call("processFailed", {{"page", "settings"}, {"kind", 0}});
  const int second = next_engine(*harness_, first);
  ASSERT_NE(second, 0) << "the engine was not started again: " << trace();
  ASSERT_TRUE(harness_->wait_for(
      "settings", "document.readyState === 'complete' && document.body.innerText.trim() !== ''"))
      << trace();
  // The bridge is back: a call of the new settings page is answered.
  harness_->call("message", {{"page", "settings"},
                             {"source", "https://skrivo.localhost/settings.html"},
                             {"json", R"({"id":525252,"command":"state","args":{}})"}});
  EXPECT_TRUE(ProgramProcess::until([] {
    return answers_to(*harness_->view("settings"), 525252) == 1;
  })) << trace();
  EXPECT_EQ(program_->message_boxes(), 0);
}

// An engine that ends as soon as it has made its views is started again three times within the
// minute, then given up: the user is told once, and the program goes on without its pages.
TEST_F(WindowsPagesEndToEnd, AnEngineThatKeepsEndingIsStartedAgainAFewTimesThenTheUserIsToldOnce) {
  AnotherStart again(program_);
  int engine = newest_connection(harness_->call("views"));
  ASSERT_TRUE(again.start()) << trace();
  for (int started = 1; started <= 4; ++started) {
    engine = next_engine(*harness_, engine);
    ASSERT_NE(engine, 0) << "engine " << started << " did not come: " << trace();
    harness_->call("processFailed", {{"page", "settings"}, {"kind", 0}});
  }
  HWND box = nullptr;
  ASSERT_TRUE(ProgramProcess::until([&] {
    box = program_->find_window(L"#32770");
    return visible(box);
  })) << "the user was not told: "
      << trace();
  wchar_t title[64] = {};
  GetWindowTextW(box, title, 64);
  EXPECT_EQ(std::wstring_view(title), L"Skrivo");
  // A fifth engine would have come by now (each came within moments), and a second message with it.
  Sleep(3'000);
  EXPECT_LE(newest_connection(harness_->call("views")), engine)
      << "the engine was started again: " << trace();
  EXPECT_EQ(program_->message_boxes(), 1);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(ProgramProcess::until([&] { return !IsWindow(box); }));
  EXPECT_FALSE(program_->wait(0)) << "the program ended: " << trace();
}

TEST_F(WindowsPagesEndToEnd, QuitClosesEveryViewBeforeTheProgramEnds) {
  AnotherStart again(program_);
  const int before = newest_connection(harness_->call("views"));
  ASSERT_TRUE(again.start()) << trace();
  const int engine = next_engine(*harness_, before);
  ASSERT_NE(engine, 0) << trace();
  PostMessageW(program_->find_window(kTrayWindowClass), WM_COMMAND,
               MAKEWPARAM(tray_menu_id(TrayCommand::quit), 0), 0);
  EXPECT_EQ(program_->wait(), 0u) << trace();
  std::set<std::string> closed;
  EXPECT_TRUE(ProgramProcess::until([&] {
    closed.clear();
    for (const Json& view : harness_->call("closed")) {
      if (view.value("connection", 0) == engine) closed.insert(view.value("page", ""));
    }
    return closed.size() == 3;
  })) << "the program closed only "
      << closed.size() << " of its views";
}

}  // namespace
}  // namespace skrivo::windows_testing
