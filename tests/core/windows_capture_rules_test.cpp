#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "capture/app_name_rules.hpp"
#include "capture/clipboard_rules.hpp"
#include "capture/utf16_text.hpp"

namespace skrivo {
namespace {

TEST(Utf16Text, DecodesPairsAndReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string units;
    std::string expected;
  };
  const Case cases[] = {
      {u"", ""},
      {u"word", "word"},
      {u"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a pair
      {std::u16string{u'a', 0xD83D, u'b'},
       "a\xEF\xBF\xBD"
       "b"},                                            // lone high surrogate
      {std::u16string{u'a', 0xDE00}, "a\xEF\xBF\xBD"},  // lone low surrogate at the end
      {std::u16string{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
      {std::u16string{0xD83D}, "\xEF\xBF\xBD"},                      // high surrogate at the end
  };
  for (const Case& c : cases) EXPECT_EQ(utf16_to_utf8_lossy(c.units), c.expected) << c.expected;
}

TEST(ClipboardRules, SavesEveryFormatButTheHandleKinds) {
  for (const std::uint32_t handle_kind : {2u, 3u, 9u, 14u, 128u, 130u, 131u, 142u}) {
    EXPECT_FALSE(clipboard_format_is_saved(handle_kind)) << handle_kind;
  }
  // CF_TEXT, CF_DIB, CF_UNICODETEXT, CF_HDROP, CF_LOCALE, CF_DIBV5, a private and a registered one.
  for (const std::uint32_t kept : {1u, 8u, 13u, 15u, 16u, 17u, 0x0200u, 0xC0F3u}) {
    EXPECT_TRUE(clipboard_format_is_saved(kept)) << kept;
  }
}

std::vector<std::byte> block_of(std::u16string_view units, std::size_t extra_bytes = 0) {
  std::vector<std::byte> block(units.size() * 2 + extra_bytes, std::byte{0x41});
  std::memcpy(block.data(), units.data(), units.size() * 2);
  return block;
}

TEST(ClipboardRules, TextStopsAtTheFirstNulWithinTheBlock) {
  struct Case {
    std::vector<std::byte> block;
    std::u16string expected;
  };
  const Case cases[] = {
      {block_of(std::u16string(u"copied\0tail", 11)), u"copied"},
      {block_of(u"no nul"), u"no nul"},  // a block without its NUL
      {block_of(u"odd", 1), u"odd"},     // a stray last byte is not a unit
      {block_of(std::u16string(u"\0rest", 5)), u""},
      {{}, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(clipboard_text_units(c.block), c.expected);
}

TEST(AppNameRules, FileDescriptionKeyNamesTheFirstTranslationInLowercaseHex) {
  EXPECT_EQ(file_description_key(0x0409, 0x04B0), u"\\StringFileInfo\\040904b0\\FileDescription");
  EXPECT_EQ(file_description_key(0, 0), u"\\StringFileInfo\\00000000\\FileDescription");
  EXPECT_EQ(file_description_key(0xFFFF, 0x0ABC), u"\\StringFileInfo\\ffff0abc\\FileDescription");
}

TEST(AppNameRules, DescriptionIsTrimmedAndCutAtItsNul) {
  struct Case {
    std::u16string value;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {u"Fixture Reader", "Fixture Reader"},
      {u"  Notes\u3000\n", "Notes"},
      {std::u16string(u"Mail\0junk", 9), "Mail"},
      {u" \t", std::nullopt},
      {u"", std::nullopt},
      {std::u16string{u'X', 0xD800}, "X\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(app_name_from_description(c.value), c.expected);
}

TEST(AppNameRules, FileNameLosesItsLastExtensionOnly) {
  struct Case {
    std::u16string path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {u"C:\\Program Files\\Editor\\editor.exe", "editor"},
      {u"C:\\tools\\archive.tar.exe", "archive.tar"},
      {u"C:\\tools\\.hidden", ".hidden"},  // a leading dot and no other: whole
      {u"C:\\tools\\.hidden.exe", ".hidden"},
      {u"C:\\tools\\noext", "noext"},
      {u"\\\\server\\share\\T\u00e4ppi.EXE", "T\xC3\xA4ppi"},
      {u"C:\\tools\\", std::nullopt},
      {u"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(app_name_from_image_path(c.path), c.expected);
}

}  // namespace
}  // namespace skrivo
