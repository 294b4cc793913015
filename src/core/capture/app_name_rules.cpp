#include "capture/app_name_rules.hpp"

#include <vector>

#include "capture/utf16_text.hpp"
#include "util/utf8.hpp"

namespace skrivo {

std::u16string file_description_key(std::uint16_t language, std::uint16_t code_page) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string key = u"\\StringFileInfo\\";
  for (const std::uint16_t value : {language, code_page}) {
    for (int shift = 12; shift >= 0; shift -= 4) key += kHex[(value >> shift) & 0xF];
  }
  return key + u"\\FileDescription";
}

std::optional<std::string> app_name_from_description(std::u16string_view value) {
  const std::vector<char32_t> chars = utf8::decode(utf16_to_utf8_lossy(until_nul(value)));
  std::size_t begin = 0;
  std::size_t end = chars.size();
  while (begin < end && utf8::is_white_space(chars[begin])) ++begin;
  while (end > begin && utf8::is_white_space(chars[end - 1])) --end;
  if (begin == end) return std::nullopt;
  return utf8::encode(std::vector<char32_t>(chars.begin() + static_cast<std::ptrdiff_t>(begin),
                                            chars.begin() + static_cast<std::ptrdiff_t>(end)));
}

std::optional<std::string> app_name_from_image_path(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/:");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) return std::nullopt;
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0) name = name.substr(0, dot);
  return utf16_to_utf8_lossy(name);
}

}  // namespace skrivo
