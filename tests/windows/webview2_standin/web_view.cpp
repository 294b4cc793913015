#include "web_view.hpp"

#include <algorithm>
#include <cstdio>

#include "environment.hpp"
#include "text.hpp"
#include "view.hpp"

namespace skrivo::webview2_standin {
namespace {

// The runtime completes AddScriptToExecuteOnDocumentCreated through its browser process, never
// inside the call; the stand-in takes this long at least.
constexpr UINT kScriptDelayMilliseconds = 40;
// A script waits this long at most for the program's navigation, should it never complete.
constexpr ULONGLONG kScriptWaitLimitMilliseconds = 5000;

std::string color_text(COREWEBVIEW2_COLOR color) {
  char text[10];
  std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", color.A, color.R, color.G, color.B);
  return text;
}

}  // namespace

WebView::WebView(Environment* environment, int id, RuntimeVersion runtime, View* controller)
    : environment_(Ref<Environment>::share(environment)),
      id_(id),
      runtime_(runtime),
      controller_(controller) {
  // The settings report through the web view only while it is open (detached when it closes).
  settings_ = Ref<Settings>::adopt(new Settings(
      runtime_, [this] { send_settings(); }, [this] { return !gone(); }));
}

WebView::~WebView() {
  close();
}

void* WebView::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2))
    return static_cast<ICoreWebView2*>(this);
  return nullptr;
}

bool WebView::gone() const {
  return !controller_ || environment_->dead();
}

void WebView::send(nlohmann::json message) {
  if (gone()) return;
  message["view"] = id_;
  environment_->send(message);
}

void WebView::send_settings() {
  if (gone()) return;
  nlohmann::json settings = settings_->to_json();
  settings["DefaultBackgroundColor"] = color_text(controller_->background());
  send({{"op", "settings"}, {"settings", std::move(settings)}});
}

void WebView::close() {
  if (!controller_) return;
  controller_ = nullptr;
  settings_->detach();
  scripts_.clear();
  starting_handlers_.clear();
  completed_handlers_.clear();
  failed_handlers_.clear();
  message_handlers_.clear();
  new_window_handlers_.clear();
  request_handlers_.clear();
}

// --- what the harness says

void WebView::navigation_starting(std::int64_t id, const std::wstring& uri, bool user_initiated,
                                  UINT64 navigation_id) {
  const NavigationStart start = navigations_.starting(navigation_id);
  if (start == NavigationStart::not_a_navigation_id) {
    std::fprintf(
        stderr,
        "webview2 stand-in: view %d: %llu is no new navigation's id; the navigation is cancelled\n",
        id_, static_cast<unsigned long long>(navigation_id));
    environment_->send({{"op", "decision"}, {"id", id}, {"cancel", true}});
    return;
  }
  // The harness marks the navigations Navigate and Reload start as user initiated.
  if (start == NavigationStart::fresh && user_initiated && host_navigating_ &&
      host_navigation_ == 0) {
    host_navigation_ = navigation_id;
  }
  const auto args = Ref<NavigationStartingArgs>::adopt(new NavigationStartingArgs(
      uri, user_initiated, start == NavigationStart::redirect, navigation_id));
  starting_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
  if (args->cancelled()) {
    navigations_.cancelled(navigation_id);
  } else {
    source_ = uri;
  }
  environment_->send({{"op", "decision"}, {"id", id}, {"cancel", args->cancelled()}});
}

void WebView::request(std::int64_t id, const std::wstring& uri, const std::wstring& method,
                      HeaderList headers) {
  bool taken = false;
  for (const std::wstring& filter : filters_) taken = taken || filter_matches(filter, uri);
  Ref<ICoreWebView2WebResourceResponse> response;
  if (taken) {
    const auto request =
        Ref<WebResourceRequest>::adopt(new WebResourceRequest(uri, method, std::move(headers)));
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
    if (SUCCEEDED(response->get_Headers(&held)))
      response_headers = Ref<ICoreWebView2HttpResponseHeaders>::adopt(held);
  }
  if (response_headers) {
    ICoreWebView2HttpHeadersCollectionIterator* held = nullptr;
    if (SUCCEEDED(response_headers->GetIterator(&held)))
      iterator = Ref<ICoreWebView2HttpHeadersCollectionIterator>::adopt(held);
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
  environment_->send({{"op", "response"},
                      {"id", id},
                      {"status", status},
                      {"reason", reason_text},
                      {"headers", header_array}},
                     body);
}

void WebView::navigation_completed(bool success, int status, UINT64 navigation_id) {
  const std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> error =
      navigations_.completed(navigation_id, success);
  if (!error) {
    std::fprintf(stderr,
                 "webview2 stand-in: view %d: navigation %llu completed without running; dropped\n",
                 id_, static_cast<unsigned long long>(navigation_id));
    return;
  }
  const auto args = Ref<NavigationCompletedArgs>::adopt(
      new NavigationCompletedArgs(runtime_, success, status, *error, navigation_id));
  completed_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
  if (host_navigating_ && navigation_id == host_navigation_) {
    host_navigating_ = false;
    host_navigation_ = 0;
    complete_scripts();
  }
}

void WebView::message(const std::wstring& source, const std::string& json) {
  const auto args = Ref<WebMessageReceivedArgs>::adopt(new WebMessageReceivedArgs(source, json));
  message_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
}

void WebView::new_window(std::int64_t id, const std::wstring& uri) {
  const auto args = Ref<NewWindowRequestedArgs>::adopt(new NewWindowRequestedArgs(uri));
  new_window_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
  environment_->send({{"op", "newWindowDecision"}, {"id", id}, {"handled", args->handled()}});
}

void WebView::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  // The browser is gone first, so that the program's handler already finds every call failing.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
    environment_->browser_exited(id_);
  // A document that went with its renderer completes no navigation: nothing waits for it.
  host_navigating_ = false;
  host_navigation_ = 0;
  const auto args = Ref<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
  failed_handlers_.raise(static_cast<ICoreWebView2*>(this), args.get());
  complete_scripts();
}

// --- injected scripts

void WebView::host_navigates() {
  host_navigating_ = true;
  host_navigation_ = 0;
}

void WebView::script_due() {
  const auto next = std::find_if(scripts_.begin(), scripts_.end(),
                                 [](const PendingScript& script) { return !script.due; });
  if (next != scripts_.end()) next->due = true;
  complete_scripts();
}

void WebView::complete_scripts() {
  while (!scripts_.empty() && scripts_.front().due && !gone()) {
    if (host_navigating_ &&
        GetTickCount64() - scripts_.front().added_at < kScriptWaitLimitMilliseconds) {
      // Looked at again when the navigation completes, and now and then should it never.
      if (!recheck_scheduled_) {
        recheck_scheduled_ = true;
        environment_->ui().post_later(100, [self = Ref<WebView>::share(this)] {
          self->recheck_scheduled_ = false;
          self->complete_scripts();
        });
      }
      return;
    }
    if (host_navigating_) {
      std::fprintf(stderr,
                   "webview2 stand-in: view %d: the program's navigation never completed; a script "
                   "completes\n",
                   id_);
    }
    PendingScript script = std::move(scripts_.front());
    scripts_.pop_front();
    send({{"op", "script"}, {"source", script.source}});
    if (script.done) {
      // Its id, for RemoveScriptToExecuteOnDocumentCreated (which the stand-in does not offer).
      static int last_script = 0;
      script.done->Invoke(S_OK, std::to_wstring(++last_script).c_str());
    }
  }
}

// --- ICoreWebView2

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
  STANDIN_USABLE();
  if (!settings) return E_POINTER;
  *settings = settings_.hand_out();
  return S_OK;
}

HRESULT WebView::get_Source(LPWSTR* uri) {
  STANDIN_USABLE();
  if (!uri) return E_POINTER;
  return hand_out(source_, uri);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
  STANDIN_USABLE();
  if (!uri) return E_POINTER;
  source_ = uri;
  host_navigates();
  send({{"op", "navigate"}, {"uri", to_utf8(uri)}});
  return S_OK;
}

HRESULT WebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                        EventRegistrationToken* token) {
  STANDIN_USABLE();
  return starting_handlers_.add(handler, token);
}

HRESULT WebView::remove_NavigationStarting(EventRegistrationToken token) {
  STANDIN_USABLE();
  return starting_handlers_.remove(token);
}

HRESULT WebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                         EventRegistrationToken* token) {
  STANDIN_USABLE();
  return completed_handlers_.add(handler, token);
}

HRESULT WebView::remove_NavigationCompleted(EventRegistrationToken token) {
  STANDIN_USABLE();
  return completed_handlers_.remove(token);
}

HRESULT WebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                   EventRegistrationToken* token) {
  STANDIN_USABLE();
  return failed_handlers_.add(handler, token);
}

HRESULT WebView::remove_ProcessFailed(EventRegistrationToken token) {
  STANDIN_USABLE();
  return failed_handlers_.remove(token);
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  STANDIN_USABLE();
  if (!script) return E_POINTER;
  // Applied asynchronously: only the documents made after the completion have it (the harness
  // hears of it then), so a program must wait for the handler before it navigates.
  scripts_.push_back(PendingScript{
      to_utf8(script),
      Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler),
      GetTickCount64(), false});
  environment_->ui().post_later(kScriptDelayMilliseconds,
                                [self = Ref<WebView>::share(this)] { self->script_due(); });
  return S_OK;
}

HRESULT WebView::Reload() {
  STANDIN_USABLE();
  host_navigates();
  send({{"op", "reload"}});
  return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
  STANDIN_USABLE();
  if (!json) return E_POINTER;
  send({{"op", "post"}, {"json", to_utf8(json)}});
  return S_OK;
}

HRESULT WebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        EventRegistrationToken* token) {
  STANDIN_USABLE();
  return message_handlers_.add(handler, token);
}

HRESULT WebView::remove_WebMessageReceived(EventRegistrationToken token) {
  STANDIN_USABLE();
  return message_handlers_.remove(token);
}

HRESULT WebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
  STANDIN_USABLE();
  return new_window_handlers_.add(handler, token);
}

HRESULT WebView::remove_NewWindowRequested(EventRegistrationToken token) {
  STANDIN_USABLE();
  return new_window_handlers_.remove(token);
}

HRESULT WebView::OpenDevToolsWindow() {
  STANDIN_USABLE();
  // The runtime opens nothing while the developer tools are turned off.
  if (settings_->dev_tools()) send({{"op", "devtools"}});
  return S_OK;
}

HRESULT WebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                          EventRegistrationToken* token) {
  STANDIN_USABLE();
  return request_handlers_.add(handler, token);
}

HRESULT WebView::remove_WebResourceRequested(EventRegistrationToken token) {
  STANDIN_USABLE();
  return request_handlers_.remove(token);
}

HRESULT WebView::AddWebResourceRequestedFilter(const LPCWSTR uri,
                                               const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) {
  STANDIN_USABLE();
  if (!uri) return E_POINTER;
  // The harness does not say a request's kind, so a filter takes every kind.
  filters_.emplace_back(uri);
  return S_OK;
}

HRESULT WebView::RemoveWebResourceRequestedFilter(const LPCWSTR uri,
                                                  const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) {
  STANDIN_USABLE();
  if (!uri) return E_POINTER;
  const auto found = std::find(filters_.begin(), filters_.end(), std::wstring(uri));
  if (found == filters_.end()) return E_INVALIDARG;
  filters_.erase(found);
  return S_OK;
}

}  // namespace skrivo::webview2_standin
