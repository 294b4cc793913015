#include "windows_selection_reader.hpp"

#include <windows.h>

#include <iterator>
#include <string>

#include "capture/selection_order.hpp"
#include "capture/terminal_windows.hpp"
#include "capture/utf16_text.hpp"
#include "foreground_app_name.hpp"
#include "uia_selection.hpp"

namespace skrivo::windows_platform {
namespace {

// Ctrl+C in a console or a terminal interrupts its job instead of copying: the class of the
// window in front tells.
bool terminal_in_front() {
  HWND front = GetForegroundWindow();
  if (front == nullptr) return false;
  wchar_t name[256] = {};
  const int length = GetClassNameW(front, name, static_cast<int>(std::size(name)));
  if (length <= 0) return false;
  return is_terminal_window(WindowSystem::windows,
                            utf16_to_utf8_lossy(std::u16string(name, name + length)));
}

}  // namespace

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
      {{CaptureVia::clipboard, [this]() -> std::optional<std::string> {
          if (terminal_in_front()) return std::nullopt;
          return read_through_simulated_copy(options_.copy_hooks);
        }}});
}

}  // namespace skrivo::windows_platform
