#include "webview2_page_views.hpp"

#include <shlobj.h>
#include <shlwapi.h>

#include <WebView2.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/build_config.hpp"
#include "page_address.hpp"
#include "sender_label.hpp"
#include "webview_messages.hpp"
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
  PWSTR local = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local))) {
    folder = std::filesystem::path(local) / std::wstring(kIdentifier.begin(), kIdentifier.end()) / L"WebView2";
  }
  CoTaskMemFree(local);
  return folder;
}

std::wstring wide(std::string_view text) {
  auto converted = to_wide(text);
  return converted ? *converted : std::wstring();
}

class WebView2PageViews final : public PageViews {
 public:
  explicit WebView2PageViews(PageViewsHooks hooks) : hooks_(std::move(hooks)) {}

  Status start() {
    const std::filesystem::path folder = user_data_folder();
    if (folder.empty()) return fail("no LocalAppData folder for the web engine's data");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    using Done = Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
    auto* done = Done::make(IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                            [this](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
                              if (FAILED(result) || !environment) {
                                engine_failed("the web engine could not start", result);
                                return S_OK;
                              }
                              environment_.hold(environment);
                              for (WindowLabel label : kAllWindows) {
                                if (views_[index(label)].window) make_controller(label);
                              }
                              return S_OK;
                            });
    const HRESULT started = CreateCoreWebView2EnvironmentWithOptions(nullptr, folder.c_str(), nullptr, done);
    done->Release();
    if (FAILED(started)) return fail("the web engine could not start: " + system_text(static_cast<DWORD>(started)));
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
    if (View& view = views_[index(label)]; view.controller) view.controller->put_IsVisible(visible ? TRUE : FALSE);
  }

  void focused(WindowLabel label) override {
    if (View& view = views_[index(label)]; view.controller) {
      view.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
  }

  void deliver_event(WindowLabel label, std::string_view event, std::string_view early_answers) override {
    post_json(label, event_message(event, early_answers));
  }

 private:
  struct View {
    HWND window = nullptr;
    Held<ICoreWebView2Controller> controller;
    Held<ICoreWebView2> webview;
  };

  static std::size_t index(WindowLabel label) { return static_cast<std::size_t>(label); }

  [[noreturn]] static void engine_failed(const std::string& what, HRESULT result) {
    std::fprintf(stderr, "%s: %s\n", what.c_str(), system_text(static_cast<DWORD>(result)).c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }

  void post_json(WindowLabel label, const std::string& json) {
    View& view = views_[index(label)];
    if (view.webview) view.webview->PostWebMessageAsJson(wide(json).c_str());
  }

  void make_controller(WindowLabel label) {
    using Done = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
    auto* done = Done::make(IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                            [this, label](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
                              if (FAILED(result) || !controller) {
                                engine_failed("the " + std::string(window_name(label)) + " page could not be made", result);
                              }
                              set_up(label, controller);
                              return S_OK;
                            });
    environment_->CreateCoreWebView2Controller(views_[index(label)].window, done);
    done->Release();
  }

  void set_up(WindowLabel label, ICoreWebView2Controller* controller) {
    View& view = views_[index(label)];
    view.controller.hold(controller);
    controller->get_CoreWebView2(view.webview.put());
    ICoreWebView2* webview = view.webview.get();
    if (!webview) engine_failed("the " + std::string(window_name(label)) + " page has no web view", E_FAIL);

    Held<ICoreWebView2Settings> settings;
    if (SUCCEEDED(webview->get_Settings(settings.put())) && settings) {
      settings->put_AreDefaultContextMenusEnabled(FALSE);
      settings->put_AreDevToolsEnabled(hooks_.dev_tools ? TRUE : FALSE);
      settings->put_IsStatusBarEnabled(FALSE);
      settings->put_IsZoomControlEnabled(FALSE);
      settings->put_IsBuiltInErrorPageEnabled(FALSE);
      Held<ICoreWebView2Settings3> keys;
      if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(keys.put()))) && keys) {
        keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
      }
    }

    EventRegistrationToken token{};
    // Every request is the shell's to answer: pages from the table, anything else 404.
    webview->AddWebResourceRequestedFilter(L"*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    using Requested = Callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                               ICoreWebView2WebResourceRequestedEventArgs*>;
    auto* requested = Requested::make(IID_ICoreWebView2WebResourceRequestedEventHandler,
                                      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                                        answer_request(args);
                                        return S_OK;
                                      });
    webview->add_WebResourceRequested(requested, &token);
    requested->Release();

    using Starting = Callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                              ICoreWebView2NavigationStartingEventArgs*>;
    auto* starting = Starting::make(IID_ICoreWebView2NavigationStartingEventHandler,
                                    [this, label](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                                      LPWSTR uri = nullptr;
                                      args->get_Uri(&uri);
                                      if (!page_path_of(take_text(uri))) {
                                        args->put_Cancel(TRUE);
                                        return S_OK;
                                      }
                                      hooks_.reset(label);
                                      return S_OK;
                                    });
    webview->add_NavigationStarting(starting, &token);
    starting->Release();

    using Completed = Callback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                               ICoreWebView2NavigationCompletedEventArgs*>;
    auto* completed = Completed::make(IID_ICoreWebView2NavigationCompletedEventHandler,
                                      [this, label](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                                        BOOL success = FALSE;
                                        args->get_IsSuccess(&success);
                                        if (success) hooks_.loaded(label);
                                        return S_OK;
                                      });
    webview->add_NavigationCompleted(completed, &token);
    completed->Release();

    using NewWindow = Callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                               ICoreWebView2NewWindowRequestedEventArgs*>;
    auto* new_window = NewWindow::make(IID_ICoreWebView2NewWindowRequestedEventHandler,
                                       [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                         // Handled without a new view: no window opens.
                                         args->put_Handled(TRUE);
                                         return S_OK;
                                       });
    webview->add_NewWindowRequested(new_window, &token);
    new_window->Release();

    using Received = Callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                              ICoreWebView2WebMessageReceivedEventArgs*>;
    auto* received = Received::make(IID_ICoreWebView2WebMessageReceivedEventHandler,
                                    [this](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                                      receive(sender, args);
                                      return S_OK;
                                    });
    webview->add_WebMessageReceived(received, &token);
    received->Release();

    using Failed = Callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
    auto* failed = Failed::make(IID_ICoreWebView2ProcessFailedEventHandler,
                                [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                                  args->get_ProcessFailedKind(&kind);
                                  process_failed(kind);
                                  return S_OK;
                                });
    webview->add_ProcessFailed(failed, &token);
    failed->Release();

    webview->AddScriptToExecuteOnDocumentCreated(wide(hooks_.bridge_script).c_str(), nullptr);
    resized(label, view.window);
    controller->put_IsVisible(IsWindowVisible(view.window) ? TRUE : FALSE);
    webview->Navigate(wide(page_address(label)).c_str());
  }

  void answer_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    Held<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    LPWSTR uri = nullptr;
    request->get_Uri(&uri);
    const pages::PageResponse answer = answer_page_address(take_text(uri), hooks_.find_page, hooks_.policy);
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                        static_cast<UINT>(answer.body.size()));
    Held<ICoreWebView2WebResourceResponse> response;
    if (SUCCEEDED(environment_->CreateWebResourceResponse(stream, answer.status, wide(answer.reason).c_str(),
                                                          wide(header_block(answer)).c_str(), response.put()))) {
      args->put_Response(response.get());
    }
    if (stream) stream->Release();
  }

  void receive(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
    std::array<const void*, 3> senders{};
    for (WindowLabel label : kAllWindows) senders[index(label)] = views_[index(label)].webview.get();
    // The window is the one whose view received the message; a page cannot say otherwise.
    const std::optional<WindowLabel> label = label_of_sender(senders, sender);
    if (!label) return;
    LPWSTR source = nullptr;
    args->get_Source(&source);
    if (!page_path_of(take_text(source))) return;
    LPWSTR json = nullptr;
    if (FAILED(args->get_WebMessageAsJson(&json))) return;
    std::string text = take_text(json);
    hooks_.message(*label, text, [this, label = *label, text](bool ok, const std::string& value) {
      post_json(label, answer_message(text, ok, value));
    });
  }

  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      // The engine itself is gone with every view: start it again and load the pages anew.
      for (View& view : views_) {
        view.webview.reset();
        view.controller.reset();
      }
      environment_.reset();
      for (WindowLabel label : kAllWindows) hooks_.reset(label);
      if (auto started = start(); !started) engine_failed(started.error(), E_FAIL);
      return;
    }
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
        kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
      for (WindowLabel label : kAllWindows) {
        View& view = views_[index(label)];
        if (!view.webview) continue;
        hooks_.reset(label);
        view.webview->Reload();
      }
    }
  }

  PageViewsHooks hooks_;
  Held<ICoreWebView2Environment> environment_;
  std::array<View, 3> views_;
};

}  // namespace

std::optional<std::string> installed_webview2_runtime() {
  LPWSTR version = nullptr;
  const HRESULT found = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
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
