#include "capture/utf16_text.hpp"

#include "util/utf8.hpp"

namespace skrivo {

std::u16string_view until_nul(std::u16string_view units) {
  return units.substr(0, units.find(u'\0'));
}

std::string utf16_to_utf8_lossy(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      utf8::append(out,
                   0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      utf8::append(out, 0xFFFD);
    } else {
      utf8::append(out, unit);
    }
  }
  return out;
}

}  // namespace skrivo
