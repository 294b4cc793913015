#pragma once
// The window shell as the core sees it: the main thread, the three windows, events to the pages.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/geometry.hpp"
#include "system/window_system.hpp"
#include "util/result.hpp"

namespace skrivo::platform {

class Shell {
 public:
  virtual ~Shell() = default;

  // Runs `work` on the main (window) thread, in the order posted; safe from any thread.
  virtual void post(std::function<void()> work) = 0;

  // Sends a named event (payload null) to all three pages; safe from any thread.
  virtual void emit(std::string_view event) = 0;

  // Main thread only from here on.
  // Places the card beside `anchor` (or by the pointer), sends "popup:open", then shows it and
  // gives it the focus that `token` grants. `card_answers` (a JSON object text, or empty) holds
  // answers to the commands the card calls as it opens, by command name. `capture_key` names
  // the capture (capture_key()), so that a card drawn ahead for it is known.
  virtual void present_card(std::optional<Rect> anchor, ActivationToken token,
                            const std::string& card_answers, const std::string& capture_key) = 0;
  // A capture read ahead of a press (`capture_json`, the pages' form): the card waiting out of
  // sight may draw it ("popup:prepare"), so that a press that reads the same shows it drawn.
  virtual void prepare_card(const std::string& capture_key, const std::string& capture_json) = 0;
  // The card's page has painted the capture it was given ahead with this id.
  virtual void card_drawn_ahead(const std::string& id) = 0;
  virtual void hide_card() = 0;
  // Hides the panel and notes when, so a tray click right after does not reopen it.
  virtual void hide_panel() = 0;
  // The tray icon's rectangle as recorded when the panel was last opened from the tray.
  virtual std::optional<Rect> panel_anchor() = 0;
  virtual void show_settings_window() = 0;
  // Sizes the card or the panel to a page's height in CSS pixels (already clamped).
  virtual Status fit_popup(double height) = 0;
  virtual Status fit_panel(double height) = 0;
  // Ends the event loop with this exit code.
  virtual void quit(int exit_code) = 0;
};

}  // namespace skrivo::platform
