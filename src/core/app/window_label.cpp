#include "app/window_label.hpp"

namespace skrivo {

std::optional<WindowLabel> window_from_name(std::string_view name) {
  for (WindowLabel label : kAllWindows) {
    if (window_name(label) == name) return label;
  }
  return std::nullopt;
}

}  // namespace skrivo
