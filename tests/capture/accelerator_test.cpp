#include "capture/accelerator.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace skrivo {
namespace {

Accelerator make(bool control, bool super, bool alt, bool shift, std::string key) {
  return Accelerator{control, super, alt, shift, std::move(key)};
}

struct Parsed {
  const char* text;
  Accelerator expected;
};

TEST(AcceleratorParse, ReadsModifiersAndOneKey) {
  const Parsed cases[] = {
      {"CommandOrControl+Shift+L", make(true, false, false, true, "L")},
      {"CmdOrCtrl+Shift+l", make(true, false, false, true, "L")},
      {"Control+Alt+Delete", make(true, false, true, false, "Delete")},
      {"ctrl+a", make(true, false, false, false, "A")},
      {"Super+Space", make(false, true, false, false, "Space")},
      {"Command+K", make(false, true, false, false, "K")},
      {"Cmd+Option+7", make(false, true, true, false, "7")},
      {"Meta+F12", make(false, true, false, false, "F12")},
      {"Alt+F9", make(false, false, true, false, "F9")},
      {"Alt+f24", make(false, false, true, false, "F24")},
      {"Shift+F1", make(false, false, false, true, "F1")},
      {"CommandOrControl+Shift+Plus", make(true, false, false, true, "Plus")},
      {"Ctrl+Return", make(true, false, false, false, "Enter")},
      {"Ctrl+Esc", make(true, false, false, false, "Escape")},
      {"Ctrl+PageDown", make(true, false, false, false, "PageDown")},
      {"Ctrl+up", make(true, false, false, false, "Up")},
      {"Ctrl+,", make(true, false, false, false, ",")},
      {"Ctrl+/", make(true, false, false, false, "/")},
      {"Ctrl+Minus", make(true, false, false, false, "-")},
      {"SHIFT+ALT+CONTROL+SUPER+0", make(true, true, true, true, "0")},
      {"L", make(false, false, false, false, "L")},
  };
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Accelerator> parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(AcceleratorParse, RefusesWhatIsNoSingleKeyCombination) {
  const char* cases[] = {
      "",            // nothing
      "Ctrl+Shift",  // no key
      "Shift",       // a modifier alone
      "Ctrl+A+B",    // two keys
      "L+Ctrl",      // a modifier after the key
      "Ctrl++L",     // an empty part
      "+L",          // an empty first part
      "Ctrl+L+",     // an empty last part
      "Ctrl+Hyper",  // unknown name
      "Ctrl+F0",     // no such function key
      "Ctrl+F25",
      "Ctrl+F01",
      "Ctrl+Ä",   // not a key name
      "Ctrl+ L",  // blanks are not trimmed
      "CommandOrControl+Shift+LL",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_accelerator(text).has_value());
  }
}

}  // namespace
}  // namespace skrivo
