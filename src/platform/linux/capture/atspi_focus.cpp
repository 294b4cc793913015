#include "atspi_focus.hpp"

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "capture/absent_apps.hpp"
#include "capture/selection_text.hpp"
#include "util/trace.hpp"

namespace skrivo::platform {
namespace {

constexpr int kMostNodesSearched = 400;
// How far below a focused container the text holding the selection is looked for: a document
// frame holds its pages, a panel its paragraphs, each a level or two down.
constexpr int kMostLevelsBelowFocus = 6;
// How long an application missing from the bus is not asked for again.
constexpr std::chrono::seconds kAbsentMemory{10};
// While the shortcut's key grab is held, GTK applications report that they lost the focus and
// report it back some tens of milliseconds later: a read that finds no focus waits this long
// for it to come back, asking again at this pace.
constexpr std::chrono::milliseconds kFocusReturn{100};
constexpr std::chrono::milliseconds kFocusAskAgain{15};

using Clock = std::chrono::steady_clock;

// libatspi keeps process-wide state, shared with GTK's own accessibility bridge in this program,
// which runs on the GTK thread: the bus connection is one for both. Every call is made there
// (see read_accessible_selection), one capture at a time.
std::mutex& atspi_lock() {
  static std::mutex lock;
  return lock;
}

bool atspi_ready() {
  static bool ready = false;
  static std::once_flag once;
  std::call_once(once, [] {
    // Without a reachable accessibility bus the library's start-up goes on with no connection
    // and libdbus aborts the process: look for the bus first.
    if (atspi_get_a11y_bus() == nullptr) return;
    const int status = atspi_init();
    ready = status == 0 || status == 1;
  });
  return ready;
}

template <class T>
struct Unref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using Ref = std::unique_ptr<T, Unref<T>>;

// A reference of our own to an object someone else holds.
AtspiAccessible* another_ref(AtspiAccessible* node) {
  return node != nullptr ? static_cast<AtspiAccessible*>(g_object_ref(node)) : nullptr;
}

struct Search {
  Clock::time_point deadline;
  int nodes = 0;
  bool failed = false;  // a call failed or timed out: give up on the bus for this capture

  bool over() const { return failed || nodes > kMostNodesSearched || Clock::now() > deadline; }
  void check(GError* error) {
    if (error != nullptr) {
      failed = true;
      g_error_free(error);
    }
  }
};

bool has_state(AtspiAccessible* node, AtspiStateType state) {
  Ref<AtspiStateSet> states(atspi_accessible_get_state_set(node));
  return states && atspi_state_set_contains(states.get(), state);
}

// The focused descendant through the collection interface, in one call where the application
// offers it.
AtspiAccessible* focused_by_collection(AtspiAccessible* window) {
  Ref<AtspiCollection> collection(atspi_accessible_get_collection_iface(window));
  if (!collection) return nullptr;
  Ref<AtspiStateSet> wanted(atspi_state_set_new(nullptr));
  atspi_state_set_add(wanted.get(), ATSPI_STATE_FOCUSED);
  Ref<AtspiMatchRule> rule(atspi_match_rule_new(
      wanted.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, nullptr,
      ATSPI_Collection_MATCH_NONE, nullptr, ATSPI_Collection_MATCH_NONE, FALSE));
  GError* error = nullptr;
  GArray* found = atspi_collection_get_matches(
      collection.get(), rule.get(), ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
  if (error != nullptr) {
    g_error_free(error);  // not offered: the walk below still may find it
    return nullptr;
  }
  AtspiAccessible* out = nullptr;
  if (found != nullptr) {
    if (found->len > 0) out = another_ref(g_array_index(found, AtspiAccessible*, 0));
    for (guint i = 0; i < found->len; ++i)
      g_object_unref(g_array_index(found, AtspiAccessible*, i));
    g_array_free(found, TRUE);
  }
  return out;
}

// Depth first, bounded in nodes and time.
AtspiAccessible* focused_by_walk(AtspiAccessible* node, Search& search) {
  if (search.over()) return nullptr;
  ++search.nodes;
  if (has_state(node, ATSPI_STATE_FOCUSED)) return another_ref(node);
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(node, &error);
  search.check(error);
  for (gint i = 0; i < count && !search.over(); ++i) {
    error = nullptr;
    Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &error));
    search.check(error);
    if (!child) continue;
    if (AtspiAccessible* found = focused_by_walk(child.get(), search)) return found;
  }
  return nullptr;
}

bool holds_selection(AtspiAccessible* node, Search& search) {
  Ref<AtspiText> text(atspi_accessible_get_text_iface(node));
  if (!text) return false;
  GError* error = nullptr;
  const gint selections = atspi_text_get_n_selections(text.get(), &error);
  search.check(error);
  return selections > 0;
}

AtspiAccessible* selection_holder(AtspiAccessible* node, Search& search, int depth);

// Where the focused object is a container without a selection of its own (a document frame around
// its pages, a panel around its paragraphs), the first text below it in tree order that holds one.
// Children that say they are focused go first, as the paragraph with the caret does. Bounded in
// depth, nodes and time.
AtspiAccessible* selection_below(AtspiAccessible* node, Search& search, int depth = 0) {
  // A table or a long list lays out its children only as they are shown: not searched.
  if (depth >= kMostLevelsBelowFocus || has_state(node, ATSPI_STATE_MANAGES_DESCENDANTS))
    return nullptr;
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(node, &error);
  search.check(error);
  std::vector<Ref<AtspiAccessible>> focused_first;
  std::vector<Ref<AtspiAccessible>> others;
  for (gint i = 0; i < count && !search.over(); ++i) {
    ++search.nodes;
    error = nullptr;
    Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &error));
    search.check(error);
    if (!child) continue;
    (has_state(child.get(), ATSPI_STATE_FOCUSED) ? focused_first : others)
        .push_back(std::move(child));
  }
  for (auto* group : {&focused_first, &others}) {
    for (const Ref<AtspiAccessible>& child : *group) {
      if (AtspiAccessible* found = selection_holder(child.get(), search, depth + 1)) return found;
    }
  }
  return nullptr;
}

// The object itself when its text holds a selection, else the first below it that does.
AtspiAccessible* selection_holder(AtspiAccessible* node, Search& search, int depth) {
  if (search.over()) return nullptr;
  if (holds_selection(node, search)) return another_ref(node);
  return selection_below(node, search, depth);
}

// A listener for one kind of event on the bus; none when the bus refused it.
Ref<AtspiEventListener> listen_to(const char* event, AtspiEventListenerCB heard, void* data) {
  Ref<AtspiEventListener> listener(atspi_event_listener_new(heard, data, nullptr));
  GError* error = nullptr;
  if (!atspi_event_listener_register(listener.get(), event, &error)) {
    if (error != nullptr) g_error_free(error);
    listener.reset();
  }
  return listener;
}

// The bus name of the application an object belongs to.
const char* bus_name(AtspiAccessible* node) {
  return node->parent.app != nullptr ? node->parent.app->bus_name : nullptr;
}

// The process behind each application on the bus, by its bus name. A bus name is never given
// twice while the bus runs, so what was learnt once stays true; asking the bus costs a round trip
// per application at every press.
class ProcessOfBusName {
 public:
  std::optional<guint> find(AtspiAccessible* app) const {
    const char* name = bus_name(app);
    if (name == nullptr) return std::nullopt;
    auto it = pids_.find(name);
    if (it == pids_.end()) return std::nullopt;
    return it->second;
  }
  void keep(AtspiAccessible* app, guint pid) {
    const char* name = bus_name(app);
    if (name == nullptr) return;
    if (pids_.size() >= kMostKept) pids_.clear();  // applications come and go over a long session
    pids_.emplace(name, pid);
  }

 private:
  static constexpr std::size_t kMostKept = 512;
  std::unordered_map<std::string, guint> pids_;
};

// What was learnt of the bus names' processes, for the list and the focus follower alike.
ProcessOfBusName& known_processes() {
  static ProcessOfBusName known;  // under the lock
  return known;
}

// The process behind the application of `node`, asked of the bus the first time only.
std::optional<guint> process_of(AtspiAccessible* node, Search& search) {
  if (std::optional<guint> known = known_processes().find(node)) return known;
  if (search.over()) return std::nullopt;
  GError* error = nullptr;
  const guint pid = atspi_accessible_get_process_id(node, &error);
  if (error != nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  known_processes().keep(node, pid);
  return pid;
}

// The object each application last said took the focus, by its bus name, from the bus's focus
// events. While the shortcut's key grab is held a GTK application says it lost the focus, and it
// says so again tens of milliseconds later: a press reads the object the application last
// focused instead of asking at that instant. A loss is not kept, for that reason; a focus that
// really moved on is another object's gain.
class FocusFollower {
 public:
  static FocusFollower& get() {
    static FocusFollower follower;  // on the main thread
    return follower;
  }

  // `moved` hears the bus name of each application whose focus moved to another object.
  void start(void (*moved)(const std::string& app)) {
    if (listener_) return;
    moved_ = moved;
    listener_ = listen_to("object:state-changed:focused", &FocusFollower::on_event, this);
  }

  // The last two objects an application said took the focus, the latest first; nothing when it
  // has said nothing since the program started.
  struct Recent {
    Ref<AtspiAccessible> latest;
    Ref<AtspiAccessible> earlier;
  };
  // Those of the application with this bus name.
  Recent recent_of_app(const std::string& app) const {
    auto it = focused_.find(app);
    if (it == focused_.end() || !it->second.latest) return {};
    return Recent{Ref<AtspiAccessible>(another_ref(it->second.latest.get())),
                  Ref<AtspiAccessible>(another_ref(it->second.earlier.get()))};
  }

  // Those of the application of this process. Found among the applications that said something,
  // a press needs no list of the bus's applications.
  Recent recent_of_process(int pid, Search& search) const {
    // Copied first: a call to the bus lets its events in, and they change what is kept.
    std::vector<Recent> all;
    for (const auto& [name, focused] : focused_) {
      if (!focused.latest) continue;
      all.push_back(Recent{Ref<AtspiAccessible>(another_ref(focused.latest.get())),
                           Ref<AtspiAccessible>(another_ref(focused.earlier.get()))});
    }
    for (Recent& candidate : all) {
      const std::optional<guint> process = process_of(candidate.latest.get(), search);
      if (process && static_cast<int>(*process) == pid) return std::move(candidate);
    }
    return {};
  }

 private:
  static constexpr std::size_t kMostKept = 512;

  static void on_event(AtspiEvent* event, void* data) {
    auto& self = *static_cast<FocusFollower*>(data);
    if (event->detail1 == 1 && event->source != nullptr) {
      if (const char* name = bus_name(event->source)) {
        if (self.focused_.size() >= kMostKept) self.focused_.clear();  // applications come and go
        Recent& focused = self.focused_[name];
        if (focused.latest.get() != event->source) {
          focused.earlier = std::move(focused.latest);
          focused.latest.reset(another_ref(event->source));
          if (self.moved_ != nullptr) self.moved_(name);
        }
      }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }

  Ref<AtspiEventListener> listener_;
  void (*moved_)(const std::string& app) = nullptr;
  std::unordered_map<std::string, Recent> focused_;
};

// The applications on the bus with their processes, as the registry listed them.
struct BusApplication {
  Ref<AtspiAccessible> app;
  guint pid = 0;
};
struct ApplicationList {
  std::vector<BusApplication> applications;
  Clock::time_point made{};
  bool complete = false;  // every application was listed
};

// How long a list stays good: a read that waits for a focus the key grab took away asks again.
constexpr std::chrono::milliseconds kListFresh{500};

ApplicationList& listed() {
  static ApplicationList list;  // under the lock
  return list;
}

ApplicationList list_applications(Search& search) {
  ProcessOfBusName& known = known_processes();
  ApplicationList out;
  out.made = Clock::now();
  Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
  if (!desktop) return out;
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(desktop.get(), &error);
  search.check(error);
  for (gint i = 0; i < count && !search.over(); ++i) {
    error = nullptr;
    Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, &error));
    if (error != nullptr) {
      g_error_free(error);
      continue;
    }
    if (!app) continue;
    std::optional<guint> app_pid = known.find(app.get());
    if (!app_pid) {
      error = nullptr;
      app_pid = atspi_accessible_get_process_id(app.get(), &error);
      if (error != nullptr) {
        g_error_free(error);
        continue;
      }
      known.keep(app.get(), *app_pid);
    }
    out.applications.push_back(BusApplication{std::move(app), *app_pid});
  }
  out.complete = !search.over();
  return out;
}

// The application of the process, from a list made within the last half second when there is one.
AtspiAccessible* application_of(int pid, Search& search, bool& whole_bus_asked) {
  ApplicationList& list = listed();
  if (list.made + kListFresh < Clock::now()) list = list_applications(search);
  whole_bus_asked = list.complete;
  for (const BusApplication& entry : list.applications) {
    if (static_cast<int>(entry.pid) == pid) return another_ref(entry.app.get());
  }
  return nullptr;
}

AtspiAccessible* focused_of(AtspiAccessible* app, Search& search) {
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(app, &error);
  search.check(error);
  // The active window first; an application without one is searched whole.
  for (int pass = 0; pass < 2; ++pass) {
    for (gint i = 0; i < count && !search.over(); ++i) {
      error = nullptr;
      Ref<AtspiAccessible> window(atspi_accessible_get_child_at_index(app, i, &error));
      search.check(error);
      if (!window) continue;
      if (pass == 0 && !has_state(window.get(), ATSPI_STATE_ACTIVE)) continue;
      if (AtspiAccessible* found = focused_by_collection(window.get())) return found;
      if (AtspiAccessible* found = focused_by_walk(window.get(), search)) return found;
      if (pass == 0) return nullptr;
    }
  }
  return nullptr;
}

// The first selection of an object's text, with the object and its role.
struct Selected {
  Ref<AtspiAccessible> holder;
  Ref<AtspiText> text;
  gint start = 0;
  gint end = 0;
  AtspiRole role = ATSPI_ROLE_INVALID;
  std::string words;  // the selected characters, as many as a capture keeps
};

// Reads the selected characters into `found`; false when the bus did not give them.
bool read_selected_words(Selected& found) {
  GError* error = nullptr;
  // Offsets count characters: a character is at most two UTF-16 units, so this many is enough.
  gchar* selected = atspi_text_get_text(
      found.text.get(), found.start,
      std::min<gint>(found.end, found.start + static_cast<gint>(kSelectionUnits)), &error);
  if (error != nullptr || selected == nullptr) {
    if (error != nullptr) g_error_free(error);
    g_free(selected);
    return false;
  }
  found.words = selected;
  g_free(selected);
  return true;
}

// Where a web page's text holds another object, its text has one character in its place (the
// embedded-object mark), and the object behind it is reached through the text's links.
constexpr guint kEmbeddedObjectMark = 0xFFFC;
// A document's selection stands on its paragraph, a list's on its item and then on the item's text.
constexpr int kMostEmbeddedHops = 4;

std::optional<Selected> first_selection(Ref<AtspiAccessible> holder, AtspiRole role) {
  Selected out{std::move(holder), nullptr, 0, 0, role, {}};
  out.text.reset(atspi_accessible_get_text_iface(out.holder.get()));
  if (!out.text) return std::nullopt;
  GError* error = nullptr;
  AtspiRange* range = atspi_text_get_selection(out.text.get(), 0, &error);
  if (error != nullptr || range == nullptr) {
    if (error != nullptr) g_error_free(error);
    return std::nullopt;
  }
  out.start = range->start_offset;
  out.end = range->end_offset;
  g_free(range);
  if (out.end <= out.start) return std::nullopt;
  return out;
}

// The object that stands at a character of a text, through its link there.
AtspiAccessible* embedded_object_at(AtspiAccessible* holder, gint offset) {
  Ref<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(holder));
  if (!hypertext) return nullptr;
  GError* error = nullptr;
  const gint index = atspi_hypertext_get_link_index(hypertext.get(), offset, &error);
  if (error != nullptr || index < 0) {
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  Ref<AtspiHyperlink> link(atspi_hypertext_get_link(hypertext.get(), index, &error));
  if (error != nullptr || !link) {
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  AtspiAccessible* object = atspi_hyperlink_get_object(link.get(), 0, &error);
  if (error != nullptr) {
    g_error_free(error);
    return nullptr;
  }
  return object;
}

// The selection of the holder's text, followed down where it starts on an embedded object: a web
// browser's document reports its selection over the mark of the paragraph that holds the words.
// Nothing when the words were not reached. The words are read with it: their first character
// tells whether to go on.
std::optional<Selected> selection_in(Ref<AtspiAccessible> holder, AtspiRole role) {
  std::optional<Selected> found = first_selection(std::move(holder), role);
  for (int hop = 0; found; ++hop) {
    if (!read_selected_words(*found)) return std::nullopt;
    if (g_utf8_get_char(found->words.c_str()) != kEmbeddedObjectMark) return found;
    GError* error = nullptr;
    if (hop == kMostEmbeddedHops) return std::nullopt;
    Ref<AtspiAccessible> inner(embedded_object_at(found->holder.get(), found->start));
    if (!inner) return std::nullopt;
    const AtspiRole inner_role = atspi_accessible_get_role(inner.get(), &error);
    if (error != nullptr) {
      g_error_free(error);
      return std::nullopt;
    }
    if (inner_role == ATSPI_ROLE_PASSWORD_TEXT)
      return Selected{std::move(inner), nullptr, 0, 0, inner_role, {}};
    found = first_selection(std::move(inner), inner_role);
  }
  return std::nullopt;
}
}  // namespace

// Toolkits that do not report paragraphs still give their whole text.
static std::optional<std::string> paragraph_from_whole_text(AtspiText* text, gint offset) {
  constexpr gint kMostCharacters = 200000;
  GError* error = nullptr;
  const gint count = atspi_text_get_character_count(text, &error);
  if (error != nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  if (count <= 0 || count > kMostCharacters || offset < 0 || offset > count) return std::nullopt;
  gchar* whole = atspi_text_get_text(text, 0, count, &error);
  if (error != nullptr || whole == nullptr) {
    if (error != nullptr) g_error_free(error);
    g_free(whole);
    return std::nullopt;
  }
  const std::string all(whole);
  g_free(whole);
  return paragraph_in_whole_text(all, static_cast<std::size_t>(offset));
}

// A document viewer's page reports its lines as its paragraphs: the text around the selection.
static std::optional<std::string> laid_out_context(AtspiText* text, gint start, gint end) {
  GError* error = nullptr;
  const gint count = atspi_text_get_character_count(text, &error);
  if (error != nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  if (count <= 0 || start < 0) return std::nullopt;
  const CharacterSpan span =
      laid_out_context_span(static_cast<std::size_t>(start), static_cast<std::size_t>(end),
                            static_cast<std::size_t>(count));
  gchar* around =
      atspi_text_get_text(text, static_cast<gint>(span.begin), static_cast<gint>(span.end), &error);
  if (error != nullptr || around == nullptr) {
    if (error != nullptr) g_error_free(error);
    g_free(around);
    return std::nullopt;
  }
  std::optional<std::string> context = paragraph_context(around);
  g_free(around);
  return context;
}

namespace {

// A selection as it was read, with where it stands, so that a later read can check it still does.
struct Found {
  AccessibleSelection selection;
  Ref<AtspiAccessible> holder;  // the text that holds it; none for a password field
  gint start = 0;
  gint end = 0;
};

std::optional<Found> password_field() {
  Found out;
  out.selection.password = true;
  return out;
}

// The object to read from, of those an application last focused, and whether its own text was
// found to hold a selection on the way.
struct FocusChoice {
  Ref<AtspiAccessible> focus;
  std::optional<bool> holds;
};

FocusChoice choose_focus(FocusFollower::Recent recent, Search& search) {
  FocusChoice out{std::move(recent.latest), std::nullopt};
  if (out.focus && has_state(out.focus.get(), ATSPI_STATE_DEFUNCT)) out.focus.reset();
  if (!out.focus) return out;
  out.holds = holds_selection(out.focus.get(), search);
  // A window's root pane takes the focus as its window is activated again, while the text with
  // the caret, focused before it, still says it has the focus: that text is read.
  if (!*out.holds && recent.earlier && has_state(recent.earlier.get(), ATSPI_STATE_FOCUSED) &&
      holds_selection(recent.earlier.get(), search)) {
    out.focus = std::move(recent.earlier);
    out.holds = true;
  }
  return out;
}

// The selection in or below the focused object, with its paragraph.
std::optional<Found> read_from_focus(FocusChoice choice, Search& search) {
  GError* error = nullptr;
  AtspiRole role = atspi_accessible_get_role(choice.focus.get(), &error);
  if (error != nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  if (role == ATSPI_ROLE_PASSWORD_TEXT) return password_field();
  search.nodes = 0;  // the search below the focus has a budget of its own
  if (!choice.holds) choice.holds = holds_selection(choice.focus.get(), search);
  Ref<AtspiAccessible> holder(*choice.holds ? another_ref(choice.focus.get())
                                            : selection_below(choice.focus.get(), search));
  if (!holder) return std::nullopt;
  if (holder.get() != choice.focus.get()) {
    role = atspi_accessible_get_role(holder.get(), &error);
    if (error != nullptr) {
      g_error_free(error);
      return std::nullopt;
    }
    if (role == ATSPI_ROLE_PASSWORD_TEXT) return password_field();
  }
  std::optional<Selected> selected_range = selection_in(std::move(holder), role);
  if (!selected_range) return std::nullopt;
  if (selected_range->role == ATSPI_ROLE_PASSWORD_TEXT) return password_field();
  Found out;
  role = selected_range->role;
  AtspiText* const text = selected_range->text.get();
  out.start = selected_range->start;
  out.end = selected_range->end;
  out.selection.text = cut_to_utf16_units(std::move(selected_range->words), kSelectionUnits);

  if (role == ATSPI_ROLE_PAGE) {
    out.selection.context = laid_out_context(text, out.start, out.end);
  } else {
    AtspiTextRange* paragraph =
        atspi_text_get_string_at_offset(text, out.start, ATSPI_TEXT_GRANULARITY_PARAGRAPH, &error);
    if (error != nullptr) {
      g_error_free(error);
    } else if (paragraph != nullptr) {
      if (paragraph->content != nullptr) {
        out.selection.context = paragraph_context(paragraph->content);
      }
      g_free(paragraph->content);
      g_free(paragraph);
    }
    if (!out.selection.context) out.selection.context = paragraph_from_whole_text(text, out.start);
  }
  out.holder = std::move(selected_range->holder);
  return out;
}

// Reads an application's selection soon after it changes or its focus moves, so that a press
// finds it read already and only checks, in one call, that the selection still stands where it
// was read. A person takes far longer than the pause below between selecting a word and pressing
// the shortcut; a press that comes sooner, or finds anything changed, reads as it always did.
class ReadAhead {
 public:
  static ReadAhead& get() {
    static ReadAhead ahead;  // on the main thread
    return ahead;
  }

  void start(std::function<void(int pid, const AccessibleSelection& selection)> heard) {
    if (listener_) return;
    heard_ = std::move(heard);
    listener_ = listen_to("object:text-selection-changed", &ReadAhead::on_selection_changed, this);
  }

  // Something of the application's selection may have changed: what was read of it is old.
  static void changed(const std::string& app) {
    ReadAhead& self = get();
    if (app == self.own_bus_name()) return;  // this program's own pages are never read
    ++self.changes_[app];
    if (std::find(self.waiting_.begin(), self.waiting_.end(), app) == self.waiting_.end())
      self.waiting_.push_back(app);
    // Each change puts the read off again, so that a selection being dragged is read once.
    if (self.timer_ != 0) g_source_remove(self.timer_);
    self.timer_ =
        g_timeout_add(static_cast<guint>(kPause.count()), &ReadAhead::read_waiting, &self);
  }

  // The selection read ahead for the application of this focus, if it still stands; under the
  // lock.
  std::optional<AccessibleSelection> still_standing(AtspiAccessible* latest_focus) {
    const char* app = bus_name(latest_focus);
    if (app == nullptr) return std::nullopt;
    auto it = kept_.find(app);
    if (it == kept_.end()) return std::nullopt;
    const Kept& kept = it->second;
    if (kept.changes != changes_[app] || kept.focus.get() != latest_focus) return std::nullopt;
    if (kept.found.selection.password) return kept.found.selection;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(kept.found.holder.get()));
    if (!text) return std::nullopt;
    GError* error = nullptr;
    AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error);
    if (error != nullptr || range == nullptr) {
      if (error != nullptr) g_error_free(error);
      return std::nullopt;
    }
    const bool same =
        range->start_offset == kept.found.start && range->end_offset == kept.found.end;
    g_free(range);
    // Found again: `kept` may have gone while the call let the bus's events in.
    it = kept_.find(app);
    if (!same || it == kept_.end() || it->second.changes != changes_[app]) return std::nullopt;
    return it->second.found.selection;
  }

 private:
  static constexpr std::chrono::milliseconds kPause{60};
  static constexpr std::size_t kMostKept = 64;

  struct Kept {
    std::uint64_t changes = 0;   // of the application's changes, how many came before the read
    Ref<AtspiAccessible> focus;  // the application's latest focus when it was read
    Found found;
  };

  static void on_selection_changed(AtspiEvent* event, void* data) {
    (void)data;
    if (event->source != nullptr) {
      if (const char* app = bus_name(event->source)) changed(app);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }

  static gboolean read_waiting(gpointer data) {
    auto& self = *static_cast<ReadAhead*>(data);
    self.timer_ = 0;
    std::vector<std::string> apps;
    apps.swap(self.waiting_);
    for (const std::string& app : apps) self.read(app);
    return G_SOURCE_REMOVE;
  }

  void read(const std::string& app) {
    std::unique_lock<std::mutex> guard(atspi_lock(), std::try_to_lock);
    if (!guard.owns_lock()) return;  // a press reads now: it reads for itself
    const std::uint64_t changes = changes_[app];
    const auto limit = static_cast<gint>(kMostBusWait.count());
    atspi_set_timeout(limit, limit);
    Search search{Clock::now() + kMostBusWait};
    FocusFollower::Recent recent = FocusFollower::get().recent_of_app(app);
    if (!recent.latest) return;
    Ref<AtspiAccessible> latest(another_ref(recent.latest.get()));
    FocusChoice choice = choose_focus(std::move(recent), search);
    if (!choice.focus) return;
    std::optional<Found> found = read_from_focus(std::move(choice), search);
    // Events the calls let in may have changed the selection while it was read.
    if (changes_[app] != changes) return;
    if (!found) {
      kept_.erase(app);
      return;
    }
    if (kept_.size() >= kMostKept) kept_.clear();  // applications come and go
    const std::optional<guint> pid = process_of(latest.get(), search);
    Kept& kept = kept_[app] = Kept{changes, std::move(latest), std::move(*found)};
    SKRIVO_TRACE("selection read ahead");
    if (heard_ && pid && kept.found.selection.text) {
      const AccessibleSelection selection = kept.found.selection;  // kept_ may change meanwhile
      heard_(static_cast<int>(*pid), selection);
    }
  }

  const std::string& own_bus_name() {
    if (own_name_.empty()) {
      const char* name = dbus_bus_get_unique_name(atspi_get_a11y_bus());
      own_name_ = name != nullptr ? name : "";
    }
    return own_name_;
  }

  Ref<AtspiEventListener> listener_;
  std::function<void(int pid, const AccessibleSelection& selection)> heard_;
  guint timer_ = 0;
  std::string own_name_;
  std::vector<std::string> waiting_;
  std::unordered_map<std::string, std::uint64_t> changes_;
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace

void follow_accessible_focus(
    std::function<void(int pid, const AccessibleSelection& selection)> read_ahead) {
  std::unique_lock<std::mutex> guard(atspi_lock(), std::try_to_lock);
  if (!guard.owns_lock() || !atspi_ready()) return;
  FocusFollower::get().start(&ReadAhead::changed);
  ReadAhead::get().start(std::move(read_ahead));
}

std::optional<AccessibleSelection> read_accessible_selection(
    int pid, std::chrono::milliseconds call_limit, std::chrono::milliseconds total_limit) {
  if (pid <= 0) return std::nullopt;
  // A call waiting for its answer lets the bus's other messages through, so a second capture can
  // come in on this thread meanwhile: it does without the bus rather than wait for itself.
  std::unique_lock<std::mutex> guard(atspi_lock(), std::try_to_lock);
  if (!guard.owns_lock()) return std::nullopt;
  static AbsentApps absent(kAbsentMemory);  // under the lock
  if (absent.absent(pid, Clock::now())) return std::nullopt;
  if (!atspi_ready()) return std::nullopt;
  atspi_set_timeout(static_cast<gint>(call_limit.count()), static_cast<gint>(call_limit.count()));

  Search search{Clock::now() + total_limit};
  // What the application last focused, while that object lives; otherwise the search from the
  // application on the bus, which waits a little for a focus the key grab took away.
  FocusFollower::Recent recent = FocusFollower::get().recent_of_process(pid, search);
  Ref<AtspiAccessible> app;
  const auto find_app = [&]() -> bool {
    bool whole_bus_asked = false;
    app.reset(application_of(pid, search, whole_bus_asked));
    if (!app) {
      if (whole_bus_asked) absent.note_absent(pid, Clock::now());
      return false;
    }
    absent.note_present(pid);
    return true;
  };
  if (recent.latest) {
    absent.note_present(pid);
    if (std::optional<AccessibleSelection> ready =
            ReadAhead::get().still_standing(recent.latest.get())) {
      SKRIVO_TRACE("accessible selection read ahead");
      return ready;
    }
  } else if (!find_app()) {
    return std::nullopt;
  }
  FocusChoice choice = choose_focus(std::move(recent), search);
  SKRIVO_TRACE("accessible focus %s", choice.focus ? "followed" : "searched");
  if (!choice.focus && !app && !find_app()) return std::nullopt;
  if (!choice.focus) choice.focus = Ref<AtspiAccessible>(focused_of(app.get(), search));
  const Clock::time_point focus_given_up = std::min(Clock::now() + kFocusReturn, search.deadline);
  while (!choice.focus && !search.failed && Clock::now() + kFocusAskAgain < focus_given_up) {
    std::this_thread::sleep_for(kFocusAskAgain);
    choice.focus = Ref<AtspiAccessible>(focused_of(app.get(), search));
  }
  if (!choice.focus) return std::nullopt;
  std::optional<Found> found = read_from_focus(std::move(choice), search);
  if (!found) return std::nullopt;
  return std::move(found->selection);
}

}  // namespace skrivo::platform
