#include "win32_windows.hpp"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "message_window.hpp"
#include "paper_colour.hpp"
#include "util/trace.hpp"
#include "wide_text.hpp"
#include "window_styles.hpp"

namespace skrivo::windows_platform {
namespace {

constexpr UINT kRunPosted = WM_APP + 1;
constexpr double kBaseDpi = USER_DEFAULT_SCREEN_DPI;

std::size_t index_of(WindowLabel label) {
  return static_cast<std::size_t>(label);
}

const wchar_t* class_name(WindowLabel label) {
  switch (label) {
    case WindowLabel::popup:
      return L"Skrivo.popup";
    case WindowLabel::panel:
      return L"Skrivo.panel";
    case WindowLabel::settings:
      return L"Skrivo.settings";
  }
  return L"Skrivo.window";
}

int whole(double value) {
  return static_cast<int>(std::lround(value));
}

UINT dpi_at(POINT point) {
  HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  UINT x = 0;
  UINT y = 0;
  if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x) return x;
  return GetDpiForSystem();
}

// The outer rectangle whose client area is `content`, at `dpi`.
RECT outer_for(const RECT& content, HWND window, UINT dpi) {
  RECT outer = content;
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  AdjustWindowRectExForDpi(&outer, style, FALSE, ex_style, dpi);
  return outer;
}

// The windows of the main thread, for the foreground hook (one set per process).
Win32Windows* g_foreground_watcher = nullptr;

}  // namespace

Win32Windows::Win32Windows(PageViewsMaker make_views) : make_views_(std::move(make_views)) {
  for (WindowLabel label : kAllWindows) {
    slots_[index_of(label)].owner = this;
    slots_[index_of(label)].label = label;
  }
  hop_ = create_message_window(L"Skrivo.main-thread", &hop_procedure, L"Skrivo", this);
  // A card that was shown but never made active gets no WM_ACTIVATE when the user goes on in
  // another window; the system's foreground changes are watched so it never stays on screen.
  g_foreground_watcher = this;
  foreground_hook_ =
      SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                      &foreground_changed, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
}

void CALLBACK Win32Windows::foreground_changed(HWINEVENTHOOK, DWORD, HWND front, LONG, LONG, DWORD,
                                               DWORD) {
  Win32Windows* self = g_foreground_watcher;
  if (!self) return;
  Slot& card = self->slots_[index_of(WindowLabel::popup)];
  if (!card.window || !IsWindowVisible(card.window) || card.unseen || front == card.window) return;
  SKRIVO_TRACE("another window came to the front while the card showed");
  self->events_.focus_lost(WindowLabel::popup);
}

void Win32Windows::connect(platform::WindowEvents events, PageViewsHooks hooks) {
  events_ = std::move(events);
  hooks_ = std::move(hooks);
}

Win32Windows::~Win32Windows() {
  if (foreground_hook_) UnhookWinEvent(foreground_hook_);
  if (g_foreground_watcher == this) g_foreground_watcher = nullptr;
  views_.reset();
  for (Slot& slot : slots_) {
    if (slot.window) DestroyWindow(slot.window);
  }
  if (hop_) DestroyWindow(hop_);
}

void Win32Windows::post(std::function<void()> work) {
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(work));
  }
  // One message per item; a message lost (the queue is full) is made up by the next one.
  PostMessageW(hop_, kRunPosted, 0, 0);
}

void Win32Windows::run_posted() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) return;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    work();
  }
}

platform::TimerId Win32Windows::start_timer(std::chrono::milliseconds delay,
                                            std::function<void()> fire) {
  const platform::TimerId id = next_timer_++;
  timers_.emplace(id, std::move(fire));
  SetTimer(hop_, static_cast<UINT_PTR>(id),
           static_cast<UINT>(std::max<std::int64_t>(USER_TIMER_MINIMUM, delay.count())), nullptr);
  return id;
}

void Win32Windows::cancel_timer(platform::TimerId timer) {
  if (timers_.erase(timer)) KillTimer(hop_, static_cast<UINT_PTR>(timer));
}

LRESULT CALLBACK Win32Windows::hop_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  auto* self = message_window_owner<Win32Windows>(window, message, lparam);
  if (self && message == kRunPosted) {
    self->run_posted();
    return 0;
  }
  if (self && message == WM_TIMER) {
    KillTimer(window, wparam);
    auto node = self->timers_.extract(static_cast<platform::TimerId>(wparam));
    if (!node.empty()) node.mapped()();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

Status Win32Windows::create_window(WindowLabel label, const platform::WindowLook& look) {
  Slot& slot = slots_[index_of(label)];
  if (slot.window) return {};
  const WindowStyles styles = styles_for(look);

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = styles.drop_shadow ? CS_DROPSHADOW : 0;
  window_class.lpfnWndProc = &window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The pages' own paper until the engine draws: no white flash in the dark.
  const PageColour paper = paper_colour();
  window_class.hbrBackground = CreateSolidBrush(RGB(paper.red, paper.green, paper.blue));
  window_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), L"SKRIVO");
  window_class.lpszClassName = class_name(label);
  RegisterClassExW(&window_class);

  auto title = to_wide(look.title);
  if (!title) return fail(title.error());
  slot.look = look;

  // Framed: its content size at the primary monitor's scale, centred in its work area.
  // Unframed: placed by the rules before it is first shown.
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(primary, &info);
  const UINT dpi = dpi_at(POINT{info.rcWork.left, info.rcWork.top});
  const double scale = dpi / kBaseDpi;
  const Rect work{static_cast<double>(info.rcWork.left), static_cast<double>(info.rcWork.top),
                  static_cast<double>(info.rcWork.right - info.rcWork.left),
                  static_cast<double>(info.rcWork.bottom - info.rcWork.top)};
  const Rect content = centred_in(work, look.width * scale, look.height * scale);
  RECT outer{whole(content.x), whole(content.y), whole(content.x + content.width),
             whole(content.y + content.height)};
  AdjustWindowRectExForDpi(&outer, styles.style, FALSE, styles.ex_style, dpi);

  slot.window =
      CreateWindowExW(styles.ex_style, class_name(label), title->c_str(), styles.style, outer.left,
                      outer.top, outer.right - outer.left, outer.bottom - outer.top, nullptr,
                      nullptr, GetModuleHandleW(nullptr), &slot);
  if (!slot.window)
    return fail("cannot make the " + std::string(window_name(label)) +
                " window: " + last_error_text());
  if (views_) return views_->attach(label, slot.window);
  return {};
}

Status Win32Windows::start_pages() {
  if (started_) return *started_;
  auto made = make_views_(hooks_);
  if (!made) {
    started_ = fail(made.error());
    return *started_;
  }
  views_ = std::move(*made);
  started_ = Status{};
  for (Slot& slot : slots_) {
    if (!slot.window) continue;
    // A page that cannot be made leaves its window empty; the others run on.
    if (auto attached = views_->attach(slot.label, slot.window); !attached) {
      std::fprintf(stderr, "%s\n", attached.error().c_str());
    }
  }
  return *started_;
}

void Win32Windows::make_unseen(Slot& slot, bool unseen) {
  if (slot.unseen == unseen) return;
  slot.unseen = unseen;
  // A cloaked window is drawn but not shown; where cloaking is missing, a layered window at
  // alpha 0 that lets clicks through does the same.
  BOOL cloak = unseen ? TRUE : FALSE;
  if (SUCCEEDED(DwmSetWindowAttribute(slot.window, DWMWA_CLOAK, &cloak, sizeof cloak))) return;
  LONG_PTR ex_style = GetWindowLongPtrW(slot.window, GWL_EXSTYLE);
  if (unseen) {
    SetWindowLongPtrW(slot.window, GWL_EXSTYLE, ex_style | WS_EX_LAYERED | WS_EX_TRANSPARENT);
    SetLayeredWindowAttributes(slot.window, 0, 0, LWA_ALPHA);
  } else {
    SetWindowLongPtrW(slot.window, GWL_EXSTYLE,
                      ex_style & ~static_cast<LONG_PTR>(WS_EX_LAYERED | WS_EX_TRANSPARENT));
  }
}

void Win32Windows::show(WindowLabel label) {
  Slot& slot = slots_[index_of(label)];
  if (!slot.window) return;
  const bool was_unseen = slot.unseen;
  make_unseen(slot, false);
  // Visible before the window shows: the focus it gets on showing goes on to a view that can take
  // it.
  if (views_) views_->visibility(label, true);
  ShowWindow(slot.window, slot.look.framed ? SW_SHOW : SW_SHOWNOACTIVATE);
  // Out of the cloak, the engine is told again where and how the view is.
  if (views_ && was_unseen) views_->resized(label, slot.window);
}

void Win32Windows::show_unseen(WindowLabel label) {
  Slot& slot = slots_[index_of(label)];
  if (!slot.window || IsWindowVisible(slot.window)) return;
  make_unseen(slot, true);
  if (views_) views_->visibility(label, true);
  ShowWindow(slot.window, SW_SHOWNOACTIVATE);
}

void Win32Windows::hide(WindowLabel label) {
  Slot& slot = slots_[index_of(label)];
  if (!slot.window) return;
  ShowWindow(slot.window, SW_HIDE);
  make_unseen(slot, false);
  if (views_) views_->visibility(label, false);
}

void Win32Windows::restore(WindowLabel label) {
  HWND window = slots_[index_of(label)].window;
  if (window && IsIconic(window)) ShowWindow(window, SW_RESTORE);
}

void Win32Windows::focus(WindowLabel label, platform::ActivationToken) {
  HWND window = slots_[index_of(label)].window;
  if (!window) return;
  BringWindowToTop(window);
  SetForegroundWindow(window);
  if (GetForegroundWindow() != window) {
    // The system grants the foreground only for a while after this process's own input (the
    // hot key, a click on the icon); later it refuses. Sharing the input state of the thread in
    // front for the call is the standard way the user's window hands it over.
    SKRIVO_TRACE("the foreground was refused to the %s window; asking through the window in front",
                 std::string(window_name(label)).c_str());
    HWND front = GetForegroundWindow();
    const DWORD front_thread = front ? GetWindowThreadProcessId(front, nullptr) : 0;
    const DWORD own_thread = GetCurrentThreadId();
    if (front_thread && front_thread != own_thread &&
        AttachThreadInput(own_thread, front_thread, TRUE)) {
      BringWindowToTop(window);
      SetForegroundWindow(window);
      AttachThreadInput(own_thread, front_thread, FALSE);
    }
    if (GetForegroundWindow() != window) {
      SKRIVO_TRACE("the foreground was refused to the %s window again",
                   std::string(window_name(label)).c_str());
    }
  }
  SetFocus(window);
}

bool Win32Windows::is_visible(WindowLabel label) {
  const Slot& slot = slots_[index_of(label)];
  return slot.window && IsWindowVisible(slot.window) && !slot.unseen;
}

std::optional<Rect> Win32Windows::content_rect(WindowLabel label) {
  const Slot& slot = slots_[index_of(label)];
  if (!slot.window || !slot.placed) return std::nullopt;
  RECT client{};
  if (!GetClientRect(slot.window, &client)) return std::nullopt;
  POINT origin{0, 0};
  ClientToScreen(slot.window, &origin);
  return Rect{static_cast<double>(origin.x), static_cast<double>(origin.y),
              static_cast<double>(client.right), static_cast<double>(client.bottom)};
}

Status Win32Windows::set_content_rect(WindowLabel label, const Rect& rect) {
  Slot& slot = slots_[index_of(label)];
  if (!slot.window) return {};
  const RECT content{whole(rect.x), whole(rect.y), whole(rect.x + std::max(1.0, rect.width)),
                     whole(rect.y + std::max(1.0, rect.height))};
  const RECT outer = outer_for(
      content, slot.window,
      dpi_at(POINT{(content.left + content.right) / 2, (content.top + content.bottom) / 2}));
  slot.placing = true;
  const BOOL placed =
      SetWindowPos(slot.window, nullptr, outer.left, outer.top, outer.right - outer.left,
                   outer.bottom - outer.top, SWP_NOACTIVATE | SWP_NOZORDER);
  slot.placing = false;
  if (!placed)
    return fail("cannot place the " + std::string(window_name(label)) +
                " window: " + last_error_text());
  slot.placed = true;
  return {};
}

Status Win32Windows::set_content_size(WindowLabel label, const LogicalSize& size) {
  Slot& slot = slots_[index_of(label)];
  if (!slot.window) return {};
  const UINT dpi = GetDpiForWindow(slot.window);
  const double scale = (dpi ? dpi : GetDpiForSystem()) / kBaseDpi;
  RECT client{};
  GetClientRect(slot.window, &client);
  POINT origin{0, 0};
  ClientToScreen(slot.window, &origin);
  const RECT content{origin.x, origin.y, origin.x + whole(std::max(1.0, size.width) * scale),
                     origin.y + whole(std::max(1.0, size.height) * scale)};
  const RECT outer = outer_for(content, slot.window, dpi ? dpi : GetDpiForSystem());
  slot.placing = true;
  const BOOL sized =
      SetWindowPos(slot.window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  slot.placing = false;
  if (!sized)
    return fail("cannot size the " + std::string(window_name(label)) +
                " window: " + last_error_text());
  return {};
}

void Win32Windows::begin_move(WindowLabel label, double, double) {
  HWND window = slots_[index_of(label)].window;
  if (!window) return;
  // The system's own move loop, as if the press were on a caption; posted, so the page's call
  // is answered before the loop takes the thread. The loop's anchor is the pointer in screen
  // pixels; the page's point is in its own scaled pixels, off at any scale but 100 %.
  POINT anchor{};
  if (!GetCursorPos(&anchor)) return;
  ReleaseCapture();
  PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(anchor.x, anchor.y));
}

std::optional<Point> Win32Windows::pointer() {
  POINT point{};
  if (!GetCursorPos(&point)) return std::nullopt;
  return Point{static_cast<double>(point.x), static_cast<double>(point.y)};
}

std::vector<Monitor> Win32Windows::monitors() {
  std::vector<Monitor> found;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        auto& list = *reinterpret_cast<std::vector<Monitor>*>(data);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(monitor, &info)) return TRUE;
        UINT dpi_x = 0;
        UINT dpi_y = 0;
        if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || !dpi_x)
          dpi_x = GetDpiForSystem();
        const RECT& area = info.rcMonitor;
        const RECT& work = info.rcWork;
        list.push_back(Monitor{static_cast<double>(area.left), static_cast<double>(area.top),
                               static_cast<double>(area.right - area.left),
                               static_cast<double>(area.bottom - area.top),
                               static_cast<double>(work.left), static_cast<double>(work.top),
                               static_cast<double>(work.right - work.left),
                               static_cast<double>(work.bottom - work.top), dpi_x / kBaseDpi});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void Win32Windows::deliver_event(WindowLabel label, std::string_view event,
                                 std::string_view early_answers) {
  if (views_) views_->deliver_event(label, event, early_answers);
}

void Win32Windows::quit(int exit_code) {
  exit_code_ = exit_code;
  PostQuitMessage(exit_code);
}

int Win32Windows::run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return exit_code_;
}

LRESULT CALLBACK Win32Windows::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
  auto* slot = message_window_owner<Slot>(window, message, lparam);
  if (!slot || !slot->window) return DefWindowProcW(window, message, wparam, lparam);
  return slot->owner->on_window_message(*slot, message, wparam, lparam);
}

LRESULT Win32Windows::on_window_message(Slot& slot, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // Never destroyed by the user: the rules hide it.
      events_.close_requested(slot.label);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE && IsWindowVisible(slot.window) && !slot.unseen) {
        events_.focus_lost(slot.label);
      }
      break;
    case WM_SETFOCUS:
      if (views_) views_->focused(slot.label);
      break;
    case WM_SIZE:
      if (views_) views_->resized(slot.label, slot.window);
      break;
    case WM_MOVE:
      if (views_) views_->moved(slot.label);
      break;
    case WM_GETMINMAXINFO:
      if (slot.look.framed) {
        const UINT dpi = GetDpiForWindow(slot.window);
        const double scale = (dpi ? dpi : GetDpiForSystem()) / kBaseDpi;
        const RECT minimum = outer_for(
            RECT{0, 0, whole(slot.look.min_width * scale), whole(slot.look.min_height * scale)},
            slot.window, dpi ? dpi : GetDpiForSystem());
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = POINT{minimum.right - minimum.left, minimum.bottom - minimum.top};
        return 0;
      }
      break;
    case WM_DPICHANGED:
      // A window the user moves to a monitor of another scale takes the size the system suggests
      // there; the rules' own placements of the card and the panel are sized for their monitor
      // already.
      if (slot.look.framed || !slot.placing) {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(slot.window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOACTIVATE | SWP_NOZORDER);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(slot.window, message, wparam, lparam);
}

}  // namespace skrivo::windows_platform
