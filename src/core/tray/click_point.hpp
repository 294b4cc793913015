#pragma once
// The tray icon's rectangle when the tray host tells only the point of the click.

#include <optional>

#include "app/geometry.hpp"

namespace skrivo {

// A zero-size rectangle at the point, which the panel's placement takes as the icon's centre.
// Hosts that do not know where the click was send (0, 0); that, and a point no screen can have
// (beyond ±1,000,000 pixels), give nothing, and the panel opens by the pointer instead.
std::optional<Rect> icon_rect_at_point(int x, int y);

}  // namespace skrivo
