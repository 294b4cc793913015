#pragma once
// The selection and its paragraph from the focused element through UI Automation, step by step.
// A template over the interfaces, so the steps (their order, every release, the limits) are
// checked against a fake as well as run against the system's CUIAutomation.

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "capture/capture.hpp"
#include "capture/selection_text.hpp"
#include "capture/utf16_text.hpp"
#include "uia_search_bounds.hpp"

namespace skrivo::windows_platform {

inline constexpr int kUiaSelectionUnits = 1000;
inline constexpr int kUiaParagraphUnits = 2400;
inline constexpr int kUiaTextPatternId = 10014;  // UIA_TextPatternId

struct UiaReading {
  enum class Outcome {
    text,       // `text` (and maybe `context`) read
    password,   // a password field: nothing may be read, and no copy be simulated
    fall_back,  // nothing usable: read through a simulated copy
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
  Held(Held&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  Held& operator=(Held&& other) noexcept {
    Held gone(std::move(*this));
    pointer_ = std::exchange(other.pointer_, nullptr);
    return *this;
  }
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

// Whether the element is a password field; nothing when it cannot tell.
template <class Api>
std::optional<bool> is_password(typename Api::Element* element) {
  BOOL password = FALSE;
  if (FAILED(element->get_CurrentIsPassword(&password))) return std::nullopt;
  return password != FALSE;
}

// The element's selection through its text pattern: its first range (of a multiple selection)
// with its paragraph, or fall_back when there is none to read, a caret or blank text included.
template <class Api>
UiaReading selection_of(typename Api::Element* element) {
  UiaReading reading;
  Held<typename Api::TextPattern> pattern;
  if (FAILED(element->GetCurrentPatternAs(kUiaTextPatternId, Api::text_pattern_iid(),
                                          pattern.out_void())) ||
      !pattern) {
    return reading;
  }
  Held<typename Api::RangeArray> ranges;
  if (FAILED(pattern->GetSelection(ranges.out())) || !ranges) return reading;
  int count = 0;
  if (FAILED(ranges->get_Length(&count)) || count <= 0) return reading;
  Held<typename Api::Range> range;
  if (FAILED(ranges->GetElement(0, range.out())) || !range) return reading;

  std::optional<std::string> raw = range_text<Api>(range.get(), kUiaSelectionUnits);
  if (!raw) return reading;
  reading.text = apply_capture_text_rule(*raw);
  if (!reading.text) return reading;
  reading.context = paragraph_of<Api>(range.get());
  reading.outcome = UiaReading::Outcome::text;
  return reading;
}

// The first descendant in tree order that holds a selection, through the tree walker, within the
// search bounds. A call that fails leaves out that element's branch, and so does a password field:
// its pattern is never asked. A selection the user made in a password field has the focus there,
// and a login form beside the text being read must not keep that text from being read.
template <class Api, class Now>
class DescendantSearch {
 public:
  DescendantSearch(typename Api::Walker& walker, Now& now, UiaClock::time_point deadline)
      : walker_(walker), now_(now), deadline_(deadline) {}

  // Below `parent`, which is `depth` levels below the focused element.
  UiaReading below(typename Api::Element* parent, int depth) {
    if (!uia_search_goes_below(depth)) return {};
    Held<typename Api::Element> child;
    if (FAILED(walker_.GetFirstChildElement(parent, child.out()))) return {};
    while (child) {
      if (!uia_search_may_visit(visited_, now_(), deadline_)) {
        out_of_bounds_ = true;
        return {};
      }
      ++visited_;
      UiaReading reading = visit(child.get(), depth + 1);
      if (reading.outcome != UiaReading::Outcome::fall_back || out_of_bounds_) return reading;
      Held<typename Api::Element> next;
      if (FAILED(walker_.GetNextSiblingElement(child.get(), next.out()))) return {};
      child = std::move(next);
    }
    return {};
  }

 private:
  UiaReading visit(typename Api::Element* element, int depth) {
    const std::optional<bool> password = is_password<Api>(element);
    if (!password || *password) return {};
    UiaReading reading = selection_of<Api>(element);
    if (reading.outcome == UiaReading::Outcome::text) return reading;
    return below(element, depth);
  }

  typename Api::Walker& walker_;
  Now& now_;
  UiaClock::time_point deadline_;
  int visited_ = 0;
  bool out_of_bounds_ = false;
};

}  // namespace uia_detail

// Api names the interface types (Automation, Element, TextPattern, RangeArray, Range, Walker), the
// text pattern's IID, TextUnit_Paragraph and the string calls (free_string, string_length). `now`
// reads the clock the deadline is on.
//
// The focused element's own selection first; when it has none (often a pane or a frame around
// the document that holds it), the first descendant that has one.
template <class Api, class Now>
UiaReading read_focused_selection(typename Api::Automation& automation, Now now,
                                  UiaClock::time_point deadline) {
  using uia_detail::Held;
  UiaReading reading;
  Held<typename Api::Element> element;
  if (FAILED(automation.GetFocusedElement(element.out())) || !element) return reading;

  const std::optional<bool> password = uia_detail::is_password<Api>(element.get());
  if (!password) return reading;
  if (*password) {
    reading.outcome = UiaReading::Outcome::password;
    return reading;
  }
  reading = uia_detail::selection_of<Api>(element.get());
  if (reading.outcome == UiaReading::Outcome::text) return reading;

  if (!uia_search_may_visit(0, now(), deadline)) return reading;
  Held<typename Api::Walker> walker;
  if (FAILED(automation.get_ControlViewWalker(walker.out())) || !walker) return reading;
  return uia_detail::DescendantSearch<Api, Now>(*walker.get(), now, deadline)
      .below(element.get(), 0);
}

}  // namespace skrivo::windows_platform
