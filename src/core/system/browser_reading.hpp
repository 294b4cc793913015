#pragma once
// Web browsers that put their pages' text on the desktop's accessibility bus only when they are
// started so: asking them is the user's choice, since it costs the browsers memory.

#include "util/result.hpp"

namespace skrivo::platform {

class BrowserReading {
 public:
  virtual ~BrowserReading() = default;
  // Whether the browsers here need asking at all.
  virtual bool offered() const = 0;
  // Asks the browsers to show their pages' text from their next start (on), or stops asking (off).
  virtual Status apply(bool on) = 0;
};

// Where the browsers answer an accessibility client as they are: nothing to ask.
class BrowsersAnswerAsTheyAre final : public BrowserReading {
 public:
  bool offered() const override { return false; }
  Status apply(bool) override { return {}; }
};

}  // namespace skrivo::platform
