// The UI Automation steps against fakes of its interfaces: Wine has no CUIAutomation, and a
// fake is the only way to make each call fail in turn.
#include <gtest/gtest.h>

#include <UIAutomationClient.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "uia_focused_text.hpp"

namespace skrivo::windows_platform {
namespace {

// An element as the fakes hand it out, with the elements below it. A call on an element other
// than the focused one is named after it ("doc:Element.IsPassword").
struct Node {
  std::string name;
  BOOL password = FALSE;
  bool pattern = true;  // a text pattern
  int ranges = 1;
  std::wstring selection;  // empty: a caret
  std::wstring paragraph;
  std::vector<Node> children;
};

// Which call fails (or answers "nothing"), the focused element and the clock.
struct Script : Node {
  Script() {
    selection = L"  word ";
    paragraph = L"A word in its paragraph.\r\n";
  }
  std::string fail;                     // a call's name: it returns E_FAIL
  std::string empty;                    // a call's name: it succeeds without an object
  std::chrono::milliseconds left{100};  // before the deadline when the read starts
  std::chrono::milliseconds tick{0};    // the clock moves on by this at every reading
};

// What every fake shares: the calls in order, the references held and the strings not freed.
struct World {
  Script script;
  std::vector<std::string> calls;
  std::map<std::string, int> references;  // by object
  int strings_out = 0;
  std::vector<int> text_limits;
  std::set<const void*> live;  // objects not yet released
  int released_used = 0;       // calls handed an object already released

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
  explicit FakeObject(std::string name) : name_(std::move(name)) {
    ++world->references[name_];
    world->live.insert(this);
  }
  virtual ~FakeObject() { world->live.erase(this); }
  ULONG Release() {
    --world->references[name_];
    const int left = --references_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 private:
  std::string name_;
  int references_ = 1;
};

std::string named(const Node& node, const std::string& call) {
  return node.name.empty() ? call : node.name + ":" + call;
}

BSTR fake_string(const std::wstring& text) {
  ++world->strings_out;
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

class FakeRange final : public FakeObject {
 public:
  FakeRange(const Node& node, bool paragraph)
      : FakeObject(named(node, paragraph ? "paragraph" : "range")),
        node_(node),
        paragraph_(paragraph) {}
  HRESULT GetText(int max_length, BSTR* text) {
    world->text_limits.push_back(max_length);
    const std::string name = named(node_, paragraph_ ? "Paragraph.GetText" : "Range.GetText");
    if (HRESULT result = world->call(name); FAILED(result)) return result;
    if (world->hands_nothing(name)) return S_OK;
    *text = fake_string(paragraph_ ? node_.paragraph : node_.selection);
    return S_OK;
  }
  HRESULT Clone(FakeRange** clone) {
    const std::string name = named(node_, "Range.Clone");
    if (HRESULT result = world->call(name); FAILED(result)) return result;
    *clone = world->hands_nothing(name) ? nullptr : new FakeRange(node_, true);
    return S_OK;
  }
  HRESULT ExpandToEnclosingUnit(TextUnit unit) {
    world->calls.push_back(named(node_, unit == TextUnit_Paragraph ? "Paragraph.Expand(Paragraph)"
                                                                   : "Paragraph.Expand(other)"));
    return world->script.fail == named(node_, "Paragraph.Expand") ? E_FAIL : S_OK;
  }

 private:
  const Node& node_;
  bool paragraph_;
};

class FakeRangeArray final : public FakeObject {
 public:
  explicit FakeRangeArray(const Node& node) : FakeObject(named(node, "ranges")), node_(node) {}
  HRESULT get_Length(int* length) {
    if (HRESULT result = world->call(named(node_, "Ranges.Length")); FAILED(result)) return result;
    *length = node_.ranges;
    return S_OK;
  }
  HRESULT GetElement(int index, FakeRange** range) {
    world->calls.push_back(named(node_, "Ranges.GetElement(" + std::to_string(index) + ")"));
    if (world->script.fail == named(node_, "Ranges.GetElement")) return E_FAIL;
    *range = world->hands_nothing(named(node_, "Ranges.GetElement")) ? nullptr
                                                                     : new FakeRange(node_, false);
    return S_OK;
  }

 private:
  const Node& node_;
};

class FakeTextPattern final : public FakeObject {
 public:
  explicit FakeTextPattern(const Node& node) : FakeObject(named(node, "pattern")), node_(node) {}
  HRESULT GetSelection(FakeRangeArray** ranges) {
    const std::string name = named(node_, "Pattern.GetSelection");
    if (HRESULT result = world->call(name); FAILED(result)) return result;
    *ranges = world->hands_nothing(name) ? nullptr : new FakeRangeArray(node_);
    return S_OK;
  }

 private:
  const Node& node_;
};

class FakeElement final : public FakeObject {
 public:
  // `index` among the children of `parent`; no parent for the focused element.
  FakeElement(const Node& node, const Node* parent, std::size_t index)
      : FakeObject(named(node, "element")), node_(node), parent_(parent), index_(index) {}
  HRESULT get_CurrentIsPassword(BOOL* password) {
    if (HRESULT result = world->call(named(node_, "Element.IsPassword")); FAILED(result))
      return result;
    *password = node_.password;
    return S_OK;
  }
  HRESULT GetCurrentPatternAs(PATTERNID pattern, REFIID iid, void** object) {
    world->calls.push_back(
        named(node_, pattern == UIA_TextPatternId && iid == IID_IUIAutomationTextPattern
                         ? "Element.GetPattern(Text)"
                         : "Element.GetPattern(other)"));
    const std::string name = named(node_, "Element.GetPattern");
    if (world->script.fail == name) return E_FAIL;
    *object = world->hands_nothing(name) || !node_.pattern ? nullptr : new FakeTextPattern(node_);
    return S_OK;
  }

  const Node& node() const { return node_; }
  std::string who() const { return node_.name.empty() ? "focus" : node_.name; }
  // The element after this one among its parent's children, if any.
  FakeElement* next() const {
    if (parent_ == nullptr || index_ + 1 >= parent_->children.size()) return nullptr;
    return new FakeElement(parent_->children[index_ + 1], parent_, index_ + 1);
  }
  FakeElement* first_child() const {
    return node_.children.empty() ? nullptr : new FakeElement(node_.children.front(), &node_, 0);
  }

 private:
  const Node& node_;
  const Node* parent_;
  std::size_t index_;
};

class FakeWalker final : public FakeObject {
 public:
  FakeWalker() : FakeObject("walker") {}
  HRESULT GetFirstChildElement(FakeElement* element, FakeElement** first) {
    if (!world->live.contains(element)) return handed_released();
    const std::string name = "Walker.FirstChild(" + element->who() + ")";
    if (HRESULT result = world->call(name); FAILED(result)) return result;
    *first = world->hands_nothing(name) ? nullptr : element->first_child();
    return S_OK;
  }
  HRESULT GetNextSiblingElement(FakeElement* element, FakeElement** next) {
    if (!world->live.contains(element)) return handed_released();
    const std::string name = "Walker.NextSibling(" + element->who() + ")";
    if (HRESULT result = world->call(name); FAILED(result)) return result;
    *next = world->hands_nothing(name) ? nullptr : element->next();
    return S_OK;
  }

 private:
  static HRESULT handed_released() {
    ++world->released_used;
    return E_POINTER;
  }
};

class FakeAutomation {
 public:
  HRESULT GetFocusedElement(FakeElement** element) {
    if (HRESULT result = world->call("Automation.GetFocusedElement"); FAILED(result)) return result;
    *element = world->hands_nothing("Automation.GetFocusedElement")
                   ? nullptr
                   : new FakeElement(world->script, nullptr, 0);
    return S_OK;
  }
  HRESULT get_ControlViewWalker(FakeWalker** walker) {
    if (HRESULT result = world->call("Automation.ControlViewWalker"); FAILED(result)) return result;
    *walker = world->hands_nothing("Automation.ControlViewWalker") ? nullptr : new FakeWalker;
    return S_OK;
  }
};

struct FakeUia {
  using Automation = FakeAutomation;
  using Element = FakeElement;
  using TextPattern = FakeTextPattern;
  using RangeArray = FakeRangeArray;
  using Range = FakeRange;
  using Walker = FakeWalker;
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
  const UiaClock::time_point start{std::chrono::hours(1)};
  int readings = 0;
  const auto now = [&] { return start + readings++ * out.world.script.tick; };
  out.reading = read_focused_selection<FakeUia>(automation, now, start + out.world.script.left);
  world = nullptr;
  return out;
}

const std::vector<std::string> kEveryStep{"Automation.GetFocusedElement",
                                          "Element.IsPassword",
                                          "Element.GetPattern(Text)",
                                          "Pattern.GetSelection",
                                          "Ranges.Length",
                                          "Ranges.GetElement(0)",
                                          "Range.GetText",
                                          "Range.Clone",
                                          "Paragraph.Expand(Paragraph)",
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
  EXPECT_EQ(result.world.calls,
            (std::vector<std::string>{"Automation.GetFocusedElement", "Element.IsPassword"}));
  EXPECT_EQ(result.reading.outcome, UiaReading::Outcome::password);
  EXPECT_FALSE(result.reading.text.has_value());
  EXPECT_EQ(result.world.held(), 0);
}

// After the focused element gave no selection: the walk, which finds it has no children.
const std::vector<std::string> kWalkOfNoChildren{"Automation.ControlViewWalker",
                                                 "Walker.FirstChild(focus)"};

TEST(UiaSteps, EachFailureBeforeTheTextFallsBackToTheCopyAndReleasesWhatWasTaken) {
  struct Case {
    Script script;
    std::size_t calls_made;  // how far along kEveryStep the steps went
    bool walks = true;       // then down from the focused element, which has no children
  };
  const auto failing = [](std::string name) {
    Script s;
    s.fail = std::move(name);
    return s;
  };
  const auto empty = [](std::string name) {
    Script s;
    s.empty = std::move(name);
    return s;
  };
  const auto with = [](auto change) {
    Script s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {failing("Automation.GetFocusedElement"), 1, false},
      {empty("Automation.GetFocusedElement"), 1, false},
      {failing("Element.IsPassword"), 2, false},  // perhaps a password field: not gone into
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
    const std::string label =
        c.script.fail + c.script.empty + " after " + std::to_string(c.calls_made);
    EXPECT_EQ(result.reading.outcome, UiaReading::Outcome::fall_back) << label;
    EXPECT_FALSE(result.reading.text.has_value()) << label;
    std::vector<std::string> calls(kEveryStep.begin(), kEveryStep.begin() + c.calls_made);
    if (c.walks) calls.insert(calls.end(), kWalkOfNoChildren.begin(), kWalkOfNoChildren.end());
    EXPECT_EQ(result.world.calls, calls) << label;
    EXPECT_EQ(result.world.held(), 0) << label;
    EXPECT_EQ(result.world.strings_out, 0) << label;
  }
}

TEST(UiaSteps, ParagraphFailuresLeaveTheTextWithoutContext) {
  const auto failing = [](std::string name) {
    Script s;
    s.fail = std::move(name);
    return s;
  };
  const auto with = [](auto change) {
    Script s;
    change(s);
    return s;
  };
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

// The elements below a focused container.
Node pane(std::string name, std::vector<Node> children) {
  Node node;
  node.name = std::move(name);
  node.pattern = false;
  node.children = std::move(children);
  return node;
}

Node document(std::string name, const std::wstring& selection, std::vector<Node> children = {}) {
  Node node;
  node.name = std::move(name);
  node.selection = selection;
  node.paragraph = L"Around " + selection + L", its paragraph.";
  node.children = std::move(children);
  return node;
}

Node caret(std::string name, std::vector<Node> children = {}) {
  return document(std::move(name), L"", std::move(children));
}

Node password_field(std::string name) {
  Node node = document(std::move(name), L"hunter2");
  node.password = TRUE;
  return node;
}

// `bottom` `levels` below the focused element, under panes level1, level2...
Node nested(int levels, Node bottom) {
  for (int level = levels - 1; level >= 1; --level)
    bottom = pane("level" + std::to_string(level), {std::move(bottom)});
  return bottom;
}

// `count` elements side by side, the last one `last`, the others carets.
std::vector<Node> side_by_side(int count, Node last) {
  std::vector<Node> nodes;
  for (int i = 1; i < count; ++i) nodes.push_back(caret("caret" + std::to_string(i)));
  nodes.push_back(std::move(last));
  return nodes;
}

Script focused_pane(std::vector<Node> children) {
  Script script;
  script.pattern = false;
  script.children = std::move(children);
  return script;
}

template <class Element, class Change>
Element changed(Element element, Change change) {
  change(element);
  return element;
}

bool called(const StepRun& run, const std::string& call) {
  return std::find(run.world.calls.begin(), run.world.calls.end(), call) != run.world.calls.end();
}

TEST(UiaSteps, FocusedPaneLeadsThroughTheWalkerToItsDocumentsSelectionInOrder) {
  const StepRun result = run_steps(focused_pane({document("doc", L" word ")}));
  EXPECT_EQ(
      result.world.calls,
      (std::vector<std::string>{
          "Automation.GetFocusedElement", "Element.IsPassword", "Element.GetPattern(Text)",
          "Automation.ControlViewWalker", "Walker.FirstChild(focus)", "doc:Element.IsPassword",
          "doc:Element.GetPattern(Text)", "doc:Pattern.GetSelection", "doc:Ranges.Length",
          "doc:Ranges.GetElement(0)", "doc:Range.GetText", "doc:Range.Clone",
          "doc:Paragraph.Expand(Paragraph)", "doc:Paragraph.GetText"}));
  EXPECT_EQ(result.reading.outcome, UiaReading::Outcome::text);
  EXPECT_EQ(result.reading.text, "word");
  EXPECT_EQ(result.reading.context, "Around  word , its paragraph.");
  EXPECT_EQ(result.world.text_limits, (std::vector<int>{1000, 2400}));
  EXPECT_EQ(result.world.held(), 0);
  EXPECT_EQ(result.world.strings_out, 0);
  EXPECT_EQ(result.world.released_used, 0);
}

TEST(UiaSteps,
     WithoutASelectionOfItsOwnTheFocusedElementsFirstDescendantWithOneIsReadWithinTheBounds) {
  using Outcome = UiaReading::Outcome;
  using namespace std::chrono_literals;
  struct Case {
    std::string label;
    Script script;
    Outcome outcome;
    std::optional<std::string> text;  // read with its paragraph, unless `context` is false
    std::vector<std::string> never;   // calls that must not be made
    bool context = true;
  };
  const auto failing = [](std::string name, Script script) {
    script.fail = std::move(name);
    return script;
  };
  const Case cases[] = {
      {"a document in the focused pane",
       focused_pane({document("doc", L"word")}),
       Outcome::text,
       "word",
       {}},
      {"two levels down",
       focused_pane({pane("frame", {document("doc", L"deep")})}),
       Outcome::text,
       "deep",
       {}},
      {"past a caret to the next sibling",
       focused_pane({caret("first"), document("second", L"picked")}),
       Outcome::text,
       "picked",
       {}},
      {"past a pattern without ranges",
       focused_pane({changed(document("first", L"hidden"), [](Node& n) { n.ranges = 0; }),
                     document("second", L"picked")}),
       Outcome::text,
       "picked",
       {"first:Ranges.GetElement(0)"}},
      {"past a blank selection",
       focused_pane({document("first", L" \r\n"), document("second", L"picked")}),
       Outcome::text,
       "picked",
       {}},
      {"from a focused text element with a caret",
       changed(Script{},
               [](Script& s) {
                 s.selection = L"";
                 s.children = {document("doc", L"word")};
               }),
       Outcome::text,
       "word",
       {}},
      {"from a focused text element without ranges",
       changed(Script{},
               [](Script& s) {
                 s.ranges = 0;
                 s.children = {document("doc", L"word")};
               }),
       Outcome::text,
       "word",
       {}},
      {"the first in tree order: a nephew before an uncle",
       focused_pane({pane("aunt", {document("nephew", L"first")}), document("uncle", L"second")}),
       Outcome::text,
       "first",
       {"uncle:Element.IsPassword"}},
      {"the first in tree order: a parent before its child",
       focused_pane({document("parent", L"outer", {document("child", L"inner")})}),
       Outcome::text,
       "outer",
       {"Walker.FirstChild(parent)"}},
      {"8 levels down",
       focused_pane({nested(8, document("bottom", L"deep"))}),
       Outcome::text,
       "deep",
       {}},
      {"9 levels down: past the depth bound",
       focused_pane({nested(9, document("bottom", L"deep"))}),
       Outcome::fall_back,
       std::nullopt,
       {"Walker.FirstChild(level8)", "bottom:Element.IsPassword"}},
      {"the 200th element",
       focused_pane(side_by_side(200, document("last", L"far"))),
       Outcome::text,
       "far",
       {}},
      {"the 201st element: past the element bound",
       focused_pane(side_by_side(201, document("last", L"far"))),
       Outcome::fall_back,
       std::nullopt,
       {"last:Element.IsPassword"}},
      {"the 201st element in tree order, below others",
       focused_pane(
           {pane("outer", side_by_side(199, caret("caret199"))), document("last", L"far")}),
       Outcome::fall_back,
       std::nullopt,
       {"last:Element.IsPassword"}},
      {"the deadline passed before the walk",
       changed(focused_pane({document("doc", L"word")}), [](Script& s) { s.left = 0ms; }),
       Outcome::fall_back,
       std::nullopt,
       {"Automation.ControlViewWalker"}},
      {"the third element before the deadline",
       changed(focused_pane(side_by_side(3, document("last", L"soon"))),
               [](Script& s) { s.tick = 30ms; }),
       Outcome::text,
       "soon",
       {}},
      {"the fourth element past the deadline",
       changed(focused_pane(side_by_side(4, document("last", L"late"))),
               [](Script& s) { s.tick = 30ms; }),
       Outcome::fall_back,
       std::nullopt,
       {"last:Element.IsPassword"}},
      {"a password field below: neither read nor gone into",
       focused_pane({pane("form", {password_field("pin")})}),
       Outcome::fall_back,
       std::nullopt,
       {"pin:Element.GetPattern(Text)", "Walker.FirstChild(pin)"}},
      {"past a password field to a selection",
       focused_pane({password_field("pin"), document("doc", L"word")}),
       Outcome::text,
       "word",
       {"pin:Element.GetPattern(Text)", "Walker.FirstChild(pin)"}},
      {"a selection before a password field",
       focused_pane({document("doc", L"word"), password_field("pin")}),
       Outcome::text,
       "word",
       {"pin:Element.IsPassword"}},
      {"no walker",
       failing("Automation.ControlViewWalker", focused_pane({document("doc", L"word")})),
       Outcome::fall_back,
       std::nullopt,
       {"doc:Element.IsPassword"}},
      {"an empty walker",
       changed(focused_pane({document("doc", L"word")}),
               [](Script& s) { s.empty = "Automation.ControlViewWalker"; }),
       Outcome::fall_back,
       std::nullopt,
       {"doc:Element.IsPassword"}},
      {"the focused element's children fail",
       failing("Walker.FirstChild(focus)", focused_pane({document("doc", L"word")})),
       Outcome::fall_back,
       std::nullopt,
       {"doc:Element.IsPassword"}},
      {"one branch's children fail, the next holds it",
       failing("Walker.FirstChild(broken)",
               focused_pane(
                   {pane("broken", {document("hidden", L"hidden")}), document("doc", L"word")})),
       Outcome::text,
       "word",
       {"hidden:Element.IsPassword"}},
      {"one branch's siblings fail, the parent's next holds it",
       failing("Walker.NextSibling(first)",
               focused_pane({pane("group", {caret("first"), document("lost", L"lost")}),
                             document("doc", L"word")})),
       Outcome::text,
       "word",
       {"lost:Element.IsPassword"}},
      {"a branch that cannot tell a password field is left out",
       failing("odd:Element.IsPassword",
               focused_pane({document("odd", L"odd", {document("under", L"under")}),
                             document("doc", L"word")})),
       Outcome::text,
       "word",
       {"odd:Element.GetPattern(Text)", "Walker.FirstChild(odd)"}},
      {"a selection that fails leaves the children searched",
       failing("doc:Pattern.GetSelection",
               focused_pane({document("doc", L"outer", {document("inner", L"inner")})})),
       Outcome::text,
       "inner",
       {}},
      {"a text that fails leaves the next sibling",
       failing("first:Range.GetText",
               focused_pane({document("first", L"first"), document("doc", L"word")})),
       Outcome::text,
       "word",
       {}},
      {"a paragraph that fails leaves the text",
       failing("doc:Paragraph.GetText", focused_pane({document("doc", L"word")})),
       Outcome::text,
       "word",
       {},
       false},
  };
  for (const Case& c : cases) {
    const StepRun result = run_steps(c.script);
    EXPECT_EQ(result.reading.outcome, c.outcome) << c.label;
    EXPECT_EQ(result.reading.text, c.text) << c.label;
    const std::optional<std::string> context =
        c.text && c.context ? std::optional<std::string>("Around " + *c.text + ", its paragraph.")
                            : std::nullopt;
    EXPECT_EQ(result.reading.context, context) << c.label;
    for (const std::string& call : c.never)
      EXPECT_FALSE(called(result, call)) << c.label << ": " << call;
    EXPECT_EQ(result.world.held(), 0) << c.label;
    EXPECT_EQ(result.world.strings_out, 0) << c.label;
    EXPECT_EQ(result.world.released_used, 0) << c.label;
  }
}

TEST(UiaSteps, SearchBoundsStopAtTheirLimits) {
  using namespace std::chrono_literals;
  const UiaClock::time_point deadline{1h};
  struct Visit {
    int visited;
    UiaClock::time_point now;
    bool may;
  };
  const Visit visits[] = {
      {0, deadline - 100ms, true}, {199, deadline - 1ms, true}, {200, deadline - 100ms, false},
      {0, deadline, false},        {0, deadline + 1ms, false},
  };
  for (const Visit& v : visits) {
    EXPECT_EQ(uia_search_may_visit(v.visited, v.now, deadline), v.may)
        << v.visited << " at " << (v.now - deadline).count();
  }
  const std::pair<int, bool> depths[] = {{0, true}, {7, true}, {8, false}, {9, false}};
  for (const auto& [depth, goes_below] : depths)
    EXPECT_EQ(uia_search_goes_below(depth), goes_below) << depth;
}

}  // namespace
}  // namespace skrivo::windows_platform
