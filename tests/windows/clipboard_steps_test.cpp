// The snapshot, the read of the copied text and the restore, over a fake of the clipboard calls
// that behaves as Windows documents it where Wine does not: a source may render its text only
// when asked (its SetClipboardData then moves the sequence number), and after EmptyClipboard on a
// clipboard opened without a window, SetClipboardData fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clipboard_calls.hpp"
#include "clipboard_snapshot.hpp"
#include "reader_fixture.hpp"

namespace skrivo::windows_platform {
namespace {

using windows_testing::bytes_of;

class FakeClipboard final : public ClipboardCalls {
 public:
  std::vector<std::pair<UINT, std::vector<std::byte>>> formats;  // in enumeration order
  std::vector<UINT> rendered_on_request;  // formats whose data the source makes when asked
  DWORD number = 100;

  bool open(HWND window) override {
    opened_with = window;
    return true;
  }
  void close() override {}
  DWORD sequence() override { return number; }
  UINT next_format(UINT after) override {
    auto at = std::find_if(formats.begin(), formats.end(),
                           [after](const auto& f) { return f.first == after; });
    if (after == 0)
      at = formats.begin();
    else if (at != formats.end())
      ++at;
    return at == formats.end() ? 0 : at->first;
  }
  std::optional<std::vector<std::byte>> data(UINT format) override {
    if (std::erase(rendered_on_request, format) > 0) ++number;  // the source's SetClipboardData
    for (const auto& [f, bytes] : formats) {
      if (f == format) return bytes;
    }
    return std::nullopt;
  }
  bool empty() override {
    owner = opened_with;
    formats.clear();
    ++number;
    return true;
  }
  bool set(UINT format, std::span<const std::byte> bytes) override {
    if (owner == nullptr) return false;
    put(format, std::vector<std::byte>(bytes.begin(), bytes.end()));
    return true;
  }

  void put(UINT format, std::vector<std::byte> bytes) {
    std::erase_if(formats, [format](const auto& f) { return f.first == format; });
    formats.emplace_back(format, std::move(bytes));
    ++number;
  }
  std::optional<std::vector<std::byte>> holds(UINT format) const {
    for (const auto& [f, bytes] : formats) {
      if (f == format) return bytes;
    }
    return std::nullopt;
  }

 private:
  HWND opened_with = nullptr;
  HWND owner = nullptr;
};

// The copy path's clipboard steps: snapshot; the application's copy; read; restore.
TEST(ClipboardSteps, TheRestorePutsTheUsersDataBackUnlessANewerCopyCame) {
  const struct {
    const char* name;
    bool rendered_on_request;  // the application renders the copied text only when asked
    bool newer_copy;           // another copy lands after our read
    RestoreOutcome outcome;
    std::wstring text_after;
  } cases[] = {
      {"text copied at once", false, false, RestoreOutcome::restored, L"the user's"},
      {"text rendered when read", true, false, RestoreOutcome::restored, L"the user's"},
      {"a newer copy after the read", false, true, RestoreOutcome::newer_copy_kept, L"newer"},
      {"a newer copy after a rendered read", true, true, RestoreOutcome::newer_copy_kept, L"newer"},
  };
  for (const auto& c : cases) {
    FakeClipboard clipboard;
    clipboard.put(CF_UNICODETEXT, bytes_of(L"the user's"));
    clipboard.put(CF_DIB, {std::byte{1}, std::byte{2}});
    const std::optional<ClipboardSnapshot> snapshot = take_clipboard_snapshot(clipboard);
    ASSERT_TRUE(snapshot) << c.name;
    ASSERT_EQ(snapshot->entries.size(), 2u) << c.name;

    clipboard.formats.clear();
    clipboard.put(CF_UNICODETEXT, bytes_of(L"selected"));
    if (c.rendered_on_request) clipboard.rendered_on_request = {CF_UNICODETEXT};

    const std::optional<ClipboardText> read = read_clipboard_text(clipboard);
    ASSERT_TRUE(read) << c.name;
    EXPECT_EQ(read->text, "selected") << c.name;
    if (c.newer_copy) clipboard.put(CF_UNICODETEXT, bytes_of(L"newer"));
    EXPECT_EQ(restore_clipboard(*snapshot, read->sequence, clipboard), c.outcome) << c.name;
    EXPECT_EQ(clipboard.holds(CF_UNICODETEXT), bytes_of(c.text_after)) << c.name;
    if (c.outcome == RestoreOutcome::restored) {
      EXPECT_EQ(clipboard.holds(CF_DIB), (std::vector<std::byte>{std::byte{1}, std::byte{2}}))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace skrivo::windows_platform
