#pragma once
// The three windows on Win32, in physical pixels (the program is per-monitor DPI aware, v2):
// show, hide and focus, exact content rectangles, monitors and the pointer, timers and the
// main-thread hop. The rules of when and where live in the core's desktop controller.

#include <windows.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "page_views.hpp"
#include "system/desktop_hooks.hpp"
#include "system/window_system.hpp"

namespace skrivo::windows_platform {

class Win32Windows final : public platform::WindowSystem {
 public:
  // `make_views` makes the page views when the pages start. Made on the main thread, which runs
  // the loop.
  explicit Win32Windows(PageViewsMaker make_views);
  ~Win32Windows() override;
  Win32Windows(const Win32Windows&) = delete;
  Win32Windows& operator=(const Win32Windows&) = delete;

  // Where the windows and their pages tell what happens; set once, before any window is made.
  void connect(platform::WindowEvents events, PageViewsHooks hooks);
  // False when the main thread's message window could not be made.
  bool ready() const { return hop_ != nullptr; }

  void post(std::function<void()> work) override;
  platform::TimerId start_timer(std::chrono::milliseconds delay,
                                std::function<void()> fire) override;
  void cancel_timer(platform::TimerId timer) override;
  Status create_window(WindowLabel label, const platform::WindowLook& look) override;
  Status start_pages() override;
  void show(WindowLabel label) override;
  void show_unseen(WindowLabel label) override;
  void hide(WindowLabel label) override;
  void restore(WindowLabel label) override;
  void focus(WindowLabel label, platform::ActivationToken token) override;
  bool is_visible(WindowLabel label) override;
  // A card left cloaked between presses came out elsewhere than placed and without the focus:
  // here it is hidden between presses.
  bool waits_unseen() const override { return false; }
  std::optional<Rect> content_rect(WindowLabel label) override;
  Status set_content_rect(WindowLabel label, const Rect& rect) override;
  Status set_content_size(WindowLabel label, const LogicalSize& size) override;
  void begin_move(WindowLabel label, double x, double y) override;
  std::optional<Point> pointer() override;
  std::vector<Monitor> monitors() override;
  void deliver_event(WindowLabel label, std::string_view event,
                     std::string_view early_answers) override;
  void quit(int exit_code) override;

  // Runs the message loop until quit(); answers the exit code.
  int run();
  // Ends the page views (the program ends without unwinding, so it is asked for).
  void close_pages() { views_.reset(); }
  HWND window(WindowLabel label) const { return slots_[static_cast<std::size_t>(label)].window; }

 private:
  struct Slot {
    Win32Windows* owner = nullptr;
    WindowLabel label = WindowLabel::popup;
    HWND window = nullptr;
    platform::WindowLook look;
    bool placed = false;
    bool unseen = false;
    bool placing = false;  // inside one of the rules' own SetWindowPos calls
  };

  static LRESULT CALLBACK hop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static void CALLBACK foreground_changed(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                          LONG child, DWORD thread, DWORD time);
  LRESULT on_window_message(Slot& slot, UINT message, WPARAM wparam, LPARAM lparam);
  void run_posted();
  void make_unseen(Slot& slot, bool unseen);

  platform::WindowEvents events_;
  PageViewsMaker make_views_;
  PageViewsHooks hooks_;
  std::unique_ptr<PageViews> views_;
  std::optional<Status> started_;
  std::array<Slot, 3> slots_;

  HWND hop_ = nullptr;
  HWINEVENTHOOK foreground_hook_ = nullptr;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  std::map<platform::TimerId, std::function<void()>> timers_;
  platform::TimerId next_timer_ = 1;
  int exit_code_ = 0;
};

}  // namespace skrivo::windows_platform
