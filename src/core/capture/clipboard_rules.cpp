#include "capture/clipboard_rules.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "capture/utf16_text.hpp"

namespace skrivo {

bool clipboard_format_is_saved(std::uint32_t format) {
  // CF_BITMAP, CF_METAFILEPICT, CF_PALETTE, CF_ENHMETAFILE, CF_OWNERDISPLAY, CF_DSPBITMAP,
  // CF_DSPMETAFILEPICT, CF_DSPENHMETAFILE.
  static constexpr std::array<std::uint32_t, 8> kHandleKinds{2, 3, 9, 14, 128, 130, 131, 142};
  return std::find(kHandleKinds.begin(), kHandleKinds.end(), format) == kHandleKinds.end();
}

std::u16string clipboard_text_units(std::span<const std::byte> block) {
  std::u16string units(block.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), block.data(), units.size() * 2);
  units.resize(until_nul(units).size());
  return units;
}

}  // namespace skrivo
