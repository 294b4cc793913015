#include "view.hpp"

#include "environment.hpp"
#include "text.hpp"

namespace skrivo::webview2_standin {
namespace {

RECT client_area(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  return area;
}

}  // namespace

View::View(Environment* environment, int id, HWND parent,
           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done)
    : environment_(Ref<Environment>::share(environment)),
      id_(id),
      parent_(parent),
      runtime_(acted_runtime_version()),
      creating_(Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(done)),
      bounds_(client_area(parent)) {
  web_view_ = Ref<WebView>::adopt(new WebView(environment, id, runtime_, this));
  ViewWindow::Hooks hooks;
  hooks.accelerator = [this](COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam) {
    return accelerator(kind, virtual_key, lparam);
  };
  hooks.key = [this](const std::string& key) { send({{"op", "key"}, {"key", key}}); };
  hooks.text = [this](const std::wstring& text) { send({{"op", "key"}, {"text", to_utf8(text)}}); };
  hooks.dev_tools_key = [this] {
    if (web_view_->settings().accelerator_keys()) web_view_->OpenDevToolsWindow();
  };
  hooks.clicked = [this] { send({{"op", "focus"}}); };
  hooks.tick = [this] { watch_top_level(); };
  window_ = std::make_unique<ViewWindow>(parent, bounds_, visible_, std::move(hooks));
  // Bounds in physical pixels, as put_Bounds gives them; the page's CSS pixels are these over the
  // scale.
  send({{"op", "create"},
        {"width", bounds_.right - bounds_.left},
        {"height", bounds_.bottom - bounds_.top},
        {"visible", visible_},
        {"scale", ViewWindow::top_level_state(parent_).scale}});
  watch_top_level();
}

View::~View() {
  end();
}

void* View::interface_for(REFIID id) {
  const bool in_chain = IsEqualIID(id, IID_IUnknown) ||
                        IsEqualIID(id, IID_ICoreWebView2Controller) ||
                        IsEqualIID(id, IID_ICoreWebView2Controller2);
  if (!in_chain || !runtime_offers(runtime_, id)) return nullptr;
  return static_cast<ICoreWebView2Controller2*>(this);
}

bool View::gone() const {
  return closed_ || environment_->dead();
}

void View::send(nlohmann::json message) {
  if (gone()) return;
  message["view"] = id_;
  environment_->send(message);
}

void View::end(bool tell_harness) {
  if (closed_) return;
  if (tell_harness) send({{"op", "close"}});
  closed_ = true;
  web_view_->close();
  // The window may be in the middle of its own message (a key whose handler closed the view):
  // it goes once that is over, and hears nothing of the view meanwhile.
  window_->detach();
  window_->show(false);
  environment_->ui().post([window = std::shared_ptr<ViewWindow>(std::move(window_))] {});
  accelerator_handlers_.clear();
  environment_->forget(id_);
}

void View::watch_top_level() {
  if (gone()) return;
  const TopLevelState now = ViewWindow::top_level_state(parent_);
  for (nlohmann::json& report : window_reports(top_level_, now)) send(std::move(report));
  top_level_ = now;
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

void View::abandoned() {
  creation_failed(kInvalidState);
}

bool View::accelerator(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam) {
  if (gone()) return true;
  const auto args = Ref<AcceleratorKeyPressedArgs>::adopt(
      new AcceleratorKeyPressedArgs(kind, virtual_key, lparam));
  accelerator_handlers_.raise(static_cast<ICoreWebView2Controller*>(this), args.get());
  return args->handled();
}

// --- ICoreWebView2Controller

HRESULT View::get_IsVisible(BOOL* visible) {
  STANDIN_USABLE();
  if (!visible) return E_POINTER;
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
  STANDIN_USABLE();
  if (!bounds) return E_POINTER;
  *bounds = bounds_;
  return S_OK;
}

HRESULT View::put_Bounds(RECT bounds) {
  STANDIN_USABLE();
  bounds_ = bounds;
  window_->move(bounds_);
  send({{"op", "bounds"},
        {"width", bounds_.right - bounds_.left},
        {"height", bounds_.bottom - bounds_.top}});
  return S_OK;
}

HRESULT View::get_ZoomFactor(double* zoom) {
  STANDIN_USABLE();
  if (!zoom) return E_POINTER;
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
  // An invisible view takes no focus: the program's window keeps it.
  if (!visible_) return S_OK;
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
  STANDIN_USABLE();
  if (!parent) return E_POINTER;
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
  STANDIN_USABLE();
  if (!webview) return E_POINTER;
  *webview = web_view_.hand_out();
  return S_OK;
}

HRESULT View::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
  STANDIN_USABLE();
  if (!color) return E_POINTER;
  *color = background_;
  return S_OK;
}

HRESULT View::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
  STANDIN_USABLE();
  background_ = color;
  window_->paint_with(color);
  web_view_->send_settings();
  return S_OK;
}

}  // namespace skrivo::webview2_standin
