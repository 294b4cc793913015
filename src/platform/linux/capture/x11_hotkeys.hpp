#pragma once
// The global shortcut on X11: passive key grabs on the root window, served by a thread of its own
// on a connection of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "system/hotkeys.hpp"

namespace skrivo::platform {

class X11Hotkeys final : public Hotkeys {
 public:
  // Called on the shortcut thread once per press of a registered shortcut (holding the keys down
  // is one press), with the X server time of the key event. It should return quickly.
  using PressHandler = std::function<void(std::uint32_t x_time)>;

  // Opens its own connection to the display (empty: $DISPLAY) and starts its thread. When the
  // display cannot be opened every registration fails.
  explicit X11Hotkeys(PressHandler on_press, std::string display_name = {});
  ~X11Hotkeys() override;
  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  bool connected() const;

  // Grabs the keys with every combination of Caps Lock and Num Lock. Fails with "taken" when
  // another client holds any of these grabs (then nothing stays grabbed), and with a message
  // when the text is no accelerator or names a key this keyboard lacks.
  Status register_shortcut(std::string_view accelerator) override;
  Status unregister_shortcut(std::string_view accelerator) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skrivo::platform
