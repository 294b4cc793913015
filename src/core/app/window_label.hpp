#pragma once
// The three windows a page can run in. A command's caller is known by its window, never by
// anything the page says.

#include <array>
#include <optional>
#include <string_view>

namespace skrivo {

enum class WindowLabel { popup, panel, settings };

inline constexpr std::array<WindowLabel, 3> kAllWindows = {WindowLabel::popup, WindowLabel::panel,
                                                           WindowLabel::settings};

constexpr std::string_view window_name(WindowLabel label) {
  switch (label) {
    case WindowLabel::popup:
      return "popup";
    case WindowLabel::panel:
      return "panel";
    case WindowLabel::settings:
      return "settings";
  }
  return "unknown";
}

std::optional<WindowLabel> window_from_name(std::string_view name);

// Only the card may start a drag of its own window.
constexpr bool may_drag_own_window(WindowLabel label) {
  return label == WindowLabel::popup;
}

}  // namespace skrivo
