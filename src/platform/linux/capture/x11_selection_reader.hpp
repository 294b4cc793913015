#pragma once
// The selection reader on X11, run on the capture thread of one shortcut press.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "capture/selection_order.hpp"
#include "system/selection.hpp"
#include "xcb_util.hpp"

namespace skrivo::platform {

struct X11SelectionReaderOptions {
  std::string display_name;       // empty: $DISPLAY
  bool use_accessibility = true;  // ask the accessibility bus first
  // How the bus is asked; the program runs this on its main thread. By default, on the capture
  // thread, for a process with no accessibility bridge of its own.
  std::function<std::optional<AccessibleSelection>(int pid)> read_accessible;
  std::chrono::milliseconds primary_limit{250};
  std::chrono::milliseconds keys_limit{500};      // wait for the keys to be let go
  std::chrono::milliseconds copy_limit{400};      // wait for the copy to reach the clipboard
  std::chrono::milliseconds snapshot_limit{800};  // saving the clipboard, all targets together
  std::size_t snapshot_bytes = 32u << 20;         // the most of the clipboard that is saved
};

// Names the application in front, then reads the selection through the accessibility bus, the
// PRIMARY selection of that application, or a simulated Ctrl+C after which the clipboard is put
// back. The copy is not tried when the clipboard cannot be saved whole, and the clipboard is put
// back only if nobody copied anything since the simulated copy. One connection to the server is
// kept from one read to the next, so a press does not pay for connecting; a read that overlaps
// another opens one of its own, so the two do not meet.
class X11SelectionReader final : public SelectionReader {
 public:
  explicit X11SelectionReader(X11SelectionReaderOptions options = {});
  Capture read_selection() override;
  void on_read_ahead(std::function<void(Capture)> read) override;

  // A selection the accessibility bus read ahead of a press, in the application of this
  // process: handed on as the capture a press would make of it now, while that application is in
  // front.
  void read_ahead(int pid, const AccessibleSelection& selection);

 private:
  Capture read_selection_over(const x11::Display& display);
  // The display kept from one read to the next, or one of its own while another read uses it.
  template <class Read>
  auto with_display(const Read& read);

  X11SelectionReaderOptions options_;
  std::mutex kept_lock_;
  x11::Display kept_;  // under kept_lock_
  std::mutex read_ahead_lock_;
  std::function<void(Capture)> read_ahead_;  // under read_ahead_lock_
};

}  // namespace skrivo::platform
