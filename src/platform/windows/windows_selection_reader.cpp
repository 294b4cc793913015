#include "windows_selection_reader.hpp"

#include "capture/selection_order.hpp"
#include "foreground_app_name.hpp"
#include "uia_selection.hpp"

namespace skrivo::windows_platform {

WindowsSelectionReader::WindowsSelectionReader(WindowsSelectionReaderOptions options)
    : options_(std::move(options)) {}

Capture WindowsSelectionReader::read_selection() {
  return read_selection_in_order(
      [] { return read_app_name(); },
      [this]() -> std::optional<AccessibleSelection> {
        if (!options_.use_ui_automation) return std::nullopt;
        UiaReading reading = read_selection_through_uia();
        switch (reading.outcome) {
          case UiaReading::Outcome::password:
            return AccessibleSelection{true, std::nullopt, std::nullopt};
          case UiaReading::Outcome::text:
            return AccessibleSelection{false, std::move(reading.text), std::move(reading.context)};
          case UiaReading::Outcome::fall_back:
            break;
        }
        return std::nullopt;
      },
      {{CaptureVia::clipboard, [this] { return read_through_simulated_copy(options_.copy_hooks); }}});
}

}  // namespace skrivo::windows_platform
