#pragma once
// The window shell: the main thread, the three windows, where the card and the panel open.

#include <gtk/gtk.h>

#include <mutex>

#include "platform/shell.hpp"
#include "popup/memory.hpp"
#include "web_windows.hpp"

namespace skrivo::linux_platform {

class GtkShell final : public platform::Shell {
 public:
  explicit GtkShell(WebWindows& windows) : windows_(windows) {}

  void post(std::function<void()> work) override;
  void emit(std::string_view event) override;
  void present_card(std::optional<Rect> anchor) override;
  void hide_card() override;
  void hide_panel() override;
  std::optional<Rect> panel_anchor() override;
  void show_settings_window() override;
  Status fit_popup(double height) override;
  Status fit_panel(double height) override;
  void quit(int exit_code) override;

  // The tray's left click with the icon's rectangle in screen pixels.
  void toggle_panel_from_tray(const Rect& icon);
  // The X server time of the key press that opens the next card, so the card gets the focus.
  void set_next_focus_time(std::uint32_t time);
  int exit_code() const { return exit_code_; }

 private:
  void show_and_focus(GtkWindow* window, std::uint32_t time);
  // Shows the card once its page has drawn the new capture (or after a short grace period).
  void reveal_card();
  Status set_content_rect(GtkWindow* window, const Rect& rect, double scale);
  static std::optional<Rect> content_rect(GtkWindow* window);

  WebWindows& windows_;
  std::mutex popup_mutex_;
  PopupMemory popup_memory_;
  std::mutex panel_mutex_;
  PanelMemory panel_memory_;
  std::uint32_t next_focus_time_ = 0;
  // The card waits hidden for its page's first height after "popup:open", so it never shows
  // the previous word for a frame.
  bool card_pending_ = false;
  std::uint32_t card_focus_time_ = 0;
  guint card_grace_source_ = 0;
  int exit_code_ = 0;
};

}  // namespace skrivo::linux_platform
