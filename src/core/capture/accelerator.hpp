#pragma once
// Accelerator text ("CommandOrControl+Shift+L"): modifiers and exactly one key joined by "+".

#include <optional>
#include <string>
#include <string_view>

namespace skrivo {

struct Accelerator {
  // "CommandOrControl", "CmdOrCtrl", "Control" and "Ctrl" all mean the Control key here.
  bool control = false;
  // "Super", "Command", "Cmd" and "Meta": the logo key.
  bool super = false;
  bool alt = false;  // "Alt", "Option"
  bool shift = false;
  // The key in its one spelling: "A".."Z", "0".."9", "F1".."F24", "Space", "Enter", "Tab",
  // "Escape", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Up",
  // "Down", "Left", "Right", "Plus", or one of the punctuation characters - = [ ] \ ; ' , . / `
  std::string key;

  bool operator==(const Accelerator&) const = default;
};

// Names are matched without regard to letter case. Nothing for an empty part, an unknown name,
// no key or more than one key.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace skrivo
