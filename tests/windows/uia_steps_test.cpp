// The UI Automation steps against fakes of its interfaces: Wine has no CUIAutomation, and a
// fake is the only way to make each call fail in turn.
#include <gtest/gtest.h>

#include <UIAutomationClient.h>

#include <map>
#include <string>
#include <vector>

#include "uia_focused_text.hpp"

namespace skrivo::windows_platform {
namespace {

// Which call fails (or answers "nothing"), and what the fakes hand out.
struct Script {
  std::string fail;   // a call's name: it returns E_FAIL
  std::string empty;  // a call's name: it succeeds without an object
  BOOL password = FALSE;
  int ranges = 1;
  std::wstring selection = L"  word ";
  std::wstring paragraph = L"A word in its paragraph.\r\n";
};

// What every fake shares: the calls in order, the references held and the strings not freed.
struct World {
  Script script;
  std::vector<std::string> calls;
  std::map<std::string, int> references;  // by object
  int strings_out = 0;
  std::vector<int> text_limits;

  HRESULT call(const std::string& name) {
    calls.push_back(name);
    return script.fail == name ? E_FAIL : S_OK;
  }
  bool hands_nothing(const std::string& name) const { return script.empty == name; }
  int held() const {
    int total = 0;
    for (const auto& [object, count] : references) total += count;
    return total;
  }
};

World* world = nullptr;

class FakeObject {
 public:
  explicit FakeObject(std::string name) : name_(std::move(name)) { ++world->references[name_]; }
  virtual ~FakeObject() = default;
  ULONG Release() {
    const int left = --world->references[name_];
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 private:
  std::string name_;
};

BSTR fake_string(const std::wstring& text) {
  ++world->strings_out;
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

class FakeRange final : public FakeObject {
 public:
  explicit FakeRange(std::string name, bool paragraph = false) : FakeObject(std::move(name)), paragraph_(paragraph) {}
  HRESULT GetText(int max_length, BSTR* text) {
    world->text_limits.push_back(max_length);
    const std::string name = paragraph_ ? "Paragraph.GetText" : "Range.GetText";
    if (HRESULT result = world->call(name); FAILED(result)) return result;
    if (world->hands_nothing(name)) return S_OK;
    *text = fake_string(paragraph_ ? world->script.paragraph : world->script.selection);
    return S_OK;
  }
  HRESULT Clone(FakeRange** clone) {
    if (HRESULT result = world->call("Range.Clone"); FAILED(result)) return result;
    *clone = world->hands_nothing("Range.Clone") ? nullptr : new FakeRange("paragraph", true);
    return S_OK;
  }
  HRESULT ExpandToEnclosingUnit(TextUnit unit) {
    world->calls.push_back(unit == TextUnit_Paragraph ? "Paragraph.Expand(Paragraph)" : "Paragraph.Expand(other)");
    return world->script.fail == "Paragraph.Expand" ? E_FAIL : S_OK;
  }

 private:
  bool paragraph_;
};

class FakeRangeArray final : public FakeObject {
 public:
  FakeRangeArray() : FakeObject("ranges") {}
  HRESULT get_Length(int* length) {
    if (HRESULT result = world->call("Ranges.Length"); FAILED(result)) return result;
    *length = world->script.ranges;
    return S_OK;
  }
  HRESULT GetElement(int index, FakeRange** range) {
    world->calls.push_back("Ranges.GetElement(" + std::to_string(index) + ")");
    if (world->script.fail == "Ranges.GetElement") return E_FAIL;
    *range = world->hands_nothing("Ranges.GetElement") ? nullptr : new FakeRange("range");
    return S_OK;
  }
};

class FakeTextPattern final : public FakeObject {
 public:
  FakeTextPattern() : FakeObject("pattern") {}
  HRESULT GetSelection(FakeRangeArray** ranges) {
    if (HRESULT result = world->call("Pattern.GetSelection"); FAILED(result)) return result;
    *ranges = world->hands_nothing("Pattern.GetSelection") ? nullptr : new FakeRangeArray;
    return S_OK;
  }
};

class FakeElement final : public FakeObject {
 public:
  FakeElement() : FakeObject("element") {}
  HRESULT get_CurrentIsPassword(BOOL* password) {
    if (HRESULT result = world->call("Element.IsPassword"); FAILED(result)) return result;
    *password = world->script.password;
    return S_OK;
  }
  HRESULT GetCurrentPatternAs(PATTERNID pattern, REFIID iid, void** object) {
    world->calls.push_back(pattern == UIA_TextPatternId && iid == IID_IUIAutomationTextPattern
                               ? "Element.GetPattern(Text)"
                               : "Element.GetPattern(other)");
    if (world->script.fail == "Element.GetPattern") return E_FAIL;
    *object = world->hands_nothing("Element.GetPattern") ? nullptr : new FakeTextPattern;
    return S_OK;
  }
};

class FakeAutomation {
 public:
  HRESULT GetFocusedElement(FakeElement** element) {
    if (HRESULT result = world->call("Automation.GetFocusedElement"); FAILED(result)) return result;
    *element = world->hands_nothing("Automation.GetFocusedElement") ? nullptr : new FakeElement;
    return S_OK;
  }
};

struct FakeUia {
  using Automation = FakeAutomation;
  using Element = FakeElement;
  using TextPattern = FakeTextPattern;
  using RangeArray = FakeRangeArray;
  using Range = FakeRange;
  static constexpr TextUnit paragraph_unit = TextUnit_Paragraph;
  static const IID& text_pattern_iid() { return IID_IUIAutomationTextPattern; }
  static void free_string(BSTR text) {
    --world->strings_out;
    SysFreeString(text);
  }
  static UINT string_length(BSTR text) { return SysStringLen(text); }
};

struct StepRun {
  World world;
  UiaReading reading;
};

StepRun run_steps(Script script) {
  StepRun out;
  out.world.script = std::move(script);
  world = &out.world;
  FakeAutomation automation;
  out.reading = read_focused_selection<FakeUia>(automation);
  world = nullptr;
  return out;
}

const std::vector<std::string> kEveryStep{
    "Automation.GetFocusedElement", "Element.IsPassword", "Element.GetPattern(Text)", "Pattern.GetSelection",
    "Ranges.Length", "Ranges.GetElement(0)", "Range.GetText", "Range.Clone", "Paragraph.Expand(Paragraph)",
    "Paragraph.GetText"};

TEST(UiaSteps, ReadsTheFirstRangeAndItsParagraphInOrderAndReleasesEverything) {
  Script script;
  script.ranges = 3;  // a multiple selection: the first range only
  const StepRun result = run_steps(script);
  EXPECT_EQ(result.world.calls, kEveryStep);
  EXPECT_EQ(result.reading.outcome, UiaReading::Outcome::text);
  EXPECT_EQ(result.reading.text, "word");
  EXPECT_EQ(result.reading.context, "A word in its paragraph.\r\n");  // untrimmed
  EXPECT_EQ(result.world.text_limits, (std::vector<int>{1000, 2400}));
  EXPECT_EQ(result.world.held(), 0);
  EXPECT_EQ(result.world.strings_out, 0);
}

TEST(UiaSteps, PasswordFieldIsNeitherReadNorCopied) {
  Script script;
  script.password = TRUE;
  const StepRun result = run_steps(script);
  EXPECT_EQ(result.world.calls, (std::vector<std::string>{"Automation.GetFocusedElement", "Element.IsPassword"}));
  EXPECT_EQ(result.reading.outcome, UiaReading::Outcome::password);
  EXPECT_FALSE(result.reading.text.has_value());
  EXPECT_EQ(result.world.held(), 0);
}

TEST(UiaSteps, EachFailureBeforeTheTextFallsBackToTheCopyAndReleasesWhatWasTaken) {
  struct Case {
    Script script;
    std::size_t calls_made;  // how far along kEveryStep the steps went
  };
  const auto failing = [](std::string name) { Script s; s.fail = std::move(name); return s; };
  const auto empty = [](std::string name) { Script s; s.empty = std::move(name); return s; };
  const auto with = [](auto change) { Script s; change(s); return s; };
  const Case cases[] = {
      {failing("Automation.GetFocusedElement"), 1},
      {empty("Automation.GetFocusedElement"), 1},
      {failing("Element.IsPassword"), 2},
      {failing("Element.GetPattern"), 3},
      {empty("Element.GetPattern"), 3},
      {failing("Pattern.GetSelection"), 4},
      {empty("Pattern.GetSelection"), 4},
      {failing("Ranges.Length"), 5},
      {with([](Script& s) { s.ranges = 0; }), 5},
      {failing("Ranges.GetElement"), 6},
      {empty("Ranges.GetElement"), 6},
      {failing("Range.GetText"), 7},
      {empty("Range.GetText"), 7},
      {with([](Script& s) { s.selection = L" \t\r\n"; }), 7},  // blank after the text rule
  };
  for (const Case& c : cases) {
    const StepRun result = run_steps(c.script);
    const std::string label = c.script.fail + c.script.empty + " after " + std::to_string(c.calls_made);
    EXPECT_EQ(result.reading.outcome, UiaReading::Outcome::fall_back) << label;
    EXPECT_FALSE(result.reading.text.has_value()) << label;
    EXPECT_EQ(result.world.calls, std::vector<std::string>(kEveryStep.begin(), kEveryStep.begin() + c.calls_made))
        << label;
    EXPECT_EQ(result.world.held(), 0) << label;
    EXPECT_EQ(result.world.strings_out, 0) << label;
  }
}

TEST(UiaSteps, ParagraphFailuresLeaveTheTextWithoutContext) {
  const auto failing = [](std::string name) { Script s; s.fail = std::move(name); return s; };
  const auto with = [](auto change) { Script s; change(s); return s; };
  const Script cases[] = {
      failing("Range.Clone"),
      with([](Script& s) { s.empty = "Range.Clone"; }),
      failing("Paragraph.Expand"),
      failing("Paragraph.GetText"),
      with([](Script& s) { s.empty = "Paragraph.GetText"; }),
      with([](Script& s) { s.paragraph = L" \u3000\r\n"; }),  // blank
  };
  for (const Script& script : cases) {
    const StepRun result = run_steps(script);
    EXPECT_EQ(result.reading.outcome, UiaReading::Outcome::text) << script.fail << script.empty;
    EXPECT_EQ(result.reading.text, "word");
    EXPECT_FALSE(result.reading.context.has_value()) << script.fail << script.empty;
    EXPECT_EQ(result.world.held(), 0) << script.fail << script.empty;
    EXPECT_EQ(result.world.strings_out, 0);
  }
}

TEST(UiaSteps, SelectionIsCutByTheTextRuleAndSurrogatesSurvive) {
  Script script;
  script.selection = std::wstring(1000, L'a');
  EXPECT_EQ(run_steps(script).reading.text, std::string(1000, 'a'));
  script.selection = L"\xD83D\xDE00 \xD83D";  // a pair, then a lone high surrogate
  EXPECT_EQ(run_steps(script).reading.text, "\xF0\x9F\x98\x80 \xEF\xBF\xBD");
}

}  // namespace
}  // namespace skrivo::windows_platform
