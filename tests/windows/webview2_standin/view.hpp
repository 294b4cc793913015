// One view's controller: its window in the program's, bounds, visibility, focus and keys. It makes
// the web view (web_view.hpp), a COM object of its own that it hands out through
// get_CoreWebView2, and passes it what the harness says about the page.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "com_object.hpp"
#include "default_background.hpp"
#include "owner_thread.hpp"
#include "runtime_version.hpp"
#include "view_window.hpp"
#include "web_resource.hpp"
#include "web_view.hpp"
#include "window_report.hpp"

namespace skrivo::webview2_standin {

class Environment;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class View final : public ComObject<ICoreWebView2Controller2> {
 public:
  // Holds one reference of its own until the harness answers `create`.
  View(Environment* environment, int id, HWND parent,
       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done);

  // What the harness says about this view, on the UI thread; the page's part goes to the web view.
  void created();
  void creation_failed(HRESULT result);
  void navigation_starting(std::int64_t id, const std::wstring& uri, bool user_initiated,
                           UINT64 navigation_id) {
    web_view_->navigation_starting(id, uri, user_initiated, navigation_id);
  }
  void request(std::int64_t id, const std::wstring& uri, const std::wstring& method,
               HeaderList headers) {
    web_view_->request(id, uri, method, std::move(headers));
  }
  void navigation_completed(bool success, int status, UINT64 navigation_id) {
    web_view_->navigation_completed(success, status, navigation_id);
  }
  void message(const std::wstring& source, const std::string& json) {
    web_view_->message(source, json);
  }
  void new_window(std::int64_t id, const std::wstring& uri) { web_view_->new_window(id, uri); }
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) { web_view_->process_failed(kind); }
  // The connection ended before the view was made.
  void abandoned();

  // For the web view's `settings` message.
  COREWEBVIEW2_COLOR background() const { return background_; }

  // ICoreWebView2Controller
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoom) override;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override;
  STANDIN_NOT_USED(add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*,
                                         EventRegistrationToken*))
  STANDIN_NOT_USED(remove_ZoomFactorChanged(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoom) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  STANDIN_NOT_USED(add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*,
                                          EventRegistrationToken*))
  STANDIN_NOT_USED(remove_MoveFocusRequested(EventRegistrationToken))
  STANDIN_NOT_USED(add_GotFocus(ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_GotFocus(EventRegistrationToken))
  STANDIN_NOT_USED(add_LostFocus(ICoreWebView2FocusChangedEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_LostFocus(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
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

 private:
  ~View() override;
  void* interface_for(REFIID id) override;

  // Closed, or its environment is dead: every call fails as the runtime's would.
  bool gone() const;
  void send(nlohmann::json message);
  // Ends the view: the harness is told (while it can be and when it made the page), the web view
  // closes and the window goes.
  void end(bool tell_harness = true);
  bool accelerator(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam);
  // Tells the harness what changed about the program's top-level window since the last look.
  void watch_top_level();

  OwnerThread owner_;
  Ref<Environment> environment_;
  int id_;
  HWND parent_;
  RuntimeVersion runtime_;
  Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> creating_;
  std::unique_ptr<ViewWindow> window_;
  Ref<WebView> web_view_;
  RECT bounds_{};
  bool visible_ = true;
  double zoom_ = 1.0;
  COREWEBVIEW2_COLOR background_ = initial_background();
  bool closed_ = false;
  std::optional<TopLevelState> top_level_;

  Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_handlers_;
};

#pragma GCC diagnostic pop

}  // namespace skrivo::webview2_standin
