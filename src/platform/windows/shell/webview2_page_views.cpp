#include "webview2_page_views.hpp"

#include <shlobj.h>
#include <shlwapi.h>

#include <WebView2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/build_config.hpp"
#include "desktop/webview_messages.hpp"
#include "desktop/window_looks.hpp"
#include "failure_notice.hpp"
#include "local_data_folder.hpp"
#include "message_window.hpp"
#include "page_address.hpp"
#include "desktop/page_host.hpp"
#include "engine_folder_busy.hpp"
#include "paper_colour.hpp"
#include "program.hpp"
#include "util/trace.hpp"
#include "webview2_environment_options.hpp"
#include "webview2_loader.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

// One COM callback of the engine, answered by a function. COM interfaces have no virtual
// destructor by design: the callback deletes itself, as its own type, in Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Interface, class... Args>
class Callback final : public Interface {
 public:
  explicit Callback(std::function<HRESULT(Args...)> run) : run_(std::move(run)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    // The engine only ever asks for IUnknown or the handler itself, which is all this is.
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return run_(args...); }

  static Interface* make(const IID& iid, std::function<HRESULT(Args...)> run) {
    auto* callback = new Callback(std::move(run));
    callback->iid_ = iid;
    return callback;
  }

 private:
  std::function<HRESULT(Args...)> run_;
  std::atomic<ULONG> count_{1};
  IID iid_{};
};
#pragma GCC diagnostic pop

// Releases a COM pointer at the end of the step that took it.
template <class T>
class Held {
 public:
  Held() = default;
  ~Held() { reset(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T** put() {
    reset();
    return &pointer_;
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  void reset() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
  }
  void hold(T* pointer) {
    if (pointer) pointer->AddRef();
    reset();
    pointer_ = pointer;
  }

 private:
  T* pointer_ = nullptr;
};

// A string the engine allocated, freed with CoTaskMemFree.
std::string take_text(LPWSTR text) {
  if (!text) return {};
  auto utf8 = to_utf8(text);
  CoTaskMemFree(text);
  return utf8 ? *utf8 : std::string();
}

std::filesystem::path user_data_folder() {
  const std::filesystem::path folder = local_data_folder(LocalDataRoot::create_if_missing);
  return folder.empty() ? folder : folder / L"WebView2";
}

std::wstring wide(std::string_view text) {
  auto converted = to_wide(text);
  return converted ? *converted : std::wstring();
}

using pages::EngineTrouble;

EngineTrouble trouble_of(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return EngineTrouble::browser_exited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      return EngineTrouble::renderer_exited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return EngineTrouble::renderer_unresponsive;
    default:
      return EngineTrouble::other;
  }
}

class WebView2PageViews final : public PageViews {
 public:
  explicit WebView2PageViews(PageViewsHooks hooks)
      : hooks_(std::move(hooks)),
        host_(
            hooks_,
            pages::PageEngine{
                [this](WindowLabel label) { return reload(label); }, [this] { drop_engine(); },
                // From the message loop, once the engine's handler that said it ended has returned.
                [this] { make_engine_after(std::chrono::milliseconds(0)); },
                [this](const std::string& what) { tell_given_up(what); }}) {}

  // On Quit: each view is closed, so the engine ends its browser now, not when it finds this
  // process gone.
  ~WebView2PageViews() override {
    for (View& view : views_) {
      if (view.controller) view.controller->Close();
    }
    if (timer_window_) DestroyWindow(timer_window_);
  }
  WebView2PageViews(const WebView2PageViews&) = delete;
  WebView2PageViews& operator=(const WebView2PageViews&) = delete;

  // The first start, from the maker: a failure here is the caller's to tell.
  Status start() {
    folder_ = user_data_folder();
    if (folder_.empty()) return fail("no LocalAppData folder for the web engine's data");
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    loader_ = webview2_loader();
    if (!loader_) return fail("the web engine could not start: WebView2Loader.dll is missing");
    timer_window_ =
        create_message_window(L"Skrivo.web-engine", &WebView2PageViews::timer_procedure, L"", this);
    if (!timer_window_) return fail("the web engine could not start: " + last_error_text());
    const HRESULT asked = make_engine();
    if (FAILED(asked) && !engine_folder_busy(static_cast<std::uint32_t>(asked))) {
      return fail("the web engine could not start: " + system_text(static_cast<DWORD>(asked)));
    }
    if (FAILED(asked)) engine_not_made(asked);
    return {};
  }

  Status attach(WindowLabel label, HWND window) override {
    views_[index(label)].window = window;
    if (environment_) make_controller(label);
    return {};
  }

  void resized(WindowLabel label, HWND window) override {
    View& view = views_[index(label)];
    if (!view.controller) return;
    RECT bounds{};
    GetClientRect(window, &bounds);
    view.controller->put_Bounds(bounds);
  }

  void visibility(WindowLabel label, bool visible) override {
    if (View& view = views_[index(label)]; view.controller)
      view.controller->put_IsVisible(visible ? TRUE : FALSE);
  }

  void focused(WindowLabel label) override {
    if (View& view = views_[index(label)]; view.controller) {
      view.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
  }

  void moved(WindowLabel label) override {
    if (View& view = views_[index(label)]; view.controller)
      view.controller->NotifyParentWindowPositionChanged();
  }

  void deliver_event(WindowLabel label, std::string_view event,
                     std::string_view early_answers) override {
    post_json(label, event_message(event, early_answers));
  }

 private:
  struct View {
    HWND window = nullptr;
    Held<ICoreWebView2Controller> controller;
    Held<ICoreWebView2> webview;
    // The last navigation to our page that the view was let to make.
    UINT64 our_navigation = 0;
  };

  static std::size_t index(WindowLabel label) { return static_cast<std::size_t>(label); }

  [[noreturn]] static void engine_failed(const std::string& what, HRESULT result) {
    stop(what + ": " + system_text(static_cast<DWORD>(result)));
  }

  void post_json(WindowLabel label, const std::string& json) {
    View& view = views_[index(label)];
    if (view.webview) view.webview->PostWebMessageAsJson(wide(json).c_str());
  }

  // Asks for a new engine; its completion makes the views. Answers the call's own result.
  HRESULT make_engine() {
    const unsigned generation = ++generation_;
    using Done = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                          ICoreWebView2Environment*>;
    auto* done = Done::make(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [this, generation](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
          if (generation != generation_) return S_OK;
          if (FAILED(result) || !environment) {
            engine_not_made(FAILED(result) ? result : E_FAIL);
            return S_OK;
          }
          environment_.hold(environment);
          engine_retries_ = 0;
          engine_made_ = true;
          for (WindowLabel label : kAllWindows) {
            if (views_[index(label)].window) make_controller(label);
            // A view it could not make gave this engine up.
            if (generation != generation_) break;
          }
          return S_OK;
        });
    // The views' colour before their first paint, which put_DefaultBackgroundColor comes too late
    // for.
    SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR",
                            engine_background_value(paper_colour()).c_str());
    ICoreWebView2EnvironmentOptions* options = make_environment_options();
    const HRESULT started = loader_->create_environment(nullptr, folder_.c_str(), options, done);
    options->Release();
    done->Release();
    return started;
  }

  // Making the engine failed: tried again a little later while its folder is held (by a browser
  // that is ending, or one with other options), given up otherwise.
  void engine_not_made(HRESULT result) {
    if (engine_folder_busy(static_cast<std::uint32_t>(result))) {
      if (const auto delay = pages::engine_retry_delay(++engine_retries_)) {
        SKRIVO_TRACE("the web engine's folder is held; trying again in %lld ms",
                     static_cast<long long>(delay->count()));
        make_engine_after(*delay);
        return;
      }
    }
    engine_retries_ = 0;
    // Before any engine ran the program has no pages at all: it cannot go on.
    if (!engine_made_) engine_failed("the web engine could not start", result);
    host_.give_up_engine("their web engine could not be started again (" +
                         system_text(static_cast<DWORD>(result)) + ")");
  }

  // From the message loop, never inside one of the engine's handlers.
  void make_engine_after(std::chrono::milliseconds delay) {
    const auto wait = std::max<long long>(delay.count(), USER_TIMER_MINIMUM);
    SetTimer(timer_window_, kMakeEngineTimer, static_cast<UINT>(wait), nullptr);
  }

  static LRESULT CALLBACK timer_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = message_window_owner<WebView2PageViews>(window, message, lparam);
    if (message == WM_TIMER && wparam == kMakeEngineTimer) {
      KillTimer(window, kMakeEngineTimer);
      if (self) {
        if (const HRESULT asked = self->make_engine(); FAILED(asked)) self->engine_not_made(asked);
      }
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  void make_controller(WindowLabel label) {
    using Done = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                          ICoreWebView2Controller*>;
    auto* done = Done::make(IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                            [this, label, generation = generation_](
                                HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
                              if (generation != generation_)
                                return S_OK;  // an engine given up meanwhile
                              if (FAILED(result) || !controller) {
                                view_not_made(label, FAILED(result) ? result : E_FAIL);
                                return S_OK;
                              }
                              set_up(label, controller);
                              return S_OK;
                            });
    const HRESULT asked =
        environment_->CreateCoreWebView2Controller(views_[index(label)].window, done);
    done->Release();
    if (FAILED(asked)) view_not_made(label, asked);
  }

  // The reference's advice for a view that could not be made: make it again from a new engine
  // (one refused as ERROR_INVALID_STATE has an engine that ended, or runs with other options,
  // which making the engine waits out).
  void view_not_made(WindowLabel label, HRESULT result) {
    const std::string name(window_name(label));
    const std::string why = system_text(static_cast<DWORD>(result));
    std::fprintf(stderr, "the %s page could not be made: %s\n", name.c_str(), why.c_str());
    std::fflush(stderr);
    SKRIVO_TRACE("page %s could not be made: %s", name.c_str(), why.c_str());
    host_.trouble(label, EngineTrouble::view_not_made);
  }

  void set_up(WindowLabel label, ICoreWebView2Controller* controller) {
    View& view = views_[index(label)];
    view.controller.hold(controller);
    controller->get_CoreWebView2(view.webview.put());
    ICoreWebView2* webview = view.webview.get();
    if (!webview)
      engine_failed("the " + std::string(window_name(label)) + " page has no web view", E_FAIL);

    Held<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webview->get_Settings(settings.put())) && settings) {
      settings->put_AreDefaultContextMenusEnabled(FALSE);
      settings->put_AreDevToolsEnabled(hooks_.dev_tools ? TRUE : FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_IsZoomControlEnabled(FALSE);
      settings->put_IsBuiltInErrorPageEnabled(FALSE);
      Held<ICoreWebView2Settings3> keys;
      if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3,
                                             reinterpret_cast<void**>(keys.put()))) &&
          keys) {
        keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
      }
      Held<ICoreWebView2Settings5> pinch;
      if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings5,
                                             reinterpret_cast<void**>(pinch.put()))) &&
          pinch) {
        pinch->put_IsPinchZoomEnabled(FALSE);
      }
    }
    // The view shows the pages' own paper colour until its page draws: no white flash in the dark.
    Held<ICoreWebView2Controller2> colours;
    if (SUCCEEDED(controller->QueryInterface(IID_ICoreWebView2Controller2,
                                             reinterpret_cast<void**>(colours.put()))) &&
        colours) {
      const PageColour paper = paper_colour();
      colours->put_DefaultBackgroundColor(
          COREWEBVIEW2_COLOR{255, paper.red, paper.green, paper.blue});
    }

    EventRegistrationToken token{};
    // Every request is the shell's to answer: pages from the table, anything else 404.
    webview->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    using Requested = Callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                               ICoreWebView2WebResourceRequestedEventArgs*>;
    auto* requested =
        Requested::make(IID_ICoreWebView2WebResourceRequestedEventHandler,
                        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                          answer_request(args);
                          return S_OK;
                        });
    webview->add_WebResourceRequested(requested, &token);
    requested->Release();

    using Starting = Callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                              ICoreWebView2NavigationStartingEventArgs*>;
    auto* starting = Starting::make(
        IID_ICoreWebView2NavigationStartingEventHandler,
        [this, label](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          LPWSTR uri = nullptr;
          args->get_Uri(&uri);
          if (!page_path_of(take_text(uri))) {
            args->put_Cancel(TRUE);
            return S_OK;
          }
          UINT64 navigation = 0;
          args->get_NavigationId(&navigation);
          views_[index(label)].our_navigation = navigation;
          hooks_.reset(label);
          return S_OK;
        });
    webview->add_NavigationStarting(starting, &token);
    starting->Release();

    using Completed = Callback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                               ICoreWebView2NavigationCompletedEventArgs*>;
    auto* completed = Completed::make(
        IID_ICoreWebView2NavigationCompletedEventHandler,
        [this, label](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
          // Only the end of a navigation we let through says how our
          // page is: one we cancelled left the page as it was.
          UINT64 navigation = 0;
          args->get_NavigationId(&navigation);
          if (navigation != views_[index(label)].our_navigation) return S_OK;
          BOOL success = FALSE;
          args->get_IsSuccess(&success);
          COREWEBVIEW2_WEB_ERROR_STATUS status{};
          args->get_WebErrorStatus(&status);
          load_finished(label, success != FALSE, static_cast<int>(status));
          return S_OK;
        });
    webview->add_NavigationCompleted(completed, &token);
    completed->Release();

    using NewWindow = Callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                               ICoreWebView2NewWindowRequestedEventArgs*>;
    auto* new_window =
        NewWindow::make(IID_ICoreWebView2NewWindowRequestedEventHandler,
                        [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                          // Handled without a new view: no window opens.
                          args->put_Handled(TRUE);
                          return S_OK;
                        });
    webview->add_NewWindowRequested(new_window, &token);
    new_window->Release();

    using Received = Callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                              ICoreWebView2WebMessageReceivedEventArgs*>;
    // The window is the one whose view the handler was given to; a page cannot say otherwise.
    auto* received = Received::make(
        IID_ICoreWebView2WebMessageReceivedEventHandler,
        [this, label](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
          receive(label, args);
          return S_OK;
        });
    webview->add_WebMessageReceived(received, &token);
    received->Release();

    using Failed = Callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                            ICoreWebView2ProcessFailedEventArgs*>;
    auto* failed = Failed::make(IID_ICoreWebView2ProcessFailedEventHandler,
                                [this, label, generation = generation_](
                                    ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                  args->get_ProcessFailedKind(&kind);
                                  host_.trouble(label, trouble_of(kind), generation == generation_);
                                  return S_OK;
                                });
    webview->add_ProcessFailed(failed, &token);
    failed->Release();

    if (hooks_.dev_tools) {
      // A development build opens the engine's tools with F12; the other browser keys stay off.
      using Pressed =
          Callback<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                   ICoreWebView2AcceleratorKeyPressedEventArgs*>;
      auto* pressed =
          Pressed::make(IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
                        [this, label](ICoreWebView2Controller*,
                                      ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                          COREWEBVIEW2_KEY_EVENT_KIND kind{};
                          UINT key = 0;
                          args->get_KeyEventKind(&kind);
                          args->get_VirtualKey(&key);
                          if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && key == VK_F12) {
                            if (View& target = views_[index(label)]; target.webview)
                              target.webview->OpenDevToolsWindow();
                            args->put_Handled(TRUE);
                          }
                          return S_OK;
                        });
      controller->add_AcceleratorKeyPressed(pressed, &token);
      pressed->Release();
    }

    // The bridge is in every document created once the script is added, which the engine says
    // in its completion: the page is loaded only then.
    using Added = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                           HRESULT, LPCWSTR>;
    auto* added = Added::make(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
        [this, label, generation = generation_](HRESULT result, LPCWSTR) -> HRESULT {
          if (generation != generation_) return S_OK;
          if (FAILED(result)) {
            engine_failed(
                "the " + std::string(window_name(label)) + " page's bridge could not be set",
                result);
          }
          View& added_to = views_[index(label)];
          if (!added_to.webview) return S_OK;
          resized(label, added_to.window);
          added_to.controller->put_IsVisible(IsWindowVisible(added_to.window) ? TRUE : FALSE);
          // A window that took the focus before its view was there hands
          // it on now, or keys typed at it would reach no page.
          if (GetFocus() == added_to.window) {
            added_to.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
          }
          added_to.webview->Navigate(wide(page_address(label)).c_str());
          return S_OK;
        });
    const HRESULT adding =
        webview->AddScriptToExecuteOnDocumentCreated(wide(hooks_.bridge_script).c_str(), added);
    added->Release();
    if (FAILED(adding))
      engine_failed("the " + std::string(window_name(label)) + " page's bridge could not be set",
                    adding);
  }

  // Every request gets an answer from here: one left without would go on to the network.
  void answer_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    Held<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri))) {
      answer_failure(args);
      return;
    }
    const std::string address = take_text(uri);
    // From the development server the fetch holds this thread; on loopback, for a development
    // build only, that is a few milliseconds a file.
    const pages::PageResponse answer =
        hooks_.page_server ? answer_dev_page_address(address, *hooks_.page_server,
                                                     hooks_.page_server_token, hooks_.policy)
                           : answer_page_address(address, hooks_.find_page, hooks_.policy);
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                        static_cast<UINT>(answer.body.size()));
    Held<ICoreWebView2WebResourceResponse> response;
    const bool answered = stream &&
                          SUCCEEDED(environment_->CreateWebResourceResponse(
                              stream, answer.status, wide(answer.reason).c_str(),
                              wide(header_block(answer)).c_str(), response.put())) &&
                          SUCCEEDED(args->put_Response(response.get()));
    if (stream) stream->Release();
    if (!answered) answer_failure(args);
  }

  // A request the page set cannot answer: a 500 with no body.
  void answer_failure(ICoreWebView2WebResourceRequestedEventArgs* args) {
    Held<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(nullptr, 500, L"Internal Server Error",
                                                          L"", response.put()))) {
      args->put_Response(response.get());
    }
  }

  void receive(WindowLabel label, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    args->get_Source(&source);
    if (!page_path_of(take_text(source))) return;
    LPWSTR json = nullptr;
    if (FAILED(args->get_WebMessageAsJson(&json))) return;
    std::string text = take_text(json);
    hooks_.message(label, text, [this, label, text](bool ok, const std::string& value) {
      post_json(label, answer_message(text, ok, value));
    });
  }

  // A navigation of a view ended: our page loaded, or it did not.
  void load_finished(WindowLabel label, bool success, int status) {
    if (success) {
      host_.load_finished(label);
      return;
    }
    const std::string name(window_name(label));
    std::fprintf(stderr, "the %s page did not load (web error %d)\n", name.c_str(), status);
    std::fflush(stderr);
    SKRIVO_TRACE("page %s failed to load (web error %d)", name.c_str(), status);
    host_.load_failed(label);
  }

  bool reload(WindowLabel label) {
    View& view = views_[index(label)];
    if (!view.webview) return false;
    view.webview->Reload();
    return true;
  }

  // The engine's reports and completions from now on are ignored, and its views let go of.
  void drop_engine() {
    ++generation_;
    for (View& view : views_) {
      view.webview.reset();
      view.controller.reset();
    }
    environment_.reset();
  }

  // Said once, however many pages are given up.
  void tell_given_up(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
    if (told_given_up_) return;
    told_given_up_ = true;
    tell_failure(what + "\n\nQuit Skrivo from its icon in the tray and start it again.");
  }

  static constexpr UINT_PTR kMakeEngineTimer = 1;

  PageViewsHooks hooks_;
  pages::PageHost host_;
  std::filesystem::path folder_;
  const WebView2Loader* loader_ = nullptr;
  // Where the engine is made from the message loop, after a wait.
  HWND timer_window_ = nullptr;
  // Counts the engines started: reports and completions of one given up are ignored.
  unsigned generation_ = 0;
  Held<ICoreWebView2Environment> environment_;
  // Whether an engine ever ran; the retries of making the next one.
  bool engine_made_ = false;
  int engine_retries_ = 0;
  bool told_given_up_ = false;
  std::array<View, 3> views_;
};

}  // namespace

std::optional<std::string> installed_webview2_runtime() {
  const WebView2Loader* loader = webview2_loader();
  if (!loader) return std::nullopt;
  LPWSTR version = nullptr;
  const HRESULT found = loader->browser_version(nullptr, &version);
  if (FAILED(found) || !version) {
    CoTaskMemFree(version);
    return std::nullopt;
  }
  return take_text(version);
}

PageViewsMaker webview2_page_views() {
  return [](PageViewsHooks hooks) -> Result<std::unique_ptr<PageViews>> {
    auto views = std::make_unique<WebView2PageViews>(std::move(hooks));
    if (auto started = views->start(); !started) return fail(started.error());
    return std::unique_ptr<PageViews>(std::move(views));
  };
}

}  // namespace skrivo::windows_platform
