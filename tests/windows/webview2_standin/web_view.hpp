// One view's web view: its page (navigations, injected scripts, messages, requests), the events
// about it and its settings. Its controller makes it and ends it; from then on every call fails.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "com_object.hpp"
#include "event_args.hpp"
#include "navigation_book.hpp"
#include "owner_thread.hpp"
#include "runtime_version.hpp"
#include "settings.hpp"
#include "web_resource.hpp"

namespace skrivo::webview2_standin {

class Environment;
class View;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class WebView final : public ComObject<ICoreWebView2> {
 public:
  WebView(Environment* environment, int id, RuntimeVersion runtime, View* controller);
  // The controller ended: nothing more goes to the harness or to the program's handlers.
  void close();
  const Settings& settings() const { return *settings_.get(); }
  // The `settings` message: every setting, and the controller's background colour.
  void send_settings();

  // What the harness says about the page, on the UI thread.
  void navigation_starting(std::int64_t id, const std::wstring& uri, bool user_initiated,
                           UINT64 navigation_id);
  void request(std::int64_t id, const std::wstring& uri, const std::wstring& method,
               HeaderList headers);
  void navigation_completed(bool success, int status, UINT64 navigation_id);
  void message(const std::wstring& source, const std::string& json);
  void new_window(std::int64_t id, const std::wstring& uri);
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  STANDIN_NOT_USED(NavigateToString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
  STANDIN_NOT_USED(add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                      EventRegistrationToken*))
  STANDIN_NOT_USED(remove_ContentLoading(EventRegistrationToken))
  STANDIN_NOT_USED(add_SourceChanged(ICoreWebView2SourceChangedEventHandler*,
                                     EventRegistrationToken*))
  STANDIN_NOT_USED(remove_SourceChanged(EventRegistrationToken))
  STANDIN_NOT_USED(add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
                                      EventRegistrationToken*))
  STANDIN_NOT_USED(remove_HistoryChanged(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  STANDIN_NOT_USED(add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler*,
                                               EventRegistrationToken*))
  STANDIN_NOT_USED(remove_FrameNavigationStarting(EventRegistrationToken))
  STANDIN_NOT_USED(add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                EventRegistrationToken*))
  STANDIN_NOT_USED(remove_FrameNavigationCompleted(EventRegistrationToken))
  STANDIN_NOT_USED(add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*,
                                           EventRegistrationToken*))
  STANDIN_NOT_USED(remove_ScriptDialogOpening(EventRegistrationToken))
  STANDIN_NOT_USED(add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*,
                                           EventRegistrationToken*))
  STANDIN_NOT_USED(remove_PermissionRequested(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  STANDIN_NOT_USED(RemoveScriptToExecuteOnDocumentCreated(LPCWSTR))
  STANDIN_NOT_USED(ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*))
  STANDIN_NOT_USED(CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                  ICoreWebView2CapturePreviewCompletedHandler*))
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  STANDIN_NOT_USED(PostWebMessageAsString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  STANDIN_NOT_USED(CallDevToolsProtocolMethod(
      LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*))
  STANDIN_NOT_USED(get_BrowserProcessId(UINT32*))
  STANDIN_NOT_USED(get_CanGoBack(BOOL*))
  STANDIN_NOT_USED(get_CanGoForward(BOOL*))
  STANDIN_NOT_USED(GoBack())
  STANDIN_NOT_USED(GoForward())
  STANDIN_NOT_USED(GetDevToolsProtocolEventReceiver(LPCWSTR,
                                                    ICoreWebView2DevToolsProtocolEventReceiver**))
  STANDIN_NOT_USED(Stop())
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
      ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
  STANDIN_NOT_USED(add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*,
                                            EventRegistrationToken*))
  STANDIN_NOT_USED(remove_DocumentTitleChanged(EventRegistrationToken))
  STANDIN_NOT_USED(get_DocumentTitle(LPWSTR*))
  STANDIN_NOT_USED(AddHostObjectToScript(LPCWSTR, VARIANT*))
  STANDIN_NOT_USED(RemoveHostObjectFromScript(LPCWSTR))
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
  STANDIN_NOT_USED(add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_ContainsFullScreenElementChanged(EventRegistrationToken))
  STANDIN_NOT_USED(get_ContainsFullScreenElement(BOOL*))
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  STANDIN_NOT_USED(add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
                                            EventRegistrationToken*))
  STANDIN_NOT_USED(remove_WindowCloseRequested(EventRegistrationToken))

 private:
  // An AddScriptToExecuteOnDocumentCreated not completed yet.
  struct PendingScript {
    std::string source;
    Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done;
    ULONGLONG added_at = 0;
    bool due = false;
  };

  ~WebView() override;
  void* interface_for(REFIID id) override;

  // Its controller ended, or its environment is dead: every call fails as the runtime's would.
  bool gone() const;
  void send(nlohmann::json message);
  // A Navigate or Reload of the program: its navigation is awaited by the scripts added meanwhile.
  void host_navigates();
  // One more pending script has had its delay.
  void script_due();
  // Completes the pending scripts that are due, in the order added, unless the program's own
  // navigation is still running: each goes to the harness now, for the documents made from now on.
  void complete_scripts();

  OwnerThread owner_;
  Ref<Environment> environment_;
  int id_;
  RuntimeVersion runtime_;
  View* controller_;  // null once closed
  Ref<Settings> settings_;
  std::wstring source_;
  std::vector<std::wstring> filters_;
  NavigationBook navigations_;
  std::deque<PendingScript> scripts_;
  // Set by Navigate and Reload until that navigation completes (0: its id not known yet).
  bool host_navigating_ = false;
  UINT64 host_navigation_ = 0;
  bool recheck_scheduled_ = false;

  Handlers<ICoreWebView2NavigationStartingEventHandler> starting_handlers_;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> completed_handlers_;
  Handlers<ICoreWebView2ProcessFailedEventHandler> failed_handlers_;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_handlers_;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_handlers_;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> request_handlers_;
};

#pragma GCC diagnostic pop

}  // namespace skrivo::webview2_standin
