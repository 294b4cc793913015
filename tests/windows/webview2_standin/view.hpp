// One web view: the controller (its window, bounds, focus and keys) and the web view proper (its
// page, events and settings) in one object, as the program reaches both through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "com_object.hpp"
#include "event_args.hpp"
#include "settings.hpp"
#include "view_window.hpp"
#include "web_resource.hpp"

namespace skrivo::webview2_standin {

class Environment;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class View final : public ComObject<ICoreWebView2Controller2, ICoreWebView2> {
 public:
  // Holds one reference of its own until the harness answers `create`.
  View(Environment* environment, int id, HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done);

  // What the harness says about this view, on the UI thread.
  void created();
  void creation_failed(HRESULT result);
  void navigation_starting(std::int64_t id, const std::wstring& uri, bool user_initiated, UINT64 navigation_id);
  void request(std::int64_t id, const std::wstring& uri, const std::wstring& method, HeaderList headers);
  void navigation_completed(bool success, int status, UINT64 navigation_id);
  void message(const std::wstring& source, const std::string& json);
  void new_window(std::int64_t id, const std::wstring& uri);
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // The connection ended before the view was made.
  void abandoned();

  // ICoreWebView2Controller
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
  STANDIN_NOT_USED(add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_ZoomFactorChanged(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  STANDIN_NOT_USED(add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_MoveFocusRequested(EventRegistrationToken))
  STANDIN_NOT_USED(add_GotFocus(ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_GotFocus(EventRegistrationToken))
  STANDIN_NOT_USED(add_LostFocus(ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_LostFocus(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override;
  // ICoreWebView2Controller2
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;

  // ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  STANDIN_NOT_USED(NavigateToString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
  STANDIN_NOT_USED(add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_ContentLoading(EventRegistrationToken))
  STANDIN_NOT_USED(add_SourceChanged(ICoreWebView2SourceChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_SourceChanged(EventRegistrationToken))
  STANDIN_NOT_USED(add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_HistoryChanged(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  STANDIN_NOT_USED(add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_FrameNavigationStarting(EventRegistrationToken))
  STANDIN_NOT_USED(add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_FrameNavigationCompleted(EventRegistrationToken))
  STANDIN_NOT_USED(add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_ScriptDialogOpening(EventRegistrationToken))
  STANDIN_NOT_USED(add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_PermissionRequested(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  STANDIN_NOT_USED(RemoveScriptToExecuteOnDocumentCreated(LPCWSTR))
  STANDIN_NOT_USED(ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*))
  STANDIN_NOT_USED(CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*, ICoreWebView2CapturePreviewCompletedHandler*))
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
  STANDIN_NOT_USED(PostWebMessageAsString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  STANDIN_NOT_USED(CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*))
  STANDIN_NOT_USED(get_BrowserProcessId(UINT32*))
  STANDIN_NOT_USED(get_CanGoBack(BOOL*))
  STANDIN_NOT_USED(get_CanGoForward(BOOL*))
  STANDIN_NOT_USED(GoBack())
  STANDIN_NOT_USED(GoForward())
  STANDIN_NOT_USED(GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**))
  STANDIN_NOT_USED(Stop())
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
  STANDIN_NOT_USED(add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_DocumentTitleChanged(EventRegistrationToken))
  STANDIN_NOT_USED(get_DocumentTitle(LPWSTR*))
  STANDIN_NOT_USED(AddHostObjectToScript(LPCWSTR, VARIANT*))
  STANDIN_NOT_USED(RemoveHostObjectFromScript(LPCWSTR))
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
  STANDIN_NOT_USED(add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_ContainsFullScreenElementChanged(EventRegistrationToken))
  STANDIN_NOT_USED(get_ContainsFullScreenElement(BOOL*))
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                          const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR uri,
                                                             const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  STANDIN_NOT_USED(add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_WindowCloseRequested(EventRegistrationToken))

 private:
  ~View() override;
  void* interface_for(REFIID id) override;

  // Closed, or its environment is dead: every call fails as the runtime's would.
  bool gone() const;
  void send(nlohmann::json message);
  void send_settings();
  // Ends the view: the harness is told (while it can be and when it made the page) and the
  // window goes.
  void end(bool tell_harness = true);
  bool accelerator(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam);

  Ref<Environment> environment_;
  int id_;
  HWND parent_;
  Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> creating_;
  std::unique_ptr<ViewWindow> window_;
  Ref<Settings> settings_;
  RECT bounds_{};
  bool visible_ = true;
  double zoom_ = 1.0;
  COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
  std::wstring source_;
  bool closed_ = false;
  std::vector<std::wstring> filters_;

  Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_handlers_;
  Handlers<ICoreWebView2NavigationStartingEventHandler> starting_handlers_;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> completed_handlers_;
  Handlers<ICoreWebView2ProcessFailedEventHandler> failed_handlers_;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_handlers_;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_handlers_;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> request_handlers_;
};

#pragma GCC diagnostic pop

}  // namespace skrivo::webview2_standin
