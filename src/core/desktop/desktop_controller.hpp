#pragma once
// The desktop's rules over the windows of any platform: where the card and the panel open, when
// they show and hide, the tray click, focus loss and close requests, the pages' start after the
// tray icon, and events held for a page until it has loaded. Main thread, except where noted.

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "placement/memory.hpp"
#include "system/shell.hpp"
#include "system/tray.hpp"
#include "system/window_system.hpp"

namespace skrivo {

class DesktopController final : public platform::Shell {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Told when the pages cannot start: the program cannot go on without them.
  using Fatal = std::function<void(const std::string&)>;

  DesktopController(
      platform::WindowSystem& windows, Fatal fatal,
      Clock now = [] { return std::chrono::steady_clock::now(); });

  // platform::Shell: what the commands ask of the windows.
  void post(std::function<void()> work) override;  // any thread
  void emit(std::string_view event) override;      // any thread
  void present_card(std::optional<Rect> anchor, platform::ActivationToken token,
                    const std::string& card_answers, const std::string& capture_key) override;
  void prepare_card(const std::string& capture_key, const std::string& capture_json) override;
  void card_drawn_ahead(const std::string& id) override;
  void hide_card() override;
  void hide_panel() override;
  std::optional<Rect> panel_anchor() override;
  void show_settings_window() override;
  Status fit_popup(double height) override;
  Status fit_panel(double height) override;
  void quit(int exit_code) override;

  // Start-up.
  Status create_window(WindowLabel label);
  // The tray icon is made; its rectangle places the panel. It lives as long as the controller.
  void tray_made(const platform::Tray& tray);
  // The tray icon is up: the web engine starts a moment later, once the icon has been drawn.
  void tray_ready();
  // Starts the pages after a while even when no tray host ever shows the icon.
  void start_pages_at_latest();

  // What the user did to the windows.
  void tray_left_click();
  void focus_lost(WindowLabel label);
  void close_requested(WindowLabel label);
  // A press on a page's drag region: the window follows the pointer (screen point, physical px).
  void begin_move(WindowLabel label, double x, double y);

  // A window's page has loaded (held events go to it now), or starts over (events wait again).
  void page_loaded(WindowLabel label);
  void page_reset(WindowLabel label);

  bool pages_started() const { return pages_started_; }

 private:
  struct Page {
    bool created = false;
    bool loaded = false;
    std::vector<std::pair<std::string, std::string>> held;  // event, early answers
  };

  Page& page(WindowLabel label) { return pages_[static_cast<std::size_t>(label)]; }
  // `card_answers` go with the event to the card page only.
  void send_event(const std::string& event, const std::string& card_answers = {});
  void start_pages();
  void when_pages_started(std::function<void()> then);
  void show_and_focus(WindowLabel label, platform::ActivationToken token);
  // Shows the card once its page has drawn the new capture, or after the grace period.
  void reveal_card();
  void cancel_card_grace();
  Status place(WindowLabel label, const Placement& placement);

  platform::WindowSystem& windows_;
  Fatal fatal_;
  Clock now_;
  std::array<Page, 3> pages_;
  bool pages_started_ = false;
  bool pages_scheduled_ = false;
  bool pages_failed_ = false;
  std::vector<std::function<void()>> after_pages_start_;

  const platform::Tray* tray_ = nullptr;
  std::mutex popup_mutex_;
  PopupMemory popup_memory_;
  bool popup_dragged_ = false;  // since the card was last placed by a capture
  std::mutex panel_mutex_;
  PanelMemory panel_memory_;

  // A card opened from hidden is first drawn unseen, and shows once its page reports the height
  // of the capture it was opened for: a hidden page is not drawn, so showing it at once would
  // show the previous word for a frame.
  enum class CardState { hidden, drawing, shown };
  CardState card_state_ = CardState::hidden;
  std::uint64_t card_showing_ = 0;  // counts presentations; a later one or a hide cancels a show
  platform::ActivationToken card_token_;
  std::optional<platform::TimerId> card_grace_;
  std::optional<platform::TimerId> card_standby_;
  // The hidden card's window waits mapped out of sight, and its page has drawn a card with no
  // word in it: a press shows it at once, and the word is drawn in view.
  bool card_standing_by_ = false;
  bool card_waiting_drawn_ = false;
  // The capture the waiting card was last given to draw ahead of a press, empty while it has no
  // word, and the id its page names it by once painted: an earlier one's report is not this one's.
  std::string card_waiting_capture_;
  std::string card_ahead_id_;
  std::uint64_t card_aheads_ = 0;
  // A capture read ahead while the card could not take it (shown, or not yet waiting mapped),
  // its key and pages' form: given to it once it waits.
  std::optional<std::pair<std::string, std::string>> card_offer_;
  void offer_card_ahead();

  void cancel_card_standby();
  void stand_card_by();
};

// How long a hidden card waits for its page's height before it shows anyway.
inline constexpr std::chrono::milliseconds kCardGrace{120};
// How long after it hides the card's window waits, out of sight, for the next press: mapped, its
// page is drawn at once when a press comes, instead of after the window is mapped again. The wait
// lets the window manager hand the focus back first.
inline constexpr std::chrono::milliseconds kCardStandby{300};
// The pages start this long after the tray icon is up, or at the latest this long after start.
inline constexpr std::chrono::milliseconds kPagesAfterTray{20};
inline constexpr std::chrono::milliseconds kPagesAtLatest{1000};
// Where the tray cannot tell its icon's place, the panel opens by the pointer as if the icon
// were this big there.
inline constexpr double kTrayIconFallbackSize = 16;

}  // namespace skrivo
