#pragma once
// How each of the three windows looks when it is made.

#include "app/window_label.hpp"
#include "platform/window_system.hpp"

namespace skrivo {

platform::WindowLook look_of(WindowLabel label);

}  // namespace skrivo
