#include "settings.hpp"

#include "text.hpp"

namespace skrivo::webview2_standin {

nlohmann::json Settings::to_json() const {
  return {
      {"IsScriptEnabled", script_},
      {"IsWebMessageEnabled", web_message_},
      {"AreDefaultScriptDialogsEnabled", script_dialogs_},
      {"IsStatusBarEnabled", status_bar_},
      {"AreDevToolsEnabled", dev_tools_},
      {"AreDefaultContextMenusEnabled", context_menus_},
      {"AreHostObjectsAllowed", host_objects_},
      {"IsZoomControlEnabled", zoom_control_},
      {"IsBuiltInErrorPageEnabled", error_page_},
      {"UserAgent", to_utf8(user_agent_)},
      {"AreBrowserAcceleratorKeysEnabled", accelerator_keys_},
      {"IsPasswordAutosaveEnabled", password_autosave_},
      {"IsGeneralAutofillEnabled", general_autofill_},
      {"IsPinchZoomEnabled", pinch_zoom_},
  };
}

HRESULT Settings::get(bool held, BOOL* value) const {
  STANDIN_USABLE();
  if (!value) return E_POINTER;
  *value = held ? TRUE : FALSE;
  return S_OK;
}

HRESULT Settings::put(bool& held, BOOL value) {
  STANDIN_USABLE();
  held = value != FALSE;
  if (changed_) changed_();
  return S_OK;
}

HRESULT Settings::get_UserAgent(LPWSTR* value) {
  STANDIN_USABLE();
  return hand_out(user_agent_, value);
}

HRESULT Settings::put_UserAgent(LPCWSTR value) {
  STANDIN_USABLE();
  if (!value) return E_POINTER;
  user_agent_ = value;
  if (changed_) changed_();
  return S_OK;
}

void* Settings::interface_for(REFIID id) {
  const bool in_chain =
      IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2Settings) ||
      IsEqualIID(id, IID_ICoreWebView2Settings2) || IsEqualIID(id, IID_ICoreWebView2Settings3) ||
      IsEqualIID(id, IID_ICoreWebView2Settings4) || IsEqualIID(id, IID_ICoreWebView2Settings5);
  if (!in_chain || !runtime_offers(runtime_, id)) return nullptr;
  return static_cast<ICoreWebView2Settings5*>(this);
}

}  // namespace skrivo::webview2_standin
