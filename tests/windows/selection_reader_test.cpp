// The selection reader against a real application in front (the fixture) and the real clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "clipboard_snapshot.hpp"
#include "foreground_app_name.hpp"
#include "reader_fixture.hpp"
#include "run_key_login_item.hpp"
#include "uia_selection.hpp"
#include "windows_selection_reader.hpp"
#include "wine.hpp"

namespace skrivo::windows_platform {
namespace {

using windows_testing::bytes_of;
using windows_testing::Format;
using windows_testing::ReaderFixture;
using windows_testing::TestClipboard;

constexpr wchar_t kWithVersion[] = L"skrivo_fixture_reader.exe";
constexpr wchar_t kWithoutVersion[] = L"skrivo_fixture_plain.exe";

// A 2x1 24-bit DIB: a header and one row of pixels.
std::vector<std::byte> small_dib() {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 2;
  header.biHeight = 1;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  std::vector<std::byte> out(sizeof header + 8);
  std::memcpy(out.data(), &header, sizeof header);
  for (std::size_t i = sizeof header; i < out.size(); ++i) out[i] = std::byte(0x10 + i);
  return out;
}

UINT custom_format() {
  return RegisterClipboardFormatW(L"Skrivo.Test.Custom");
}

// The user's clipboard before a capture: text, a picture and a private format.
std::vector<Format> users_clipboard() {
  return {
      {CF_UNICODETEXT, bytes_of(L"kept on the clipboard")},
      {CF_DIB, small_dib()},
      {custom_format(), {std::byte{1}, std::byte{0}, std::byte{2}, std::byte{0xFF}, std::byte{3}}}};
}

bool put_on_clipboard(const std::vector<Format>& formats) {
  TestClipboard clipboard;
  return clipboard.put(formats);
}

// Each format as it reads now; `begins` lets a block that the system rounded up still compare.
void expect_clipboard_holds(const std::vector<Format>& formats) {
  TestClipboard clipboard;
  ASSERT_TRUE(clipboard.is_open());
  for (const Format& f : formats) {
    const std::optional<std::vector<std::byte>> now = clipboard.read(f.format);
    ASSERT_TRUE(now.has_value()) << "format " << f.format;
    EXPECT_EQ(*now, f.bytes) << "format " << f.format;
  }
}

std::optional<DWORD> dword_format(const wchar_t* name) {
  TestClipboard clipboard;
  std::optional<std::vector<std::byte>> bytes = clipboard.read(RegisterClipboardFormatW(name));
  if (!bytes || bytes->size() < sizeof(DWORD)) return std::nullopt;
  DWORD value = 0;
  std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

std::optional<std::string> clipboard_text() {
  TestClipboard clipboard;
  std::optional<std::vector<std::byte>> bytes = clipboard.read(CF_UNICODETEXT);
  if (!bytes) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
    const auto unit = static_cast<char>((*bytes)[i]);
    if (unit == 0) break;
    out += unit;
  }
  return out;
}

void note_uia_gap_once() {
  static bool noted = false;
  if (!noted && read_selection_through_uia().outcome == UiaReading::Outcome::fall_back &&
      windows_testing::running_under_wine()) {
    windows_testing::note_wine_gap(
        "no CUIAutomation: the selection is read through the simulated copy");
  }
  noted = true;
}

TEST(WindowsSelectionReader, ReadsTheSelectedWordAndPutsTheClipboardBackByteForByte) {
  note_uia_gap_once();
  const std::vector<Format> before = users_clipboard();
  ASSERT_TRUE(put_on_clipboard(before));
  ReaderFixture fixture(kWithVersion, L"select \"alpha beta gamma\" beta");
  ASSERT_TRUE(fixture.in_front());

  const Capture capture = WindowsSelectionReader().read_selection();

  EXPECT_EQ(capture.text, "beta");
  EXPECT_EQ(capture.app, "Fixture Reader");
  EXPECT_EQ(capture.permission, Permission::not_needed);
  ASSERT_TRUE(capture.via == CaptureVia::clipboard || capture.via == CaptureVia::accessibility);
  expect_clipboard_holds(before);
  if (capture.via == CaptureVia::clipboard) {
    EXPECT_FALSE(capture.context.has_value());
    // Marked, so that clipboard history does not keep the user's data a second time.
    EXPECT_EQ(dword_format(L"ExcludeClipboardContentFromMonitorProcessing"), 0u);
    EXPECT_EQ(dword_format(L"CanIncludeInClipboardHistory"), 0u);
  }
}

TEST(WindowsSelectionReader, ClipboardSnapshotLeavesBitmapHandlesOut) {
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  ASSERT_NE(bitmap, nullptr);
  {
    TestClipboard clipboard;
    ASSERT_TRUE(clipboard.put({{CF_UNICODETEXT, bytes_of(L"text")}}));
    ASSERT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);  // the clipboard owns it now
  }
  {
    TestClipboard clipboard;
    const std::vector<UINT> listed = clipboard.formats();
    ASSERT_NE(std::find(listed.begin(), listed.end(), UINT{CF_BITMAP}), listed.end());
  }
  const std::optional<ClipboardSnapshot> snapshot = take_clipboard_snapshot();
  ASSERT_TRUE(snapshot.has_value());
  const auto has = [&](UINT format) {
    return std::any_of(snapshot->entries.begin(), snapshot->entries.end(),
                       [&](const ClipboardEntry& e) { return e.format == format; });
  };
  EXPECT_TRUE(has(CF_UNICODETEXT));
  EXPECT_FALSE(has(CF_BITMAP));
}

TEST(WindowsSelectionReader, PasswordFieldGivesNoTextAndLeavesTheClipboardAlone) {
  const std::vector<Format> before = users_clipboard();
  ASSERT_TRUE(put_on_clipboard(before));
  const DWORD sequence = GetClipboardSequenceNumber();
  ReaderFixture fixture(kWithVersion, L"password hunter2");
  ASSERT_TRUE(fixture.in_front());

  const Capture capture = WindowsSelectionReader().read_selection();

  if (read_selection_through_uia().outcome == UiaReading::Outcome::fall_back) {
    windows_testing::note_wine_gap(
        "password rule of UI Automation (the fake-interface suite covers it); "
        "here the copy path gets nothing from a password edit");
  }
  EXPECT_FALSE(capture.text.has_value());
  EXPECT_EQ(capture.via, CaptureVia::none);
  EXPECT_EQ(capture.app, "Fixture Reader");
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  expect_clipboard_holds(before);
}

TEST(WindowsSelectionReader, ApplicationThatIgnoresTheCopyGivesNoTextAndAnUntouchedClipboard) {
  const std::vector<Format> before = users_clipboard();
  ASSERT_TRUE(put_on_clipboard(before));
  const DWORD sequence = GetClipboardSequenceNumber();
  ReaderFixture fixture(kWithVersion, L"ignore-copy \"nothing to copy\"");
  ASSERT_TRUE(fixture.in_front());

  const Capture capture = WindowsSelectionReader().read_selection();

  EXPECT_FALSE(capture.text.has_value());
  EXPECT_EQ(capture.via, CaptureVia::none);
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  expect_clipboard_holds(before);
}

TEST(WindowsSelectionReader, UsersNewerCopyIsNotOverwrittenByTheRestore) {
  ASSERT_TRUE(put_on_clipboard(users_clipboard()));
  ReaderFixture fixture(kWithVersion, L"select \"one two three\" two");
  ASSERT_TRUE(fixture.in_front());
  WindowsSelectionReaderOptions options;
  options.use_ui_automation = false;
  options.copy_hooks.after_text_read = [] {
    put_on_clipboard({{CF_UNICODETEXT, bytes_of(L"newer copy")}});
  };

  const Capture capture = WindowsSelectionReader(options).read_selection();

  EXPECT_EQ(capture.text, "two");
  EXPECT_EQ(capture.via, CaptureVia::clipboard);
  EXPECT_EQ(clipboard_text(), "newer copy");
}

void press_key(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

TEST(WindowsSelectionReader, CopyWaitsUntilTheShortcutsKeysAreLetGo) {
  ReaderFixture fixture(kWithVersion, L"select \"held keys\" keys");
  ASSERT_TRUE(fixture.in_front());
  WindowsSelectionReaderOptions options;
  options.use_ui_automation = false;
  // Wine now and then drops keys pressed with SendInput when it syncs with the X server's
  // keyboard; the wait is then over before the keys are let go, and there is nothing to measure.
  // Such a try is made again, with the keys pressed anew, rather than skipped.
  bool measured = false;
  for (int attempt = 0; attempt < 5 && !measured; ++attempt) {
    press_key(VK_CONTROL, true);
    press_key(VK_SHIFT, true);
    ASSERT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    const auto start = std::chrono::steady_clock::now();
    bool held_until_let_go = false;
    std::thread user([&held_until_let_go] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      held_until_let_go = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
      press_key(VK_SHIFT, false);
      press_key(VK_CONTROL, false);
    });
    const Capture capture = WindowsSelectionReader(options).read_selection();
    const auto waited = std::chrono::steady_clock::now() - start;
    user.join();

    // Sent while Shift was down, the keys would have reached the edit as Ctrl+Shift+C.
    EXPECT_EQ(capture.text, "keys");
    if (!held_until_let_go) continue;
    measured = true;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
  }
  EXPECT_TRUE(measured) << "Wine let go of the held keys by itself in every try";
}

// A copy the user makes between the snapshot and the copy keys (here while the shortcut's Shift
// is still held, which the reader waits out) is the user's: the copy path gives up, and neither
// reads it as the selection nor puts the old clipboard back over it.
TEST(WindowsSelectionReader, UsersCopyBeforeTheCopyKeysIsNeitherReadNorOverwritten) {
  ReaderFixture fixture(kWithVersion, L"select \"late copy\" late");
  ASSERT_TRUE(fixture.in_front());
  WindowsSelectionReaderOptions options;
  options.use_ui_automation = false;
  // As above: Wine may let go of the held key by itself, and the copy keys then go out before the
  // user's copy. Such a try shows nothing and is made again, with the key pressed anew.
  bool copied_while_held = false;
  for (int attempt = 0; attempt < 5 && !copied_while_held; ++attempt) {
    ASSERT_TRUE(put_on_clipboard(users_clipboard()));
    press_key(VK_SHIFT, true);
    ASSERT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    std::thread user([&copied_while_held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      copied_while_held = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
      put_on_clipboard({{CF_UNICODETEXT, bytes_of(L"the user's own copy")}});
      press_key(VK_SHIFT, false);
    });

    const Capture capture = WindowsSelectionReader(options).read_selection();
    user.join();

    if (!copied_while_held) continue;
    EXPECT_FALSE(capture.text.has_value()) << *capture.text;
    EXPECT_EQ(capture.via, CaptureVia::none);
    EXPECT_EQ(clipboard_text(), "the user's own copy");
  }
  EXPECT_TRUE(copied_while_held) << "Wine let go of the held key by itself in every try";
}

TEST(WindowsSelectionReader, ExecutableWithoutVersionResourceIsNamedByItsFileName) {
  ReaderFixture fixture(kWithoutVersion, L"select \"plain words\" plain");
  ASSERT_TRUE(fixture.in_front());
  const Capture capture = WindowsSelectionReader().read_selection();
  EXPECT_EQ(capture.app, "skrivo_fixture_plain");
  EXPECT_EQ(capture.text, "plain");
}

TEST(WindowsSelectionReader, ImageNamesFromTheVersionResourceOrTheFileName) {
  const auto folder = current_executable().parent_path();
  EXPECT_EQ(app_name_of_image((folder / kWithVersion).native()), "Fixture Reader");  // trimmed
  EXPECT_EQ(app_name_of_image((folder / kWithoutVersion).native()), "skrivo_fixture_plain");
  EXPECT_EQ(app_name_of_image((folder / L"no such program.exe").native()), "no such program");
}

TEST(WindowsSelectionReader, OwnWindowInFrontHasNoApplicationName) {
  HWND own = CreateWindowExW(0, L"STATIC", L"own", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 200,
                             100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(own, nullptr);
  DWORD owner = 0;
  for (int i = 0; i < 200 && owner != GetCurrentProcessId(); ++i) {
    SetForegroundWindow(own);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    if (HWND front = GetForegroundWindow()) GetWindowThreadProcessId(front, &owner);
    if (owner != GetCurrentProcessId()) Sleep(10);
  }
  ASSERT_EQ(owner, GetCurrentProcessId());
  EXPECT_FALSE(read_app_name().has_value());
  DestroyWindow(own);
}

}  // namespace
}  // namespace skrivo::windows_platform
