#pragma once
// Stands in for the Windows selection reader until it lands: every press presents an empty
// capture, so the card opens and offers to type a word.

#include "platform/selection.hpp"

namespace skrivo::windows_platform {

class PlaceholderSelectionReader final : public platform::SelectionReader {
 public:
  Capture read_selection() override { return Capture{}; }
};

}  // namespace skrivo::windows_platform
