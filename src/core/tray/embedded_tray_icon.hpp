#pragma once
// The bytes of icons/tray.ico, built into the program so the tray needs no file at run time.

#include <cstdint>
#include <span>

namespace skrivo {

std::span<const std::uint8_t> embedded_tray_icon();

}  // namespace skrivo
