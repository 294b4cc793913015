#include "desktop/desktop_controller.hpp"

#include "desktop/window_looks.hpp"
#include "placement/card_placement.hpp"
#include "placement/fit_panel.hpp"
#include "placement/fit_popup.hpp"
#include "placement/panel_placement.hpp"
#include "placement/tray_click.hpp"
#include "util/json.hpp"
#include "util/trace.hpp"

namespace skrivo {

DesktopController::DesktopController(platform::WindowSystem& windows, Fatal fatal, Clock now)
    : windows_(windows), fatal_(std::move(fatal)), now_(std::move(now)) {}

void DesktopController::post(std::function<void()> work) {
  windows_.post(std::move(work));
}

void DesktopController::emit(std::string_view event) {
  windows_.post([this, name = std::string(event)] { send_event(name); });
}

void DesktopController::send_event(const std::string& event, const std::string& card_answers) {
  for (WindowLabel label : kAllWindows) {
    Page& target = page(label);
    if (!target.created) continue;
    const std::string answers = label == WindowLabel::popup ? card_answers : std::string();
    if (target.loaded) {
      windows_.deliver_event(label, event, answers);
    } else {
      target.held.emplace_back(event, answers);
    }
  }
}

Status DesktopController::create_window(WindowLabel label) {
  if (page(label).created) return {};
  if (auto made = windows_.create_window(label, look_of(label)); !made) return made;
  page(label).created = true;
  return {};
}

void DesktopController::page_loaded(WindowLabel label) {
  Page& loaded = page(label);
  loaded.loaded = true;
  for (const auto& [event, answers] : std::exchange(loaded.held, {}))
    windows_.deliver_event(label, event, answers);
  if (label == WindowLabel::popup && card_state_ == CardState::hidden) stand_card_by();
}

void DesktopController::page_reset(WindowLabel label) {
  page(label).loaded = false;
  if (label != WindowLabel::popup) return;
  // The page starts again from whatever it draws first: the card waits hidden until the new page
  // has drawn a card with no word in it.
  card_waiting_drawn_ = false;
  card_waiting_capture_.clear();
  card_offer_.reset();
  if (card_state_ == CardState::hidden && card_standing_by_) {
    cancel_card_standby();
    windows_.hide(WindowLabel::popup);
    card_standing_by_ = false;
  }
}

void DesktopController::tray_made(const platform::Tray& tray) {
  tray_ = &tray;
}

void DesktopController::tray_ready() {
  if (pages_started_ || pages_scheduled_) return;
  pages_scheduled_ = true;
  windows_.start_timer(kPagesAfterTray, [this] { start_pages(); });
}

void DesktopController::start_pages_at_latest() {
  windows_.start_timer(kPagesAtLatest, [this] { start_pages(); });
}

void DesktopController::start_pages() {
  if (pages_started_ || pages_failed_) return;
  SKRIVO_TRACE("pages starting");
  if (auto started = windows_.start_pages(); !started) {
    pages_failed_ = true;
    fatal_(started.error());
    return;
  }
  pages_started_ = true;
  for (auto& then : std::exchange(after_pages_start_, {})) then();
}

void DesktopController::when_pages_started(std::function<void()> then) {
  // A window shown before its page is in it would come up empty and then change under the
  // window manager's hands.
  if (pages_started_) {
    then();
  } else {
    after_pages_start_.push_back(std::move(then));
  }
}

void DesktopController::show_and_focus(WindowLabel label, platform::ActivationToken token) {
  windows_.show(label);
  windows_.focus(label, token);
}

Status DesktopController::place(WindowLabel label, const Placement& placement) {
  return windows_.set_content_rect(label, placement.rect);
}

void DesktopController::present_card(std::optional<Rect> anchor, platform::ActivationToken token,
                                     const std::string& card_answers,
                                     const std::string& capture_key) {
  if (!page(WindowLabel::popup).created) return;
  // What the waiting card shows may go on screen now: no word, or this very capture drawn ahead.
  const bool waiting_drawn =
      card_state_ == CardState::hidden && card_waiting_drawn_ &&
      (card_waiting_capture_.empty() || card_waiting_capture_ == capture_key);
  card_waiting_drawn_ = false;
  card_waiting_capture_.clear();
  card_offer_.reset();  // this press's capture is the one drawn now
  // The page starts drawing the capture while the window is placed.
  card_token_ = token;
  ++card_showing_;
  send_event("popup:open", card_answers);
  const auto monitors = windows_.monitors();
  const std::optional<Rect> current = windows_.content_rect(WindowLabel::popup);
  std::optional<Placement> placement;
  if (anchor) {
    placement = place_card(monitors, *anchor, false, current);
  } else if (auto pointer = windows_.pointer()) {
    placement = place_card(monitors, Rect{pointer->x, pointer->y, 0, 0}, true, current);
  }
  if (placement && place(WindowLabel::popup, *placement)) {
    std::lock_guard lock(popup_mutex_);
    popup_memory_ = placement;
    popup_dragged_ = false;
  }
  if (card_state_ == CardState::shown && windows_.is_visible(WindowLabel::popup)) {
    // Already on screen: the page redraws in place.
    windows_.focus(WindowLabel::popup, token);
    return;
  }
  card_state_ = CardState::drawing;
  cancel_card_grace();
  cancel_card_standby();
  if (waiting_drawn) {
    // Nothing of the last word is on it: it shows now, and the word follows in view.
    reveal_card();
    return;
  }
  when_pages_started([this, showing = card_showing_] {
    if (showing == card_showing_ && card_state_ == CardState::drawing)
      windows_.show_unseen(WindowLabel::popup);
  });
  card_grace_ = windows_.start_timer(kCardGrace, [this] {
    card_grace_.reset();
    reveal_card();
  });
}

void DesktopController::prepare_card(const std::string& capture_key,
                                     const std::string& capture_json) {
  if (capture_key.empty()) return;
  card_offer_ = {capture_key, capture_json};
  offer_card_ahead();
}

void DesktopController::offer_card_ahead() {
  if (!card_offer_ || card_state_ != CardState::hidden || !card_standing_by_ ||
      !page(WindowLabel::popup).loaded)
    return;
  auto [key, capture] = *std::exchange(card_offer_, std::nullopt);
  if (key == card_waiting_capture_) return;  // drawn, or being drawn, already
  Json parsed = Json::parse(capture, nullptr, false);
  if (parsed.is_discarded()) return;
  // Until the page says it painted this one, the card may show the last capture drawn ahead.
  card_waiting_capture_ = std::move(key);
  card_waiting_drawn_ = false;
  card_ahead_id_ = std::to_string(++card_aheads_);
  const Json answers{{"state", {{"capture", std::move(parsed)}, {"drawAhead", card_ahead_id_}}}};
  windows_.deliver_event(WindowLabel::popup, "popup:prepare",
                         answers.dump(-1, ' ', false, Json::error_handler_t::replace));
  SKRIVO_TRACE("card drawn ahead");
}

void DesktopController::card_drawn_ahead(const std::string& id) {
  if (card_state_ == CardState::hidden && card_standing_by_ && !card_waiting_capture_.empty() &&
      id == card_ahead_id_)
    card_waiting_drawn_ = true;
}

void DesktopController::cancel_card_grace() {
  if (card_grace_) windows_.cancel_timer(*card_grace_);
  card_grace_.reset();
}

void DesktopController::reveal_card() {
  if (card_state_ != CardState::drawing) return;
  card_state_ = CardState::shown;
  cancel_card_grace();
  when_pages_started([this, showing = card_showing_] {
    if (showing != card_showing_) return;  // hidden or presented again meanwhile
    show_and_focus(WindowLabel::popup, card_token_);
    SKRIVO_TRACE("card shown");
  });
}

void DesktopController::hide_card() {
  card_state_ = CardState::hidden;
  ++card_showing_;
  cancel_card_grace();
  windows_.hide(WindowLabel::popup);
  card_standing_by_ = false;
  card_waiting_drawn_ = false;
  card_waiting_capture_.clear();
  stand_card_by();
}

void DesktopController::stand_card_by() {
  cancel_card_standby();
  if (!windows_.waits_unseen()) return;
  card_standby_ = windows_.start_timer(kCardStandby, [this, showing = card_showing_] {
    card_standby_.reset();
    if (showing != card_showing_ || card_state_ != CardState::hidden) return;
    when_pages_started([this, showing] {
      if (showing != card_showing_ || card_state_ != CardState::hidden) return;
      windows_.show_unseen(WindowLabel::popup);
      card_standing_by_ = true;
      offer_card_ahead();  // read while the card was shown or hiding
    });
  });
}

void DesktopController::cancel_card_standby() {
  if (card_standby_) windows_.cancel_timer(*card_standby_);
  card_standby_.reset();
}

void DesktopController::hide_panel() {
  windows_.hide(WindowLabel::panel);
  std::lock_guard lock(panel_mutex_);
  panel_memory_.hidden_at = now_();
}

std::optional<Rect> DesktopController::panel_anchor() {
  std::lock_guard lock(panel_mutex_);
  return panel_memory_.icon;
}

void DesktopController::show_settings_window() {
  when_pages_started([this] {
    windows_.show(WindowLabel::settings);
    windows_.restore(WindowLabel::settings);
    windows_.focus(WindowLabel::settings, {});
  });
}

Status DesktopController::fit_popup(double height) {
  auto h = popup_fit_height(height);
  if (!h) return fail(h.error());
  if (!page(WindowLabel::popup).created) return {};
  PopupMemory memory;
  bool dragged = false;
  {
    std::lock_guard lock(popup_mutex_);
    memory = popup_memory_;
    dragged = popup_dragged_;
  }
  const PopupFit plan = plan_fit_popup(memory, dragged, windows_.content_rect(WindowLabel::popup),
                                       windows_.monitors(), *h);
  Status fitted;
  if (plan.placement) {
    fitted = place(WindowLabel::popup, *plan.placement);
    if (fitted) {
      std::lock_guard lock(popup_mutex_);
      popup_memory_ = plan.placement;
    }
  } else if (plan.size) {
    fitted = windows_.set_content_size(WindowLabel::popup, *plan.size);
  }
  // The waiting card's report: with no word on it, it may show. One drawn ahead says so itself.
  if (card_state_ == CardState::hidden && card_standing_by_ && card_waiting_capture_.empty())
    card_waiting_drawn_ = true;
  // The page has drawn the capture it was opened for.
  reveal_card();
  return fitted;
}

Status DesktopController::fit_panel(double height) {
  auto h = panel_fit_height(height);
  if (!h) return fail(h.error());
  PanelMemory memory;
  {
    std::lock_guard lock(panel_mutex_);
    panel_memory_.height = *h;
    memory = panel_memory_;
  }
  if (!page(WindowLabel::panel).created) return {};
  const PanelFit plan = plan_fit_panel(memory, windows_.content_rect(WindowLabel::panel), *h);
  if (plan.content_rect) return windows_.set_content_rect(WindowLabel::panel, *plan.content_rect);
  if (plan.size) return windows_.set_content_size(WindowLabel::panel, *plan.size);
  return {};
}

void DesktopController::tray_left_click() {
  if (!page(WindowLabel::panel).created) return;
  PanelMemory memory;
  {
    std::lock_guard lock(panel_mutex_);
    memory = panel_memory_;
  }
  const TrayClick click =
      skrivo::tray_left_click(windows_.is_visible(WindowLabel::panel), memory.hidden_at, now_());
  // What a click did, for a test that must know it was taken before it can tell that nothing
  // showed.
  SKRIVO_TRACE("tray click: %s", click == TrayClick::show_panel   ? "show the panel"
                                 : click == TrayClick::hide_panel ? "hide the panel"
                                                                  : "ignored");
  switch (click) {
    case TrayClick::hide_panel:
      hide_panel();
      return;
    case TrayClick::ignore:
      return;
    case TrayClick::show_panel:
      break;
  }
  std::optional<Rect> icon = tray_ ? tray_->rectangle() : std::nullopt;
  if (!icon) {
    if (auto pointer = windows_.pointer()) {
      const double size = kTrayIconFallbackSize;
      icon = Rect{pointer->x - size / 2, pointer->y - size / 2, size, size};
    }
  }
  if (icon) {
    if (auto placement = place_panel(windows_.monitors(), *icon, memory.height);
        placement && place(WindowLabel::panel, *placement)) {
      std::lock_guard lock(panel_mutex_);
      remember_panel_placement(panel_memory_, *icon, *placement);
    }
  }
  show_and_focus(WindowLabel::panel, {});
  send_event("panel:open");
}

void DesktopController::focus_lost(WindowLabel label) {
  if (label == WindowLabel::popup) hide_card();
  if (label == WindowLabel::panel) hide_panel();
}

void DesktopController::close_requested(WindowLabel label) {
  // No window is ever destroyed: a later capture needs its card, a later click its panel.
  switch (label) {
    case WindowLabel::popup:
      hide_card();
      return;
    case WindowLabel::panel:
      hide_panel();
      return;
    case WindowLabel::settings:
      windows_.hide(WindowLabel::settings);
      return;
  }
}

void DesktopController::begin_move(WindowLabel label, double x, double y) {
  if (label == WindowLabel::popup) {
    std::lock_guard lock(popup_mutex_);
    popup_dragged_ = true;
  }
  windows_.begin_move(label, x, y);
}

void DesktopController::quit(int exit_code) {
  windows_.quit(exit_code);
}

}  // namespace skrivo
