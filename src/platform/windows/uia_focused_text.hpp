#pragma once
// The selection and its paragraph from the focused element through UI Automation, step by step.
// A template over the interfaces, so the steps (their order, every release, the limits) are
// checked against a fake as well as run against the system's CUIAutomation.

#include <windows.h>

#include <optional>
#include <string>

#include "capture/capture.hpp"
#include "capture/selection_text.hpp"
#include "capture/utf16_text.hpp"

namespace skrivo::windows_platform {

inline constexpr int kUiaSelectionUnits = 1000;
inline constexpr int kUiaParagraphUnits = 2400;
inline constexpr int kUiaTextPatternId = 10014;  // UIA_TextPatternId

struct UiaReading {
  enum class Outcome {
    text,      // `text` (and maybe `context`) read
    password,  // a password field: nothing may be read, and no copy be simulated
    fall_back, // nothing usable: read through a simulated copy
  };
  Outcome outcome = Outcome::fall_back;
  std::optional<std::string> text;
  std::optional<std::string> context;
};

namespace uia_detail {

// One reference, released when the step that took it ends.
template <class Interface>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Interface** out() { return &pointer_; }
  void** out_void() { return reinterpret_cast<void**>(&pointer_); }
  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  Interface* pointer_ = nullptr;
};

// A string the callee allocated, freed with the interface set's own free.
template <class Api>
class HeldString {
 public:
  HeldString() = default;
  ~HeldString() {
    if (text_ != nullptr) Api::free_string(text_);
  }
  HeldString(const HeldString&) = delete;
  HeldString& operator=(const HeldString&) = delete;
  BSTR* out() { return &text_; }
  std::optional<std::string> utf8() const {
    if (text_ == nullptr) return std::nullopt;
    std::u16string units(Api::string_length(text_), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(text_[i]);
    return utf16_to_utf8_lossy(units);
  }

 private:
  BSTR text_ = nullptr;
};

template <class Api>
std::optional<std::string> range_text(typename Api::Range* range, int max_units) {
  HeldString<Api> text;
  if (FAILED(range->GetText(max_units, text.out()))) return std::nullopt;
  return text.utf8();
}

// The paragraph around the first range: a clone expanded to its paragraph, as returned.
template <class Api>
std::optional<std::string> paragraph_of(typename Api::Range* range) {
  uia_detail::Held<typename Api::Range> paragraph;
  if (FAILED(range->Clone(paragraph.out())) || !paragraph) return std::nullopt;
  if (FAILED(paragraph->ExpandToEnclosingUnit(Api::paragraph_unit))) return std::nullopt;
  std::optional<std::string> text = range_text<Api>(paragraph.get(), kUiaParagraphUnits);
  if (!text) return std::nullopt;
  return paragraph_context(std::move(*text));
}

}  // namespace uia_detail

// Api names the interface types (Automation, Element, TextPattern, RangeArray, Range), the text
// pattern's IID, TextUnit_Paragraph and the string calls (free_string, string_length).
template <class Api>
UiaReading read_focused_selection(typename Api::Automation& automation) {
  using uia_detail::Held;
  UiaReading reading;
  Held<typename Api::Element> element;
  if (FAILED(automation.GetFocusedElement(element.out())) || !element) return reading;

  BOOL password = FALSE;
  if (FAILED(element->get_CurrentIsPassword(&password))) return reading;
  if (password) {
    reading.outcome = UiaReading::Outcome::password;
    return reading;
  }

  Held<typename Api::TextPattern> pattern;
  if (FAILED(element->GetCurrentPatternAs(kUiaTextPatternId, Api::text_pattern_iid(), pattern.out_void())) ||
      !pattern) {
    return reading;
  }
  Held<typename Api::RangeArray> ranges;
  if (FAILED(pattern->GetSelection(ranges.out())) || !ranges) return reading;
  int count = 0;
  if (FAILED(ranges->get_Length(&count)) || count <= 0) return reading;
  // A multiple selection: its first range only.
  Held<typename Api::Range> range;
  if (FAILED(ranges->GetElement(0, range.out())) || !range) return reading;

  std::optional<std::string> raw = uia_detail::range_text<Api>(range.get(), kUiaSelectionUnits);
  if (!raw) return reading;
  reading.text = apply_capture_text_rule(*raw);
  if (!reading.text) return reading;
  reading.context = uia_detail::paragraph_of<Api>(range.get());
  reading.outcome = UiaReading::Outcome::text;
  return reading;
}

}  // namespace skrivo::windows_platform
