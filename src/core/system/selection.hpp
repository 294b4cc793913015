#pragma once
// Reads the selection of the application in front, on the capture thread of one shortcut press.

#include "capture/capture.hpp"

namespace skrivo::platform {

class SelectionReader {
 public:
  virtual ~SelectionReader() = default;
  // Never fails: what cannot be read is absent from the record.
  virtual Capture read_selection() = 0;
};

}  // namespace skrivo::platform
