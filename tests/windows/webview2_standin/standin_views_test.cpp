// The stand-in's objects as the program meets them, driven in this process through the loader's
// entry points against a harness played by the test: they must be as strict as the runtime
// where a host could come to rely on leniency.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "com_object.hpp"
#include "fake_harness.hpp"

namespace skrivo::webview2_standin {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// A handler of the program's kind: any of WebView2's one-method callback interfaces.
template <class Handler, class... Args>
class Callback final : public ComObject<Handler> {
 public:
  Callback(REFIID id, std::function<HRESULT(Args...)> body) : id_(id), body_(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

 private:
  void* interface_for(REFIID id) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, id_)) return static_cast<Handler*>(this);
    return nullptr;
  }
  IID id_;
  std::function<HRESULT(Args...)> body_;
};

template <class Handler, class... Args>
Ref<Handler> callback(REFIID id, std::type_identity_t<std::function<HRESULT(Args...)>> body) {
  return Ref<Handler>::adopt(new Callback<Handler, Args...>(id, std::move(body)));
}

template <class Interface>
Ref<Interface> query(IUnknown* object, REFIID id) {
  void* found = nullptr;
  if (FAILED(object->QueryInterface(id, &found))) return {};
  return Ref<Interface>::adopt(static_cast<Interface*>(found));
}

Ref<IUnknown> identity(IUnknown* object) {
  return query<IUnknown>(object, IID_IUnknown);
}

std::wstring take_text(LPWSTR text) {
  std::wstring taken = text ? text : L"";
  CoTaskMemFree(text);
  return taken;
}

class StandInViews : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runtime's objects live in a single-threaded apartment.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    parent_ = CreateWindowExW(0, L"STATIC", L"stand-in test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                              0, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(parent_);
  }

  void TearDown() override {
    stop();
    SetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN_VERSION", nullptr);
    DestroyWindow(parent_);
    CoUninitialize();
  }

  // A new environment with one view in parent_, as the program makes them.
  void start() {
    harness_ = std::make_unique<FakeHarness>();
    ASSERT_TRUE(harness_->listening());
    HRESULT environment_result = E_PENDING;
    const auto environment_done =
        callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                 ICoreWebView2Environment*>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [&](HRESULT result, ICoreWebView2Environment* environment) {
              environment_result = result;
              environment_ = Ref<ICoreWebView2Environment>::share(environment);
              return S_OK;
            });
    // A folder of its own each time: the one of an environment just ended is held a little longer.
    static int environments = 0;
    const std::wstring folder = L"C:\\stand-in-test\\" + std::to_wstring(++environments);
    ASSERT_EQ(CreateCoreWebView2EnvironmentWithOptions(nullptr, folder.c_str(), nullptr,
                                                       environment_done.get()),
              S_OK);
    ASSERT_TRUE(harness_->take("hello"));
    harness_->send({{"op", "ready"}, {"version", "120.0.6099.0"}});
    ASSERT_TRUE(pump_until([&] { return environment_result != E_PENDING; }));
    ASSERT_EQ(environment_result, S_OK);

    HRESULT controller_result = E_PENDING;
    const auto controller_done = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                          HRESULT, ICoreWebView2Controller*>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [&](HRESULT result, ICoreWebView2Controller* controller) {
          controller_result = result;
          controller_ = Ref<ICoreWebView2Controller>::share(controller);
          return S_OK;
        });
    ASSERT_EQ(environment_->CreateCoreWebView2Controller(parent_, controller_done.get()), S_OK);
    const auto create = harness_->take("create");
    ASSERT_TRUE(create);
    create_ = *create;
    view_ = create_.at("view").get<int>();
    harness_->send({{"op", "created"}, {"view", view_}});
    ASSERT_TRUE(pump_until([&] { return controller_result != E_PENDING; }));
    ASSERT_EQ(controller_result, S_OK);
    ICoreWebView2* webview = nullptr;
    ASSERT_EQ(controller_->get_CoreWebView2(&webview), S_OK);
    webview_ = Ref<ICoreWebView2>::adopt(webview);
  }

  void stop() {
    if (controller_) controller_->Close();
    controller_ = {};
    webview_ = {};
    environment_ = {};
    harness_.reset();
    // The environment hears the connection end, and goes.
    pump_for(100ms);
  }

  HWND view_window() const {
    return FindWindowExW(parent_, nullptr, L"SkrivoWebView2StandInView", nullptr);
  }

  Ref<ICoreWebView2Settings> settings() const {
    ICoreWebView2Settings* settings = nullptr;
    if (FAILED(webview_->get_Settings(&settings))) return {};
    return Ref<ICoreWebView2Settings>::adopt(settings);
  }

  // What the DLL sent with that op, waiting for it.
  Json take(const std::string& op) {
    auto message = harness_->take(op);
    EXPECT_TRUE(message) << "no " << op;
    return message.value_or(Json::object());
  }

  bool sent_meanwhile(const std::string& op, std::chrono::milliseconds time) {
    pump_for(time);
    const std::vector<std::string> ops = harness_->ops_so_far();
    return std::find(ops.begin(), ops.end(), op) != ops.end();
  }

  HWND parent_ = nullptr;
  std::unique_ptr<FakeHarness> harness_;
  Ref<ICoreWebView2Environment> environment_;
  Ref<ICoreWebView2Controller> controller_;
  Ref<ICoreWebView2> webview_;
  Json create_;
  int view_ = 0;
};

TEST_F(StandInViews, TheControllerAndTheWebViewAreTwoObjects) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_FALSE(query<ICoreWebView2>(controller_.get(), IID_ICoreWebView2))
      << "the controller answers for the web view";
  EXPECT_FALSE(query<ICoreWebView2Controller>(webview_.get(), IID_ICoreWebView2Controller))
      << "the web view answers for the controller";
  EXPECT_NE(identity(controller_.get()).get(), identity(webview_.get()).get());
  ICoreWebView2* again = nullptr;
  ASSERT_EQ(controller_->get_CoreWebView2(&again), S_OK);
  EXPECT_EQ(identity(again).get(), identity(webview_.get()).get())
      << "the controller has one web view";
  again->Release();
}

TEST_F(StandInViews, AnOlderRuntimeRefusesTheInterfacesItDidNotHaveYet) {
  struct Case {
    const wchar_t* version;  // SKRIVO_WEBVIEW2_STANDIN_VERSION; null: unset
    bool controller2, settings2, settings3, settings4, settings5;
  };
  const std::vector<Case> cases = {
      {L"1.0.705.50", false, false, false, false, false},
      {L"1.0.774.44", true, false, false, false, false},
      {L"1.0.864.35", true, true, true, false, false},
      {L"1.0.902.49", true, true, true, true, true},
      {L"131.0.2903.40", true, true, true, true, true},
      {nullptr, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    const std::wstring name = c.version ? c.version : L"unset";
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    SetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN_VERSION", c.version);
    ASSERT_NO_FATAL_FAILURE(start());
    const auto settings_object = settings();
    ASSERT_TRUE(settings_object);
    EXPECT_EQ(
        bool(query<ICoreWebView2Controller2>(controller_.get(), IID_ICoreWebView2Controller2)),
        c.controller2);
    EXPECT_EQ(
        bool(query<ICoreWebView2Settings2>(settings_object.get(), IID_ICoreWebView2Settings2)),
        c.settings2);
    EXPECT_EQ(
        bool(query<ICoreWebView2Settings3>(settings_object.get(), IID_ICoreWebView2Settings3)),
        c.settings3);
    EXPECT_EQ(
        bool(query<ICoreWebView2Settings4>(settings_object.get(), IID_ICoreWebView2Settings4)),
        c.settings4);
    EXPECT_EQ(
        bool(query<ICoreWebView2Settings5>(settings_object.get(), IID_ICoreWebView2Settings5)),
        c.settings5);
    if (c.version) {
      LPWSTR reported = nullptr;
      ASSERT_EQ(environment_->get_BrowserVersionString(&reported), S_OK);
      EXPECT_EQ(take_text(reported), c.version);
      ASSERT_EQ(GetAvailableCoreWebView2BrowserVersionString(nullptr, &reported), S_OK);
      EXPECT_EQ(take_text(reported), c.version);
    }
    stop();
  }
}

TEST_F(StandInViews, ACallFromAnotherThreadIsRefused) {
  ASSERT_NO_FATAL_FAILURE(start());
  const auto settings_object = settings();
  ASSERT_TRUE(settings_object);
  std::vector<std::pair<const char*, HRESULT>> results;
  std::atomic<bool> finished{false};
  std::thread other([&] {
    results.emplace_back("put_IsVisible", controller_->put_IsVisible(FALSE));
    results.emplace_back("MoveFocus",
                         controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
    results.emplace_back("Navigate", webview_->Navigate(L"https://skrivo.localhost/popup.html"));
    results.emplace_back("put_IsScriptEnabled", settings_object->put_IsScriptEnabled(FALSE));
    ICoreWebView2WebResourceResponse* response = nullptr;
    results.emplace_back("CreateWebResourceResponse", environment_->CreateWebResourceResponse(
                                                          nullptr, 200, L"OK", L"", &response));
    if (response) response->Release();
    finished = true;
  });
  // A call let through would send this thread's windows their messages: they run meanwhile.
  EXPECT_TRUE(pump_until([&] { return finished.load(); }));
  other.join();
  for (const auto& [call, result] : results) EXPECT_EQ(result, RPC_E_WRONG_THREAD) << call;
  BOOL visible = FALSE;
  ASSERT_EQ(controller_->get_IsVisible(&visible), S_OK);
  EXPECT_TRUE(visible) << "a refused call changed the view";
  BOOL script = FALSE;
  ASSERT_EQ(settings_object->get_IsScriptEnabled(&script), S_OK);
  EXPECT_TRUE(script) << "a refused call changed the settings";
  EXPECT_FALSE(sent_meanwhile("navigate", 100ms)) << "a refused Navigate reached the harness";
}

TEST_F(StandInViews, MoveFocusLeavesAnInvisibleViewWithoutTheFocus) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(view_window());
  ASSERT_EQ(controller_->put_IsVisible(FALSE), S_OK);
  SetFocus(parent_);
  EXPECT_EQ(controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), S_OK);
  EXPECT_NE(GetFocus(), view_window());
  EXPECT_FALSE(sent_meanwhile("focus", 100ms)) << "an invisible view took the focus";

  ASSERT_EQ(controller_->put_IsVisible(TRUE), S_OK);
  EXPECT_EQ(controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), S_OK);
  EXPECT_EQ(GetFocus(), view_window());
  take("focus");
}

TEST_F(StandInViews, OnlyAcceleratorKeysRaiseAcceleratorKeyPressed) {
  ASSERT_NO_FATAL_FAILURE(start());
  const HWND window = view_window();
  ASSERT_TRUE(window);
  std::vector<UINT> raised;
  const auto pressed =
      callback<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
               ICoreWebView2AcceleratorKeyPressedEventArgs*>(
          IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
          [&](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            UINT key = 0;
            args->get_VirtualKey(&key);
            raised.push_back(key);
            return S_OK;
          });
  EventRegistrationToken token{};
  ASSERT_EQ(controller_->add_AcceleratorKeyPressed(pressed.get(), &token), S_OK);

  struct Case {
    const char* what;
    UINT key;
    bool control, alt;
    bool accelerator;
  };
  const std::vector<Case> cases = {
      {"a letter", 'A', false, false, false},
      {"Control with a letter", 'A', true, false, true},
      {"Alt with a letter", 'A', false, true, true},
      {"Enter, which types a character", VK_RETURN, false, false, false},
      {"Tab, which types a character", VK_TAB, false, false, false},
      {"Escape", VK_ESCAPE, false, false, true},
      {"F5, which types nothing", VK_F5, false, false, true},
      {"an arrow", VK_LEFT, false, false, true},
      {"Shift", VK_SHIFT, false, false, false},
      {"Shift with Control held", VK_SHIFT, true, false, false},
  };
  BYTE normal[256];
  GetKeyboardState(normal);
  for (const Case& c : cases) {
    raised.clear();
    BYTE state[256];
    std::copy(std::begin(normal), std::end(normal), std::begin(state));
    state[VK_CONTROL] = c.control ? 0x80 : 0;
    state[VK_MENU] = c.alt ? 0x80 : 0;
    SetKeyboardState(state);
    const UINT down = c.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    SendMessageW(window, down, c.key, 1);
    SetKeyboardState(normal);
    EXPECT_EQ(raised, c.accelerator ? std::vector<UINT>{c.key} : std::vector<UINT>{}) << c.what;
  }
  controller_->remove_AcceleratorKeyPressed(token);
}

TEST_F(StandInViews, AnInjectedScriptAppliesOnlyOnceItsAdditionCompleted) {
  ASSERT_NO_FATAL_FAILURE(start());
  std::vector<std::pair<HRESULT, std::wstring>> completions;
  const auto added =
      callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
          IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
          [&](HRESULT result, LPCWSTR id) {
            completions.emplace_back(result, id ? id : L"");
            return S_OK;
          });

  ASSERT_EQ(webview_->AddScriptToExecuteOnDocumentCreated(L"window.first = 1;", added.get()), S_OK);
  EXPECT_TRUE(completions.empty()) << "completed inside the call";
  // Without this thread's messages nothing completes: the harness has no script yet.
  Sleep(100);
  const std::vector<std::string> at_once = harness_->ops_so_far();
  EXPECT_EQ(std::find(at_once.begin(), at_once.end(), "script"), at_once.end())
      << "the script went out at the call";
  EXPECT_EQ(take("script").value("source", ""), "window.first = 1;");
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].first, S_OK);
  EXPECT_FALSE(completions[0].second.empty()) << "no id for RemoveScriptToExecuteOnDocumentCreated";

  // A navigation started before the completion does not have the script: it goes out after.
  ASSERT_EQ(webview_->AddScriptToExecuteOnDocumentCreated(L"window.second = 2;", added.get()),
            S_OK);
  ASSERT_EQ(webview_->Navigate(L"https://skrivo.localhost/popup.html"), S_OK);
  take("navigate");
  EXPECT_FALSE(sent_meanwhile("script", 300ms))
      << "the script went out while the earlier navigation ran";
  EXPECT_EQ(completions.size(), 1u);
  harness_->send({{"op", "navigationStarting"},
                  {"id", 1},
                  {"view", view_},
                  {"uri", "https://skrivo.localhost/popup.html"},
                  {"userInitiated", true},
                  {"navigationId", 1}});
  take("decision");
  harness_->send({{"op", "navigationCompleted"},
                  {"view", view_},
                  {"success", true},
                  {"status", 200},
                  {"navigationId", 1}});
  EXPECT_EQ(take("script").value("source", ""), "window.second = 2;");
  EXPECT_TRUE(pump_until([&] { return completions.size() == 2; }));
}

TEST_F(StandInViews, ACancelledNavigationCompletesAsCancelledWithItsId) {
  ASSERT_NO_FATAL_FAILURE(start());
  const auto starting = callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                 ICoreWebView2NavigationStartingEventArgs*>(
      IID_ICoreWebView2NavigationStartingEventHandler,
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        if (take_text(uri).find(L"elsewhere") != std::wstring::npos) args->put_Cancel(TRUE);
        return S_OK;
      });
  struct Completed {
    BOOL success;
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    UINT64 id;
  };
  std::vector<Completed> completed;
  const auto finished = callback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                 ICoreWebView2NavigationCompletedEventArgs*>(
      IID_ICoreWebView2NavigationCompletedEventHandler,
      [&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        Completed one{};
        args->get_IsSuccess(&one.success);
        args->get_WebErrorStatus(&one.status);
        args->get_NavigationId(&one.id);
        completed.push_back(one);
        return S_OK;
      });
  EventRegistrationToken token{};
  ASSERT_EQ(webview_->add_NavigationStarting(starting.get(), &token), S_OK);
  ASSERT_EQ(webview_->add_NavigationCompleted(finished.get(), &token), S_OK);

  struct Case {
    const char* uri;
    bool cancelled;
  };
  const std::vector<Case> cases = {{"https://elsewhere.example/", true},
                                   {"https://skrivo.localhost/panel.html", false}};
  UINT64 navigation = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    completed.clear();
    harness_->send({{"op", "navigationStarting"},
                    {"id", 40 + navigation},
                    {"view", view_},
                    {"uri", c.uri},
                    {"userInitiated", false},
                    {"navigationId", navigation}});
    EXPECT_EQ(take("decision").value("cancel", !c.cancelled), c.cancelled);
    // What the harness reports for both: the document did not come (aborted, or failed).
    harness_->send({{"op", "navigationCompleted"},
                    {"view", view_},
                    {"success", false},
                    {"status", 0},
                    {"navigationId", navigation}});
    ASSERT_TRUE(pump_until([&] { return !completed.empty(); }));
    EXPECT_FALSE(completed[0].success);
    EXPECT_EQ(completed[0].id, navigation);
    EXPECT_EQ(completed[0].status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, c.cancelled)
        << "web error status " << completed[0].status;
    ++navigation;
  }
}

TEST_F(StandInViews, TheViewTellsItsTopLevelWindowsStateAndScale) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(create_.contains("scale") && create_["scale"].is_number()) << create_.dump();
  EXPECT_GE(create_["scale"].get<double>(), 1.0);
  Json window = take("window");
  EXPECT_EQ(window.value("shown", false), true) << window.dump();
  EXPECT_EQ(window.value("cloaked", true), false) << window.dump();

  ShowWindow(parent_, SW_HIDE);
  window = take("window");
  EXPECT_EQ(window.value("shown", true), false) << window.dump();
  ShowWindow(parent_, SW_SHOW);
  window = take("window");
  EXPECT_EQ(window.value("shown", false), true) << window.dump();
}

}  // namespace
}  // namespace skrivo::webview2_standin
