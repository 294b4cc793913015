#pragma once
// Naming the application in front on Windows, apart from the calls that fetch the names: the
// version resource's FileDescription, else the executable's file name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skrivo {

// The version resource's sub-block of one translation's FileDescription:
// \StringFileInfo\<language><code page>\FileDescription, four lowercase hex digits each.
std::u16string file_description_key(std::uint16_t language, std::uint16_t code_page);

// A FileDescription value as VerQueryValueW returned it: up to its first NUL, decoded, trimmed of
// White_Space; nothing when nothing remains.
std::optional<std::string> app_name_from_description(std::u16string_view value);

// The file name of a Win32 image path without its last extension; a name that begins with a dot
// and has no other dot stays whole. Nothing when the path ends without a file name.
std::optional<std::string> app_name_from_image_path(std::u16string_view path);

}  // namespace skrivo
