#pragma once
// The windows on GTK (X11): geometry in physical pixels, show, hide and focus, timers and the
// main-thread hop. The rules of when and where live in the core's desktop controller.

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <map>
#include <optional>

#include "gdk_monitor_list.hpp"
#include "system/window_system.hpp"
#include "web_windows.hpp"

namespace skrivo::linux_platform {

class GtkWindowSystem final : public platform::WindowSystem {
 public:
  explicit GtkWindowSystem(WebWindows& windows) : windows_(windows) {}
  ~GtkWindowSystem() override;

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
  bool waits_unseen() const override { return true; }
  std::optional<Rect> content_rect(WindowLabel label) override;
  Status set_content_rect(WindowLabel label, const Rect& rect) override;
  Status set_content_size(WindowLabel label, const LogicalSize& size) override;
  void begin_move(WindowLabel label, double x, double y) override;
  std::optional<Point> pointer() override;
  std::vector<Monitor> monitors() override;
  void deliver_event(WindowLabel label, std::string_view event,
                     std::string_view early_answers) override;
  void quit(int exit_code) override;

  int exit_code() const { return exit_code_; }

 private:
  struct Timer {
    GtkWindowSystem* owner = nullptr;
    platform::TimerId id = 0;
    guint source = 0;
    std::function<void()> fire;
  };

  WebWindows& windows_;
  GdkMonitorList monitors_;
  // What each window was last given, read back while it is hidden (GTK forgets it then).
  std::array<std::optional<Rect>, 3> placed_;
  // Mapped with an empty shape: drawn by its page, but nothing of it on screen or under a click.
  std::array<bool, 3> unseen_{};
  // Painted at once when exposed, its content kept by the X server (both set up once).
  std::array<bool, 3> ready_for_unseen_{};
  std::map<platform::TimerId, std::unique_ptr<Timer>> timers_;
  platform::TimerId next_timer_ = 1;
  int exit_code_ = 0;
};

}  // namespace skrivo::linux_platform
