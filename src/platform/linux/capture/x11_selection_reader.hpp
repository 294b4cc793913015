#pragma once
// The selection reader on X11, run on the capture thread of one shortcut press.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "capture/selection_order.hpp"
#include "platform/selection.hpp"

namespace skrivo::platform {

struct X11SelectionReaderOptions {
  std::string display_name;         // empty: $DISPLAY
  bool use_accessibility = true;    // ask the accessibility bus first
  // How the bus is asked; the program runs this on its main thread. By default, on the capture
  // thread, for a process with no accessibility bridge of its own.
  std::function<std::optional<AccessibleSelection>(int pid)> read_accessible;
  std::chrono::milliseconds primary_limit{250};
  std::chrono::milliseconds keys_limit{500};     // wait for the keys to be let go
  std::chrono::milliseconds copy_limit{400};     // wait for the copy to reach the clipboard
  std::chrono::milliseconds snapshot_limit{800}; // saving the clipboard, all targets together
};

// Names the application in front, then reads the selection through the accessibility bus, the
// PRIMARY selection of that application, or a simulated Ctrl+C after which the clipboard is put
// back. Each read opens a connection of its own, so overlapping captures do not meet.
class X11SelectionReader final : public SelectionReader {
 public:
  explicit X11SelectionReader(X11SelectionReaderOptions options = {});
  Capture read_selection() override;

 private:
  X11SelectionReaderOptions options_;
};

}  // namespace skrivo::platform
