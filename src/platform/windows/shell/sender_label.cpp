#include "sender_label.hpp"

namespace skrivo::windows_platform {

std::optional<WindowLabel> label_of_sender(const std::array<const void*, 3>& views, const void* sender) {
  if (!sender) return std::nullopt;
  for (WindowLabel label : kAllWindows) {
    if (views[static_cast<std::size_t>(label)] == sender) return label;
  }
  return std::nullopt;
}

}  // namespace skrivo::windows_platform
