#include "capture/selection_order.hpp"

#include <utility>

namespace skrivo {

Capture read_selection_in_order(
    const std::function<std::optional<std::string>()>& app,
    const std::function<std::optional<AccessibleSelection>()>& accessible,
    const std::vector<SelectionSource>& others) {
  Capture capture;
  capture.permission = Permission::not_needed;
  capture.via = CaptureVia::none;
  try {
    capture.app = app();
    if (std::optional<AccessibleSelection> focused = accessible()) {
      if (focused->password) return capture;
      if (focused->text) {
        if (std::optional<std::string> text = apply_capture_text_rule(*focused->text)) {
          capture.text = std::move(text);
          capture.context = std::move(focused->context);
          capture.via = CaptureVia::accessibility;
          return capture;
        }
      }
    }
    for (const SelectionSource& source : others) {
      std::optional<std::string> raw = source.read();
      if (!raw) continue;
      if (std::optional<std::string> text = apply_capture_text_rule(*raw)) {
        capture.text = std::move(text);
        capture.via = source.via;
        return capture;
      }
    }
  } catch (...) {
    // Out of memory, at worst: whatever was read so far stays; a press always gets its record.
  }
  return capture;
}

}  // namespace skrivo
