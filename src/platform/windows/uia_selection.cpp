#include "uia_selection.hpp"

#include <UIAutomationClient.h>
#include <objbase.h>

namespace skrivo::windows_platform {
namespace {

struct SystemUia {
  using Automation = IUIAutomation;
  using Element = IUIAutomationElement;
  using TextPattern = IUIAutomationTextPattern;
  using RangeArray = IUIAutomationTextRangeArray;
  using Range = IUIAutomationTextRange;
  using Walker = IUIAutomationTreeWalker;
  static constexpr TextUnit paragraph_unit = TextUnit_Paragraph;
  static const IID& text_pattern_iid() { return IID_IUIAutomationTextPattern; }
  static void free_string(BSTR text) { SysFreeString(text); }
  static UINT string_length(BSTR text) { return SysStringLen(text); }
};

}  // namespace

UiaReading read_selection_through_uia() {
  // Already joined (or joined to another apartment) is fine: the call below works either way.
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IUIAutomation* automation = nullptr;
  if (FAILED(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                              reinterpret_cast<void**>(&automation))) ||
      automation == nullptr) {
    return {};
  }
  UiaReading reading = read_focused_selection<SystemUia>(
      *automation, [] { return UiaClock::now(); }, UiaClock::now() + kUiaSearchTime);
  automation->Release();
  return reading;
}

}  // namespace skrivo::windows_platform
