#include "desktop/window_looks.hpp"

#include "placement/card_placement.hpp"
#include "placement/panel_placement.hpp"

namespace skrivo {

platform::WindowLook look_of(WindowLabel label) {
  switch (label) {
    case WindowLabel::popup:
      return {"Skrivo", kCardWidth, kCardHeight, false, 0, 0, false};
    case WindowLabel::panel:
      return {"Skrivo", kPanelWidth, kPanelHeight, false, 0, 0, true};
    case WindowLabel::settings:
      return {"Skrivo Settings", 520, 680, true, 440, 520, false};
  }
  return {};
}

PageColour page_background(bool dark) {
  // The pages' --paper colour (web/src/common/card-theme.css), in each scheme.
  return dark ? PageColour{0x1b, 0x1c, 0x19} : PageColour{0xfb, 0xfa, 0xf7};
}

}  // namespace skrivo
