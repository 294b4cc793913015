// The web view's settings: held as set, and reported to the harness after every change. A runtime
// older than an interface of the chain refuses it.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "com_object.hpp"
#include "owner_thread.hpp"
#include "runtime_version.hpp"

namespace skrivo::webview2_standin {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class Settings final : public ComObject<ICoreWebView2Settings5> {
 public:
  // changed runs after each put; usable answers whether the view and its environment still live.
  Settings(RuntimeVersion runtime, std::function<void()> changed, std::function<bool()> usable)
      : runtime_(runtime), changed_(std::move(changed)), usable_(std::move(usable)) {}
  // The view is gone: puts are no longer reported.
  void detach() {
    changed_ = nullptr;
    usable_ = [] { return false; };
  }
  // Every setting by its WebView2 name.
  nlohmann::json to_json() const;

  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) override {
    return get(script_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override { return put(script_, value); }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) override {
    return get(web_message_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override {
    return put(web_message_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* value) override {
    return get(script_dialogs_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL value) override {
    return put(script_dialogs_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) override {
    return get(status_bar_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override {
    return put(status_bar_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) override {
    return get(dev_tools_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
    return put(dev_tools_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL* value) override {
    return get(context_menus_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return put(context_menus_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL* value) override {
    return get(host_objects_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL value) override {
    return put(host_objects_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) override {
    return get(zoom_control_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override {
    return put(zoom_control_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL* value) override {
    return get(error_page_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL value) override {
    return put(error_page_, value);
  }
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AreBrowserAcceleratorKeysEnabled(BOOL* value) override {
    return get(accelerator_keys_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    return put(accelerator_keys_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsPasswordAutosaveEnabled(BOOL* value) override {
    return get(password_autosave_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL value) override {
    return put(password_autosave_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsGeneralAutofillEnabled(BOOL* value) override {
    return get(general_autofill_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) override {
    return put(general_autofill_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsPinchZoomEnabled(BOOL* value) override {
    return get(pinch_zoom_, value);
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override {
    return put(pinch_zoom_, value);
  }

  bool dev_tools() const { return dev_tools_; }
  bool accelerator_keys() const { return accelerator_keys_; }

 private:
  void* interface_for(REFIID id) override;
  bool gone() const { return !usable_(); }
  HRESULT get(bool held, BOOL* value) const;
  HRESULT put(bool& held, BOOL value);

  OwnerThread owner_;
  RuntimeVersion runtime_;
  std::function<void()> changed_;
  std::function<bool()> usable_;
  // The runtime's defaults.
  bool script_ = true;
  bool web_message_ = true;
  bool script_dialogs_ = true;
  bool status_bar_ = true;
  bool dev_tools_ = true;
  bool context_menus_ = true;
  bool host_objects_ = true;
  bool zoom_control_ = true;
  bool error_page_ = true;
  std::wstring user_agent_;
  bool accelerator_keys_ = true;
  bool password_autosave_ = false;
  bool general_autofill_ = true;
  bool pinch_zoom_ = true;
};

#pragma GCC diagnostic pop

}  // namespace skrivo::webview2_standin
