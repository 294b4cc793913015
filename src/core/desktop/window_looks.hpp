#pragma once
// How each of the three windows looks when it is made.

#include <cstdint>

#include "app/window_label.hpp"
#include "system/window_system.hpp"

namespace skrivo {

platform::WindowLook look_of(WindowLabel label);

// The pages' paper colour in the system's light or dark theme: what a web view shows before its
// page has drawn, so that a dark desktop sees no white flash.
struct PageColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
PageColour page_background(bool dark);

}  // namespace skrivo
