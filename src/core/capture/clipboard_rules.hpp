#pragma once
// What a clipboard snapshot keeps, and how the copied text is read from its block: Windows'
// rules, kept free of Windows' headers so that they are checked with every build.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace skrivo {

// False for the formats whose data is a handle of another kind than a global memory block
// (bitmaps, metafiles, palettes, owner-drawn data): those cannot be copied as bytes.
bool clipboard_format_is_saved(std::uint32_t format);

// The UTF-16 units of a CF_UNICODETEXT block: at most half its size in bytes, up to the first NUL.
std::u16string clipboard_text_units(std::span<const std::byte> block);

}  // namespace skrivo
