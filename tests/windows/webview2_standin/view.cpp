#include "view.hpp"

#include <algorithm>
#include <cstdio>

#include "environment.hpp"
#include "text.hpp"

namespace skrivo::webview2_standin {
namespace {

std::string color_text(COREWEBVIEW2_COLOR color) {
  char text[10];
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", color.A, color.R, color.G, color.B);
  return text;
}

RECT client_area(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  return area;
}

}  // namespace

#define STANDIN_USABLE() \
  do {                   \
    if (gone()) return kInvalidState; \
  } while (false)

View::View(Environment* environment, int id, HWND parent,
           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done)
    : environment_(Ref<Environment>::share(environment)),
      id_(id),
      parent_(parent),
      creating_(Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(done)),
      bounds_(client_area(parent)) {
  // The settings report through the view only while it lives (detached in the destructor).
  settings_ = Ref<Settings>::adopt(new Settings([this] { send_settings(); }, [this] { return !gone(); }));
  ViewWindow::Hooks hooks;
  hooks.accelerator = [this](COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam) {
    return accelerator(kind, virtual_key, lparam);
  };
  hooks.key = [this](const std::string& key) { send({{"op", "key"}, {"key", key}}); };
  hooks.text = [this](const std::wstring& text) { send({{"op", "key"}, {"text", to_utf8(text)}}); };
  hooks.dev_tools_key = [this] {
    if (settings_->accelerator_keys()) OpenDevToolsWindow();
  };
  hooks.clicked = [this] { send({{"op", "focus"}}); };
  window_ = std::make_unique<ViewWindow>(parent, bounds_, visible_, std::move(hooks));
  send({{"op", "create"},
        {"width", bounds_.right - bounds_.left},
        {"height", bounds_.bottom - bounds_.top},
        {"visible", visible_}});
}

View::~View() {
  settings_->detach();
  end();
}

void* View::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2Controller) ||
      IsEqualIID(id, IID_ICoreWebView2Controller2)) {
    return static_cast<ICoreWebView2Controller2*>(this);
  }
  if (IsEqualIID(id, IID_ICoreWebView2)) return static_cast<ICoreWebView2*>(this);
  return nullptr;
}

bool View::gone() const { return closed_ || environment_->dead(); }

void View::send(nlohmann::json message) {
  if (gone()) return;
  message["view"] = id_;
  environment_->send(message);
}

void View::send_settings() {
  nlohmann::json settings = settings_->to_json();
  settings["DefaultBackgroundColor"] = color_text(background_);
  send({{"op", "settings"}, {"settings", std::move(settings)}});
}

void View::end(bool tell_harness) {
  if (closed_) return;
  if (tell_harness) send({{"op", "close"}});
  closed_ = true;
  // The window may be in the middle of its own message (a key whose handler closed the view):
  // it goes once that is over.
  window_->show(false);
  environment_->ui().post([window = std::shared_ptr<ViewWindow>(std::move(window_))] {});
  accelerator_handlers_.clear();
  starting_handlers_.clear();
  completed_handlers_.clear();
  failed_handlers_.clear();
  message_handlers_.clear();
  new_window_handlers_.clear();
  request_handlers_.clear();
  environment_->forget(id_);
}

// --- what the harness says

void View::created() {
  if (!creating_) return;
  const auto done = std::move(creating_);
  creating_ = {};
  done->Invoke(S_OK, static_cast<ICoreWebView2Controller*>(this));
  // The reference held since CreateCoreWebView2Controller: the program holds its own now.
  Release();
}

void View::creation_failed(HRESULT result) {
  if (!creating_) return;
  const auto done = std::move(creating_);
  creating_ = {};
  end(false);
  done->Invoke(result, nullptr);
  Release();
}

void View::abandoned() { creation_failed(kInvalidState); }

void View::navigation_starting(std::int64_t id, const std::wstring& uri, bool user_initiated, UINT64 navigation_id) {
  const auto args = Ref<NavigationStartingArgs>::adopt(new NavigationStartingArgs(uri, user_initiated, navigation_id));
  starting_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
  if (!args->cancelled()) source_ = uri;
  environment_->send({{"op", "decision"}, {"id", id}, {"cancel", args->cancelled()}});
}

void View::request(std::int64_t id, const std::wstring& uri, const std::wstring& method, HeaderList headers) {
  bool taken = false;
  for (const std::wstring& filter : filters_) taken = taken || filter_matches(filter, uri);
  Ref<ICoreWebView2WebResourceResponse> response;
  if (taken) {
    const auto request = Ref<WebResourceRequest>::adopt(new WebResourceRequest(uri, method, std::move(headers)));
    const auto args = Ref<WebResourceRequestedArgs>::adopt(new WebResourceRequestedArgs(request));
    request_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
    response = Ref<ICoreWebView2WebResourceResponse>::share(args->response());
  } else {
    std::fprintf(stderr, "webview2 stand-in: no filter takes %s\n", to_utf8(uri).c_str());
  }
  if (!response) {
    environment_->send({{"op", "noResponse"}, {"id", id}});
    return;
  }
  // Read through the interface, as the runtime would: whatever object the program put.
  int status = 0;
  response->get_StatusCode(&status);
  LPWSTR reason = nullptr;
  response->get_ReasonPhrase(&reason);
  const std::string reason_text = to_utf8(reason);
  CoTaskMemFree(reason);
  nlohmann::json header_array = nlohmann::json::array();
  Ref<ICoreWebView2HttpResponseHeaders> response_headers;
  Ref<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  {
    ICoreWebView2HttpResponseHeaders* held = nullptr;
    if (SUCCEEDED(response->get_Headers(&held))) response_headers = Ref<ICoreWebView2HttpResponseHeaders>::adopt(held);
  }
  if (response_headers) {
    ICoreWebView2HttpHeadersCollectionIterator* held = nullptr;
    if (SUCCEEDED(response_headers->GetIterator(&held))) iterator = Ref<ICoreWebView2HttpHeadersCollectionIterator>::adopt(held);
  }
  BOOL has_current = FALSE;
  while (iterator && SUCCEEDED(iterator->get_HasCurrentHeader(&has_current)) && has_current) {
    LPWSTR name = nullptr;
    LPWSTR value = nullptr;
    if (SUCCEEDED(iterator->GetCurrentHeader(&name, &value))) {
      header_array.push_back({to_utf8(name), to_utf8(value)});
    }
    CoTaskMemFree(name);
    CoTaskMemFree(value);
    BOOL has_next = FALSE;
    if (FAILED(iterator->MoveNext(&has_next))) break;
  }
  std::string body;
  {
    IStream* content = nullptr;
    if (SUCCEEDED(response->get_Content(&content)) && content) {
      body = read_stream(content);
      content->Release();
    }
  }
  environment_->send({{"op", "response"}, {"id", id}, {"status", status}, {"reason", reason_text}, {"headers", header_array}},
                     body);
}

void View::navigation_completed(bool success, int status, UINT64 navigation_id) {
  const auto args = Ref<NavigationCompletedArgs>::adopt(new NavigationCompletedArgs(success, status, navigation_id));
  completed_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
}

void View::message(const std::wstring& source, const std::string& json) {
  const auto args = Ref<WebMessageReceivedArgs>::adopt(new WebMessageReceivedArgs(source, json));
  message_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
}

void View::new_window(std::int64_t id, const std::wstring& uri) {
  const auto args = Ref<NewWindowRequestedArgs>::adopt(new NewWindowRequestedArgs(uri));
  new_window_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
  environment_->send({{"op", "newWindowDecision"}, {"id", id}, {"handled", args->handled()}});
}

void View::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  // The browser is gone first, so that the program's handler already finds every call failing.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) environment_->browser_exited(id_);
  const auto args = Ref<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
  failed_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
}

bool View::accelerator(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam) {
  if (gone()) return true;
  const auto args = Ref<AcceleratorKeyPressedArgs>::adopt(new AcceleratorKeyPressedArgs(kind, virtual_key, lparam));
  accelerator_handlers_.raise(static_cast<ICoreWebView2Controller*>(this), args.get());
  return args->handled();
}

// --- ICoreWebView2Controller

HRESULT View::get_IsVisible(BOOL* visible) {
  if (!visible) return E_POINTER;
  STANDIN_USABLE();
  *visible = visible_ ? TRUE : FALSE;
  return S_OK;
}

HRESULT View::put_IsVisible(BOOL visible) {
  STANDIN_USABLE();
  visible_ = visible != FALSE;
  window_->show(visible_);
  send({{"op", "visible"}, {"visible", visible_}});
  return S_OK;
}

HRESULT View::get_Bounds(RECT* bounds) {
  if (!bounds) return E_POINTER;
  STANDIN_USABLE();
  *bounds = bounds_;
  return S_OK;
}

HRESULT View::put_Bounds(RECT bounds) {
  STANDIN_USABLE();
  bounds_ = bounds;
  window_->move(bounds_);
  send({{"op", "bounds"}, {"width", bounds_.right - bounds_.left}, {"height", bounds_.bottom - bounds_.top}});
  return S_OK;
}

HRESULT View::get_ZoomFactor(double* zoom) {
  if (!zoom) return E_POINTER;
  STANDIN_USABLE();
  *zoom = zoom_;
  return S_OK;
}

HRESULT View::put_ZoomFactor(double zoom) {
  STANDIN_USABLE();
  zoom_ = zoom;
  return S_OK;
}

HRESULT View::SetBoundsAndZoomFactor(RECT bounds, double zoom) {
  if (HRESULT result = put_ZoomFactor(zoom); FAILED(result)) return result;
  return put_Bounds(bounds);
}

HRESULT View::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) {
  STANDIN_USABLE();
  window_->focus();
  send({{"op", "focus"}});
  return S_OK;
}

HRESULT View::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                        EventRegistrationToken* token) {
  STANDIN_USABLE();
  return accelerator_handlers_.add(handler, token);
}

HRESULT View::remove_AcceleratorKeyPressed(EventRegistrationToken token) {
  STANDIN_USABLE();
  return accelerator_handlers_.remove(token);
}

HRESULT View::get_ParentWindow(HWND* parent) {
  if (!parent) return E_POINTER;
  STANDIN_USABLE();
  *parent = parent_;
  return S_OK;
}

HRESULT View::put_ParentWindow(HWND parent) {
  STANDIN_USABLE();
  parent_ = parent;
  window_->reparent(parent);
  return S_OK;
}

HRESULT View::NotifyParentWindowPositionChanged() {
  STANDIN_USABLE();
  send({{"op", "parentMoved"}});
  return S_OK;
}

HRESULT View::Close() {
  STANDIN_USABLE();
  end();
  return S_OK;
}

HRESULT View::get_CoreWebView2(ICoreWebView2** webview) {
  if (!webview) return E_POINTER;
  STANDIN_USABLE();
  *webview = static_cast<ICoreWebView2*>(this);
  AddRef();
  return S_OK;
}

HRESULT View::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
  if (!color) return E_POINTER;
  STANDIN_USABLE();
  *color = background_;
  return S_OK;
}

HRESULT View::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
  STANDIN_USABLE();
  background_ = color;
  window_->paint_with(color);
  send_settings();
  return S_OK;
}

// --- ICoreWebView2

HRESULT View::get_Settings(ICoreWebView2Settings** settings) {
  if (!settings) return E_POINTER;
  STANDIN_USABLE();
  *settings = settings_.hand_out();
  return S_OK;
}

HRESULT View::get_Source(LPWSTR* uri) {
  if (!uri) return E_POINTER;
  STANDIN_USABLE();
  return hand_out(source_, uri);
}

HRESULT View::Navigate(LPCWSTR uri) {
  if (!uri) return E_POINTER;
  STANDIN_USABLE();
  source_ = uri;
  send({{"op", "navigate"}, {"uri", to_utf8(uri)}});
  return S_OK;
}

HRESULT View::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) {
  STANDIN_USABLE();
  return starting_handlers_.add(handler, token);
}

HRESULT View::remove_NavigationStarting(EventRegistrationToken token) {
  STANDIN_USABLE();
  return starting_handlers_.remove(token);
}

HRESULT View::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) {
  STANDIN_USABLE();
  return completed_handlers_.add(handler, token);
}

HRESULT View::remove_NavigationCompleted(EventRegistrationToken token) {
  STANDIN_USABLE();
  return completed_handlers_.remove(token);
}

HRESULT View::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) {
  STANDIN_USABLE();
  return failed_handlers_.add(handler, token);
}

HRESULT View::remove_ProcessFailed(EventRegistrationToken token) {
  STANDIN_USABLE();
  return failed_handlers_.remove(token);
}

HRESULT View::AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                                  ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (!script) return E_POINTER;
  STANDIN_USABLE();
  send({{"op", "script"}, {"source", to_utf8(script)}});
  if (handler) {
    // Its id, for RemoveScriptToExecuteOnDocumentCreated (which the stand-in does not offer).
    static int last_script = 0;
    const std::wstring id = std::to_wstring(++last_script);
    environment_->ui().post([done = Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler),
                             id] { done->Invoke(S_OK, id.c_str()); });
  }
  return S_OK;
}

HRESULT View::Reload() {
  STANDIN_USABLE();
  send({{"op", "reload"}});
  return S_OK;
}

HRESULT View::PostWebMessageAsJson(LPCWSTR json) {
  if (!json) return E_POINTER;
  STANDIN_USABLE();
  send({{"op", "post"}, {"json", to_utf8(json)}});
  return S_OK;
}

HRESULT View::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) {
  STANDIN_USABLE();
  return message_handlers_.add(handler, token);
}

HRESULT View::remove_WebMessageReceived(EventRegistrationToken token) {
  STANDIN_USABLE();
  return message_handlers_.remove(token);
}

HRESULT View::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) {
  STANDIN_USABLE();
  return new_window_handlers_.add(handler, token);
}

HRESULT View::remove_NewWindowRequested(EventRegistrationToken token) {
  STANDIN_USABLE();
  return new_window_handlers_.remove(token);
}

HRESULT View::OpenDevToolsWindow() {
  STANDIN_USABLE();
  // The runtime opens nothing while the developer tools are turned off.
  if (settings_->dev_tools()) send({{"op", "devtools"}});
  return S_OK;
}

HRESULT View::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                       EventRegistrationToken* token) {
  STANDIN_USABLE();
  return request_handlers_.add(handler, token);
}

HRESULT View::remove_WebResourceRequested(EventRegistrationToken token) {
  STANDIN_USABLE();
  return request_handlers_.remove(token);
}

HRESULT View::AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) {
  if (!uri) return E_POINTER;
  STANDIN_USABLE();
  // The harness does not say a request's kind, so a filter takes every kind.
  filters_.emplace_back(uri);
  return S_OK;
}

HRESULT View::RemoveWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) {
  if (!uri) return E_POINTER;
  STANDIN_USABLE();
  const auto found = std::find(filters_.begin(), filters_.end(), std::wstring(uri));
  if (found == filters_.end()) return E_INVALIDARG;
  filters_.erase(found);
  return S_OK;
}

}  // namespace skrivo::webview2_standin
