#pragma once
// Reads the selection of the application in front, on the capture thread of one shortcut press.

#include <functional>

#include "capture/capture.hpp"

namespace skrivo::platform {

class SelectionReader {
 public:
  virtual ~SelectionReader() = default;
  // Never fails: what cannot be read is absent from the record.
  virtual Capture read_selection() = 0;
  // A reader that reads the selection ahead of a press, as it changes, hands each such capture
  // to `read` (on any thread): what a press would read if it came now.
  virtual void on_read_ahead(std::function<void(Capture)> read) { (void)read; }
};

}  // namespace skrivo::platform
