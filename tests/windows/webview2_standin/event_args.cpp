#include "event_args.hpp"

#include <nlohmann/json.hpp>

#include "text.hpp"

namespace skrivo::webview2_standin {
namespace {

HRESULT give(bool held, BOOL* out) {
  if (!out) return E_POINTER;
  *out = held ? TRUE : FALSE;
  return S_OK;
}

template <class T>
HRESULT give(T held, T* out) {
  if (!out) return E_POINTER;
  *out = held;
  return S_OK;
}

}  // namespace

// --- WebResourceRequested

HRESULT WebResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** request) {
  return give<ICoreWebView2WebResourceRequest*>(request_.hand_out(), request);
}

HRESULT WebResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** response) {
  return give(response_.hand_out(), response);
}

HRESULT WebResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  response_ = Ref<ICoreWebView2WebResourceResponse>::share(response);
  return S_OK;
}

HRESULT WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  // The harness does not say what kind of resource it is.
  return give(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, context);
}

void* WebResourceRequestedArgs::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) ||
      IsEqualIID(id, IID_ICoreWebView2WebResourceRequestedEventArgs)) {
    return static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(this);
  }
  return nullptr;
}

// --- NavigationStarting

HRESULT NavigationStartingArgs::get_Uri(LPWSTR* uri) {
  return hand_out(uri_, uri);
}
HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* user_initiated) {
  return give(user_initiated_, user_initiated);
}
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* redirected) {
  return give(redirected_, redirected);
}
HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) {
  return give(cancel_, cancel);
}

HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
  cancel_ = cancel != FALSE;
  return S_OK;
}

HRESULT NavigationStartingArgs::get_NavigationId(UINT64* navigation_id) {
  return give(navigation_id_, navigation_id);
}

void* NavigationStartingArgs::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) ||
      IsEqualIID(id, IID_ICoreWebView2NavigationStartingEventArgs)) {
    return static_cast<ICoreWebView2NavigationStartingEventArgs*>(this);
  }
  return nullptr;
}

// --- NavigationCompleted

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* success) {
  return give(success_, success);
}

HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
  return give(error_, status);
}

HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* navigation_id) {
  return give(navigation_id_, navigation_id);
}
HRESULT NavigationCompletedArgs::get_HttpStatusCode(int* status) {
  return give(status_, status);
}

void* NavigationCompletedArgs::interface_for(REFIID id) {
  const bool in_chain = IsEqualIID(id, IID_IUnknown) ||
                        IsEqualIID(id, IID_ICoreWebView2NavigationCompletedEventArgs) ||
                        IsEqualIID(id, IID_ICoreWebView2NavigationCompletedEventArgs2);
  if (!in_chain || !runtime_offers(runtime_, id)) return nullptr;
  return static_cast<ICoreWebView2NavigationCompletedEventArgs2*>(this);
}

// --- NewWindowRequested

HRESULT NewWindowRequestedArgs::get_Uri(LPWSTR* uri) {
  return hand_out(uri_, uri);
}
HRESULT NewWindowRequestedArgs::get_NewWindow(ICoreWebView2** new_window) {
  return give<ICoreWebView2*>(nullptr, new_window);
}

HRESULT NewWindowRequestedArgs::put_Handled(BOOL handled) {
  handled_ = handled != FALSE;
  return S_OK;
}

HRESULT NewWindowRequestedArgs::get_Handled(BOOL* handled) {
  return give(handled_, handled);
}
HRESULT NewWindowRequestedArgs::get_IsUserInitiated(BOOL* user_initiated) {
  return give(true, user_initiated);
}

void* NewWindowRequestedArgs::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) ||
      IsEqualIID(id, IID_ICoreWebView2NewWindowRequestedEventArgs)) {
    return static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(this);
  }
  return nullptr;
}

// --- WebMessageReceived

HRESULT WebMessageReceivedArgs::get_Source(LPWSTR* source) {
  return hand_out(source_, source);
}
HRESULT WebMessageReceivedArgs::get_WebMessageAsJson(LPWSTR* json) {
  return hand_out(to_wide(json_), json);
}

HRESULT WebMessageReceivedArgs::TryGetWebMessageAsString(LPWSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  // Only a message that is a JSON string has a string form.
  const nlohmann::json message = nlohmann::json::parse(json_, nullptr, false);
  if (!message.is_string()) return E_INVALIDARG;
  return hand_out(to_wide(message.get<std::string>()), text);
}

void* WebMessageReceivedArgs::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) ||
      IsEqualIID(id, IID_ICoreWebView2WebMessageReceivedEventArgs)) {
    return static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(this);
  }
  return nullptr;
}

// --- ProcessFailed

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
  return give(kind_, kind);
}

void* ProcessFailedArgs::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2ProcessFailedEventArgs)) {
    return static_cast<ICoreWebView2ProcessFailedEventArgs*>(this);
  }
  return nullptr;
}

// --- AcceleratorKeyPressed

HRESULT AcceleratorKeyPressedArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) {
  return give(kind_, kind);
}
HRESULT AcceleratorKeyPressedArgs::get_VirtualKey(UINT* virtual_key) {
  return give(virtual_key_, virtual_key);
}

HRESULT AcceleratorKeyPressedArgs::get_KeyEventLParam(INT* lparam) {
  return give(static_cast<INT>(lparam_), lparam);
}

HRESULT AcceleratorKeyPressedArgs::get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) {
  if (!status) return E_POINTER;
  // The fields of a key message's lParam.
  const auto bits = static_cast<UINT32>(lparam_);
  status->RepeatCount = bits & 0xFFFFu;
  status->ScanCode = (bits >> 16) & 0xFFu;
  status->IsExtendedKey = (bits >> 24) & 1u;
  status->IsMenuKeyDown = (bits >> 29) & 1u;
  status->WasKeyDown = (bits >> 30) & 1u;
  status->IsKeyReleased = (bits >> 31) & 1u;
  return S_OK;
}

HRESULT AcceleratorKeyPressedArgs::get_Handled(BOOL* handled) {
  return give(handled_, handled);
}

HRESULT AcceleratorKeyPressedArgs::put_Handled(BOOL handled) {
  handled_ = handled != FALSE;
  return S_OK;
}

void* AcceleratorKeyPressedArgs::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) ||
      IsEqualIID(id, IID_ICoreWebView2AcceleratorKeyPressedEventArgs)) {
    return static_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(this);
  }
  return nullptr;
}

}  // namespace skrivo::webview2_standin
