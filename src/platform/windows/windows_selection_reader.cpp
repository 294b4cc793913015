#include "windows_selection_reader.hpp"

#include "foreground_app_name.hpp"
#include "uia_selection.hpp"

namespace skrivo::windows_platform {

WindowsSelectionReader::WindowsSelectionReader(WindowsSelectionReaderOptions options)
    : options_(std::move(options)) {}

Capture WindowsSelectionReader::read_selection() {
  Capture capture;
  capture.permission = Permission::not_needed;
  capture.via = CaptureVia::none;
  try {
    capture.app = read_app_name();
    if (options_.use_ui_automation) {
      UiaReading reading = read_selection_through_uia();
      if (reading.outcome == UiaReading::Outcome::password) return capture;  // nothing may be read
      if (reading.outcome == UiaReading::Outcome::text) {
        capture.text = std::move(reading.text);
        capture.context = std::move(reading.context);
        capture.via = CaptureVia::accessibility;
        return capture;
      }
    }
    if (std::optional<std::string> copied = read_through_simulated_copy(options_.copy_hooks)) {
      capture.text = apply_capture_text_rule(*copied);
      if (capture.text) capture.via = CaptureVia::clipboard;
    }
  } catch (...) {
    // Out of memory, at worst: whatever was read so far stays; a press always gets its record.
  }
  return capture;
}

}  // namespace skrivo::windows_platform
