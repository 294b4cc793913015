// The arguments of the events the stand-in raises; the program reads them, and writes its
// answers (Cancel, Handled, Response) into them before the harness is answered.
#pragma once

#include <string>

#include "com_object.hpp"
#include "runtime_version.hpp"
#include "web_resource.hpp"

namespace skrivo::webview2_standin {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class WebResourceRequestedArgs final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit WebResourceRequestedArgs(Ref<WebResourceRequest> request)
      : request_(std::move(request)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override;
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  STANDIN_NOT_USED(GetDeferral(ICoreWebView2Deferral**))
  HRESULT STDMETHODCALLTYPE
  get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;
  // The response the program put, if any.
  ICoreWebView2WebResourceResponse* response() const { return response_.get(); }

 private:
  void* interface_for(REFIID id) override;
  Ref<WebResourceRequest> request_;
  Ref<ICoreWebView2WebResourceResponse> response_;
};

class NavigationStartingArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::wstring uri, bool user_initiated, bool redirected,
                         UINT64 navigation_id)
      : uri_(std::move(uri)),
        user_initiated_(user_initiated),
        redirected_(redirected),
        navigation_id_(navigation_id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) override;
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override;
  STANDIN_NOT_USED(get_RequestHeaders(ICoreWebView2HttpRequestHeaders**))
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation_id) override;
  bool cancelled() const { return cancel_; }

 private:
  void* interface_for(REFIID id) override;
  std::wstring uri_;
  bool user_initiated_;
  bool redirected_;
  UINT64 navigation_id_;
  bool cancel_ = false;
};

class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs2> {
 public:
  NavigationCompletedArgs(RuntimeVersion runtime, bool success, int status,
                          COREWEBVIEW2_WEB_ERROR_STATUS error, UINT64 navigation_id)
      : runtime_(runtime),
        success_(success),
        status_(status),
        error_(error),
        navigation_id_(navigation_id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* navigation_id) override;
  HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override;

 private:
  void* interface_for(REFIID id) override;
  RuntimeVersion runtime_;
  bool success_;
  int status_;
  COREWEBVIEW2_WEB_ERROR_STATUS error_;
  UINT64 navigation_id_;
};

class NewWindowRequestedArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowRequestedArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  STANDIN_NOT_USED(put_NewWindow(ICoreWebView2*))
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** new_window) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user_initiated) override;
  STANDIN_NOT_USED(GetDeferral(ICoreWebView2Deferral**))
  STANDIN_NOT_USED(get_WindowFeatures(ICoreWebView2WindowFeatures**))
  bool handled() const { return handled_; }

 private:
  void* interface_for(REFIID id) override;
  std::wstring uri_;
  bool handled_ = false;
};

class WebMessageReceivedArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageReceivedArgs(std::wstring source, std::string json)
      : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

 private:
  void* interface_for(REFIID id) override;
  std::wstring source_;
  std::string json_;
};

class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

 private:
  void* interface_for(REFIID id) override;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class AcceleratorKeyPressedArgs final
    : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  AcceleratorKeyPressedArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam)
      : kind_(kind), virtual_key_(virtual_key), lparam_(lparam) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) override;
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override;
  HRESULT STDMETHODCALLTYPE
  get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  bool handled() const { return handled_; }

 private:
  void* interface_for(REFIID id) override;
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT virtual_key_;
  LPARAM lparam_;
  bool handled_ = false;
};

#pragma GCC diagnostic pop

}  // namespace skrivo::webview2_standin
