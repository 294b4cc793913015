#pragma once
// The selection reader on Windows, run on the capture thread of one shortcut press.

#include "system/selection.hpp"
#include "simulated_copy.hpp"

namespace skrivo::windows_platform {

struct WindowsSelectionReaderOptions {
  bool use_ui_automation = true;  // off: straight to the simulated copy
  SimulatedCopyHooks copy_hooks;
};

// Names the application in front, then reads its selection through UI Automation or, where that
// gives nothing, a simulated Ctrl+C after which the user's clipboard is put back.
class WindowsSelectionReader final : public platform::SelectionReader {
 public:
  explicit WindowsSelectionReader(WindowsSelectionReaderOptions options = {});
  Capture read_selection() override;

 private:
  WindowsSelectionReaderOptions options_;
};

}  // namespace skrivo::windows_platform
