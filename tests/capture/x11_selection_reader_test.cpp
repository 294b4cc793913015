#include "platform/linux/capture/x11_selection_reader.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_name.hpp"
#include "selection_transfer.hpp"
#include "test_owner.hpp"
#include "x_client.hpp"

namespace skrivo::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using skrivo::testing::TestApp;
using skrivo::testing::XClient;

X11SelectionReaderOptions without_accessibility() {
  X11SelectionReaderOptions options;
  options.use_accessibility = false;
  return options;
}

std::uint32_t own_pid() {
  return static_cast<std::uint32_t>(::getpid());
}

// A folder removed at the end of the test.
struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("skrivo-capture-" + std::to_string(::getpid()));
  TempFolder() { fs::create_directories(path); }
  ~TempFolder() { fs::remove_all(path); }
};

// A process that only waits, started from a copy of sleep under another name.
struct Child {
  pid_t pid = -1;
  explicit Child(const fs::path& program) {
    pid = ::fork();
    if (pid == 0) {
      ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Child() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

void clear_selections(XClient& client) {
  xcb_set_selection_owner(client.c(), XCB_NONE, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
  xcb_set_selection_owner(client.c(), XCB_NONE, client.atom("CLIPBOARD"), XCB_CURRENT_TIME);
  client.sync();
}

TEST(X11SelectionReader, ReadsThePrimarySelectionOfTheApplicationInFront) {
  TestApp app(own_pid());
  clear_selections(app.client());
  app.client().activate(app.window());
  app.own_primary("  selected words\n");

  X11SelectionReader reader(without_accessibility());
  const auto start = std::chrono::steady_clock::now();
  const Capture capture = reader.read_selection();
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(capture.text, "selected words");
  EXPECT_EQ(capture.via, CaptureVia::primary_selection);
  EXPECT_FALSE(capture.context.has_value());
  EXPECT_FALSE(capture.app.has_value()) << "this program's own window is in front";
  EXPECT_EQ(capture.permission, Permission::not_needed);
  EXPECT_FALSE(capture.anchor.has_value());
  EXPECT_EQ(app.copies_seen(), 0) << "no copy once PRIMARY gave the text";
  RecordProperty(
      "primary_read_us",
      static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
}

TEST(X11SelectionReader, AnAnswerTooLateForOneReadIsNotTakenByTheNext) {
  TestApp slow(own_pid());
  TestApp next(own_pid());
  clear_selections(slow.client());
  X11SelectionReaderOptions options = without_accessibility();
  // The times leave the next application's answer 300 ms within the limit, so that a loaded
  // machine does not make it late too.
  options.primary_limit = 600ms;
  options.copy_limit = 20ms;
  X11SelectionReader reader(options);

  slow.client().activate(slow.window());
  slow.own_primary("late");
  slow.answers_after(800ms);
  EXPECT_FALSE(reader.read_selection().text.has_value());
  // The slow application answers while the next read still waits for the one now in front.
  next.own_primary("current");
  next.answers_after(300ms);
  next.client().activate(next.window());
  EXPECT_EQ(reader.read_selection().text, "current");
}

TEST(X11SelectionReader, OverlappingReadsBothGetTheSelection) {
  TestApp app(own_pid());
  clear_selections(app.client());
  app.client().activate(app.window());
  app.own_primary("shared");
  app.answers_after(80ms);
  X11SelectionReader reader(without_accessibility());
  Capture first;
  std::thread other([&] { first = reader.read_selection(); });
  const Capture second = reader.read_selection();
  other.join();
  EXPECT_EQ(first.text, "shared");
  EXPECT_EQ(second.text, "shared");
}

TEST(X11SelectionReader, IgnoresPrimaryOfAnotherApplicationAndLeavesTheClipboardAlone) {
  TestApp front(own_pid() + 1);  // another process's window is in front
  TestApp other(own_pid());
  clear_selections(front.client());
  front.client().activate(front.window());
  other.own_primary("not from the front");
  ASSERT_TRUE(x11::serve_selection(
      "", "CLIPBOARD",
      {{"UTF8_STRING", front.client().atom("UTF8_STRING"), {}, 8, {'k', 'e', 'p', 't'}}}));
  XClient observer;
  const xcb_atom_t clipboard = observer.atom("CLIPBOARD");
  auto owner = [&] {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        observer.c(), xcb_get_selection_owner(observer.c(), clipboard), nullptr);
    const xcb_window_t out = reply->owner;
    std::free(reply);
    return out;
  };
  const xcb_window_t before = owner();

  X11SelectionReaderOptions options = without_accessibility();
  options.copy_limit = 100ms;
  const Capture capture = X11SelectionReader(options).read_selection();

  EXPECT_FALSE(capture.text.has_value());
  EXPECT_EQ(capture.via, CaptureVia::none);
  EXPECT_EQ(front.copies_seen(), 1) << "the copy was tried";
  EXPECT_EQ(owner(), before);
}

TEST(X11SelectionReader, SimulatedCopyPutsTheEarlierClipboardBackByteForByte) {
  TestApp app(own_pid());
  clear_selections(app.client());
  app.client().activate(app.window());
  app.copies("  the copied word ");

  // The earlier clipboard: a text and a picture large enough to travel in pieces.
  std::vector<std::uint8_t> png(700 * 1024);
  for (std::size_t i = 0; i < png.size(); ++i)
    png[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
  const std::string earlier = "earlier clipboard ✓";
  XClient& client = app.client();
  ASSERT_TRUE(x11::serve_selection("", "CLIPBOARD",
                                   {{"UTF8_STRING",
                                     client.atom("UTF8_STRING"),
                                     {},
                                     8,
                                     std::vector<std::uint8_t>(earlier.begin(), earlier.end())},
                                    {"image/png", client.atom("image/png"), {}, 8, png}}));

  const Capture capture = X11SelectionReader(without_accessibility()).read_selection();
  EXPECT_EQ(capture.text, "the copied word");
  EXPECT_EQ(capture.via, CaptureVia::clipboard);
  EXPECT_FALSE(capture.context.has_value());

  XClient reader;
  x11::Display display = x11::open_display("");
  const xcb_window_t helper = x11::create_helper_window(display);
  xcb_connection_t* c = display.connection.get();
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  const auto text = x11::convert_selection(c, helper, x11::intern(c, "CLIPBOARD"),
                                           x11::intern(c, "UTF8_STRING"), deadline);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(std::string(text->bytes.begin(), text->bytes.end()), earlier);
  const auto picture = x11::convert_selection(c, helper, x11::intern(c, "CLIPBOARD"),
                                              x11::intern(c, "image/png"), deadline);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->type, x11::intern(c, "image/png"));
  EXPECT_TRUE(picture->bytes == png);
}

// Reads what the clipboard holds as text. Made before the read under test: a window of a
// connection opened after it could take the same id as that read's own window, and with it an
// answer too late for that read.
class ClipboardText {
 public:
  ClipboardText() : display_(x11::open_display("")), helper_(x11::create_helper_window(display_)) {}
  std::optional<std::string> now() {
    xcb_connection_t* c = display_.connection.get();
    const auto text = x11::convert_selection(c, helper_, x11::intern(c, "CLIPBOARD"),
                                             x11::intern(c, "UTF8_STRING"),
                                             std::chrono::steady_clock::now() + 2s);
    if (!text) return std::nullopt;
    return std::string(text->bytes.begin(), text->bytes.end());
  }

 private:
  x11::Display display_;
  xcb_window_t helper_;
};

std::vector<x11::SelectionTarget> text_target(XClient& client, const std::string& text) {
  return {{"UTF8_STRING",
           client.atom("UTF8_STRING"),
           {},
           8,
           std::vector<std::uint8_t>(text.begin(), text.end())}};
}

// The user copies something else after the simulated copy and before the clipboard is put back:
// the newer copy stays, with the earlier clipboard and with none.
TEST(X11SelectionReader, ACopyMadeBeforeTheClipboardIsPutBackIsKept) {
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier clipboard" : "no earlier clipboard");
    TestApp app(own_pid());
    clear_selections(app.client());
    app.client().activate(app.window());
    app.copies("the copied word");
    if (earlier) {
      ASSERT_TRUE(
          x11::serve_selection("", "CLIPBOARD", text_target(app.client(), "earlier clipboard")));
    }
    ClipboardText clipboard;
    XClient user;  // another application, where the user copies meanwhile
    std::atomic<bool> newer_taken{false};
    app.when_asked_for_copy([&] {
      user.wait_for_the_clock_to_move();
      newer_taken = x11::serve_selection("", "CLIPBOARD", text_target(user, "the newer copy"));
    });

    const Capture capture = X11SelectionReader(without_accessibility()).read_selection();
    EXPECT_EQ(capture.text, "the copied word");
    EXPECT_EQ(capture.via, CaptureVia::clipboard);
    ASSERT_TRUE(newer_taken);
    EXPECT_EQ(clipboard.now(), "the newer copy");
  }
}

// A clipboard that cannot be saved whole, for its size or for the time its owner takes, could
// not be put back: the copy keys are not sent and the clipboard is left as it is.
TEST(X11SelectionReader, AClipboardThatCannotBeSavedWholeIsNeverReplaced) {
  struct Case {
    const char* why;
    std::size_t bytes;
    std::chrono::milliseconds answers_after;
  };
  for (const Case& c : {Case{"too large", 4096, 0ms}, Case{"too slow", 16, 300ms}}) {
    SCOPED_TRACE(c.why);
    TestApp front(own_pid());
    TestApp holder(own_pid());  // where the user copied from
    clear_selections(front.client());
    front.client().activate(front.window());
    front.copies("the copied word");
    const std::string held(c.bytes, 'h');
    holder.own_clipboard(held);
    holder.answers_after(c.answers_after);
    ClipboardText clipboard;

    X11SelectionReaderOptions options = without_accessibility();
    options.snapshot_bytes = 1024;
    options.snapshot_limit = 100ms;
    const Capture capture = X11SelectionReader(options).read_selection();
    EXPECT_EQ(front.copies_seen(), 0);
    EXPECT_FALSE(capture.text.has_value());
    EXPECT_EQ(capture.via, CaptureVia::none);
    holder.answers_after(0ms);
    EXPECT_EQ(clipboard.now(), held);
  }
}

// A value of 32-bit units one unit larger than the room for it: cut to whole units, what is kept
// fills the room exactly, so that its size cannot tell it from a value that fits. The clipboard
// is not saved whole, and the copy that would replace it is not tried.
TEST(X11SelectionReader, AValueCutToWholeUnitsIsNotTakenForAWholeClipboard) {
  TestApp front(own_pid());
  clear_selections(front.client());
  front.client().activate(front.window());
  front.copies("the copied word");
  std::vector<std::uint8_t> held(1024 + 4);
  for (std::size_t i = 0; i < held.size(); ++i) held[i] = static_cast<std::uint8_t>(i * 13 + 1);
  ASSERT_TRUE(x11::serve_selection("", "CLIPBOARD",
                                   {{"SKRIVO_TEST_NUMBERS", XCB_ATOM_CARDINAL, {}, 32, held}}));

  X11SelectionReaderOptions options = without_accessibility();
  options.snapshot_bytes = 1024;
  options.copy_limit = 200ms;
  const Capture capture = X11SelectionReader(options).read_selection();
  EXPECT_EQ(front.copies_seen(), 0);
  EXPECT_EQ(capture.via, CaptureVia::none);

  x11::Display display = x11::open_display("");
  const xcb_window_t helper = x11::create_helper_window(display);
  xcb_connection_t* c = display.connection.get();
  const auto numbers = x11::convert_selection(c, helper, x11::intern(c, "CLIPBOARD"),
                                              x11::intern(c, "SKRIVO_TEST_NUMBERS"),
                                              std::chrono::steady_clock::now() + 2s);
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ(numbers->bytes.size(), held.size()) << "the clipboard was put back cut";
  EXPECT_TRUE(numbers->bytes == held);
}

// Ctrl+C in a terminal interrupts its job: a terminal in front never gets the simulated copy,
// while what it put in PRIMARY is still read.
TEST(X11SelectionReader, NeverSendsTheCopyKeysToATerminal) {
  struct Case {
    const char* instance;
    const char* name;
    int copies;
  };
  for (const Case& c :
       {Case{"xterm", "XTerm", 0}, Case{"gnome-terminal-server", "Gnome-terminal", 0},
        Case{"st-256color", "st-256color", 0}, Case{"gedit", "Gedit", 1}}) {
    SCOPED_TRACE(c.name);
    TestApp front(own_pid());
    clear_selections(front.client());
    front.client().set_class(front.window(), c.instance, c.name);
    front.client().activate(front.window());
    front.copies("the running job");
    X11SelectionReaderOptions options = without_accessibility();
    options.copy_limit = 200ms;
    const Capture capture = X11SelectionReader(options).read_selection();
    EXPECT_EQ(front.copies_seen(), c.copies);
    EXPECT_EQ(capture.via, c.copies == 0 ? CaptureVia::none : CaptureVia::clipboard);

    front.own_primary("selected in the window");
    const Capture primary = X11SelectionReader(options).read_selection();
    EXPECT_EQ(primary.text, "selected in the window");
    EXPECT_EQ(primary.via, CaptureVia::primary_selection);
  }
}

// An owner may answer with one large property instead of pieces: what is kept of it is cut to
// the limit, as for an answer in pieces.
TEST(X11SelectionReader, AnAnswerInOnePropertyIsCutToTheLimit) {
  XClient client;
  std::vector<std::uint8_t> data(200 * 1024);  // under the size an owner sends in pieces
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const xcb_atom_t type = client.atom("application/octet-stream");
  ASSERT_TRUE(
      x11::serve_selection("", "CLIPBOARD", {{"application/octet-stream", type, {}, 8, data}}));

  x11::Display display = x11::open_display("");
  const xcb_window_t helper = x11::create_helper_window(display);
  xcb_connection_t* c = display.connection.get();
  constexpr std::size_t kLimit = 64 * 1024;
  const auto read = x11::convert_selection(c, helper, x11::intern(c, "CLIPBOARD"), type,
                                           std::chrono::steady_clock::now() + 2s, kLimit);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->type, type);
  ASSERT_EQ(read->bytes.size(), kLimit);
  EXPECT_TRUE(std::equal(read->bytes.begin(), read->bytes.end(), data.begin()));
  EXPECT_TRUE(read->cut);
}

// An answer in pieces past the limit: the pieces beyond it are still taken from the owner, none
// of their bytes kept, until the empty piece that ends the transfer; the value is marked cut.
TEST(X11SelectionReader, AnAnswerInPiecesIsCutToTheLimitAndSaysSo) {
  XClient client;
  std::vector<std::uint8_t> data(900 * 1024);  // four pieces
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 5 + 3);
  const xcb_atom_t type = client.atom("application/octet-stream");
  ASSERT_TRUE(
      x11::serve_selection("", "CLIPBOARD", {{"application/octet-stream", type, {}, 8, data}}));

  x11::Display display = x11::open_display("");
  const xcb_window_t helper = x11::create_helper_window(display);
  xcb_connection_t* c = display.connection.get();
  for (const std::size_t limit : {std::size_t{300 * 1024}, data.size() - 1, data.size()}) {
    SCOPED_TRACE(limit);
    const auto read = x11::convert_selection(c, helper, x11::intern(c, "CLIPBOARD"), type,
                                             std::chrono::steady_clock::now() + 5s, limit);
    ASSERT_TRUE(read.has_value()) << "the transfer did not end";
    EXPECT_EQ(read->type, type);
    ASSERT_EQ(read->bytes.size(), limit);
    EXPECT_TRUE(std::equal(read->bytes.begin(), read->bytes.end(), data.begin()));
    EXPECT_EQ(read->cut, limit < data.size());
  }
}

TEST(X11SelectionReader, NamesTheApplicationInFrontByItsDesktopEntry) {
  TempFolder temp;
  const fs::path program = temp.path / "bin" / "fake-editor";
  fs::create_directories(program.parent_path());
  fs::copy_file("/bin/sleep", program);
  fs::create_directories(temp.path / "home" / "applications");
  std::ofstream(temp.path / "home" / "applications" / "fake.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake Editor\nExec=env LANG=C " << program.string()
      << " %U\n";
  ::setenv("XDG_DATA_HOME", (temp.path / "home").c_str(), 1);
  ::setenv("XDG_DATA_DIRS", (temp.path / "none").c_str(), 1);
  Child child(program);

  TestApp front(static_cast<std::uint32_t>(child.pid));
  clear_selections(front.client());
  front.client().activate(front.window());
  // /proc/PID/exe names the new program only once the child has run exec.
  for (int i = 0;
       i < 200 &&
       fs::read_symlink("/proc/" + std::to_string(child.pid) + "/exe").filename() != "fake-editor";
       ++i) {
    std::this_thread::sleep_for(5ms);
  }
  X11SelectionReaderOptions options = without_accessibility();
  options.copy_limit = 50ms;
  EXPECT_EQ(X11SelectionReader(options).read_selection().app, "Fake Editor");
}

TEST(X11SelectionReader, StaleActiveWindowIsNoApplication) {
  XClient wm;
  const xcb_window_t gone = wm.create_window();
  wm.activate(gone);
  xcb_destroy_window(wm.c(), gone);
  wm.sync();
  X11SelectionReaderOptions options = without_accessibility();
  options.copy_limit = 50ms;
  const Capture capture = X11SelectionReader(options).read_selection();
  EXPECT_FALSE(capture.app.has_value());
  EXPECT_EQ(capture.via, CaptureVia::none);
}

TEST(X11SelectionReader, WithoutADisplayTheRecordIsEmpty) {
  X11SelectionReaderOptions options = without_accessibility();
  options.display_name = ":4095";
  const Capture capture = X11SelectionReader(options).read_selection();
  EXPECT_FALSE(capture.text.has_value());
  EXPECT_EQ(capture.via, CaptureVia::none);
}

struct Named {
  const char* exec;
  const char* expected;
};

TEST(ApplicationName, DesktopEntryNameElseFileName) {
  TempFolder temp;
  const fs::path program = temp.path / "tool.bin";
  std::ofstream(program) << "";
  const fs::path early = temp.path / "early";
  const fs::path late = temp.path / "late";
  fs::create_directories(early);
  fs::create_directories(late / "sub");
  const Named cases[] = {
      {"\"PROGRAM\" --flag %F", "Quoted Tool"},
      {"env A=1 B=2 PROGRAM", "Wrapped Tool"},
      {"PROGRAM", "Plain Tool"},
  };
  for (const Named& c : cases) {
    SCOPED_TRACE(c.exec);
    fs::remove_all(late / "sub");
    fs::create_directories(late / "sub");
    std::string exec = c.exec;
    exec.replace(exec.find("PROGRAM"), 7, program.string());
    std::ofstream(late / "sub" / "tool.desktop")
        << "[Desktop Entry]\nType=Application\nName=" << c.expected << "\nExec=" << exec << "\n";
    EXPECT_EQ(application_name(program, {early, late}), c.expected);
  }
  // An entry of the same id in an earlier folder hides it.
  fs::create_directories(early / "sub");
  std::ofstream(early / "sub" / "tool.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
  EXPECT_EQ(application_name(program, {early, late}), "tool");
  EXPECT_EQ(application_name(program, {}), "tool");
  EXPECT_EQ(application_name(temp.path / ".hidden", {}), ".hidden");
  EXPECT_FALSE(application_name(fs::path(), {}).has_value());
}

TEST(ApplicationName, AnEntryReplacedSinceTheLastPressIsRead) {
  TempFolder temp;
  const fs::path program = temp.path / "tool.bin";
  std::ofstream(program) << "";
  const fs::path folder = temp.path / "applications";
  fs::create_directories(folder);
  const auto install = [&](const char* name, std::chrono::minutes ago) {
    const fs::path written = folder / "tool.desktop.new";
    std::ofstream(written) << "[Desktop Entry]\nType=Application\nName=" << name
                           << "\nExec=" << program.string() << "\n";
    fs::rename(written, folder / "tool.desktop");  // as installers replace entries
    fs::last_write_time(folder, fs::file_time_type::clock::now() - ago);  // long settled
  };
  install("Old Tool", std::chrono::minutes(60));
  EXPECT_EQ(application_name(program, {folder}), "Old Tool");
  install("New Tool", std::chrono::minutes(30));
  EXPECT_EQ(application_name(program, {folder}), "New Tool");
}

TEST(ApplicationName, TheWindowsClassNamesAProgramStartedThroughAWrapper) {
  TempFolder temp;
  const fs::path program = temp.path / "real-binary";
  const fs::path wrapper = temp.path / "launcher.sh";
  std::ofstream(program) << "";
  std::ofstream(wrapper) << "#!/bin/sh\n";
  const fs::path apps = temp.path / "applications";
  fs::create_directories(apps);
  const auto entry = [&](const char* file, const std::string& lines) {
    std::ofstream(apps / file) << "[Desktop Entry]\nType=Application\n" << lines;
  };
  entry("browser.desktop",
        "Name=Web Browser\nExec=" + wrapper.string() + " %U\nStartupWMClass=webby\n");
  entry("Editor.desktop", "Name=Text Editor\nExec=" + wrapper.string() + "\n");
  entry("direct.desktop", "Name=By Its Program\nExec=" + program.string() + "\n");
  struct Case {
    WindowClass window;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {{"webby", "Webby"}, "Web Browser"},     // StartupWMClass is the instance
           {{"x", "webby"}, "Web Browser"},         // or the class
           {{"editor", "EDITOR"}, "Text Editor"},   // the entry's file name, any case
           {{"other", "Other"}, "By Its Program"},  // no class matches: the executable does
           {{}, "By Its Program"},
       }) {
    EXPECT_EQ(application_name(c.window, program, {apps}), c.expected) << c.window.instance;
  }
  // A class match wins over the executable.
  EXPECT_EQ(application_name({"webby", "Webby"}, program, {apps}), "Web Browser");
}

// Names from file names and entries written in another encoding come out as UTF-8, with
// replacement characters, like every other text the program carries.
TEST(ApplicationName, NamesThatAreNotUtf8GetReplacementCharacters) {
  TempFolder temp;
  const fs::path program = temp.path / "caf\xE9";
  std::ofstream(program) << "";
  const fs::path apps = temp.path / "applications";
  fs::create_directories(apps);
  EXPECT_EQ(application_name(program, {apps}), "caf\xEF\xBF\xBD");
  std::ofstream(apps / "cafe.desktop")
      << "[Desktop Entry]\nType=Application\nName=Caf\xE9 Editor\nExec=" << program.string()
      << "\n";
  EXPECT_EQ(application_name(program, {apps}), "Caf\xEF\xBF\xBD Editor");
}

TEST(ApplicationName, UnreadableProcessHasNoName) {
  EXPECT_FALSE(application_name_of_process(0).has_value());
  EXPECT_FALSE(application_name_of_process(999999999).has_value());
}

}  // namespace
}  // namespace skrivo::platform

namespace skrivo::platform {
namespace {

TEST(X11SelectionReader, WithoutAnAccessibilityBusPrimaryIsStillRead) {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/skrivo-bus", 1);
  TestApp app(own_pid() + 1);
  clear_selections(app.client());
  app.client().activate(app.window());
  app.own_primary("word");
  // The window claims another process, so the owner check uses the same claimed id.
  X11SelectionReaderOptions options;
  const auto start = std::chrono::steady_clock::now();
  const Capture capture = X11SelectionReader(options).read_selection();
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            5s);  // bounded, not timed: a missing bus must not cost its 25 s time-out
  EXPECT_EQ(capture.text, "word");
  EXPECT_EQ(capture.via, CaptureVia::primary_selection);
}

}  // namespace
}  // namespace skrivo::platform
