#include <gtest/gtest.h>

#include "placement/tray_click.hpp"

namespace skrivo {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TEST(TrayLeftClick, HidesAVisiblePanelAndWaits300MsBeforeShowingItAgain) {
  const Clock::time_point now{std::chrono::seconds{100}};
  const struct {
    bool visible;
    std::optional<Clock::time_point> hidden_at;
    TrayClick expected;
  } cases[] = {
      {true, std::nullopt, TrayClick::hide_panel},
      {true, now - milliseconds{10}, TrayClick::hide_panel},
      {false, std::nullopt, TrayClick::show_panel},
      // The click that took the focus from the open panel hid it a moment ago.
      {false, now - milliseconds{40}, TrayClick::ignore},
      {false, now - milliseconds{299}, TrayClick::ignore},
      {false, now - milliseconds{300}, TrayClick::show_panel},
      {false, now - milliseconds{5000}, TrayClick::show_panel},
  };
  for (const auto& c : cases) {
    const auto ago = c.hidden_at ? (now - *c.hidden_at).count() : -1;
    EXPECT_EQ(tray_left_click(c.visible, c.hidden_at, now), c.expected) << c.visible << " " << ago;
  }
}

}  // namespace
}  // namespace skrivo
