#pragma once
// Text that arrives as UTF-16 code units (Windows' clipboard, version resources, UI Automation).

#include <string>
#include <string_view>

namespace skrivo {

// The units before the first NUL; all of them when there is none.
std::u16string_view until_nul(std::u16string_view units);

// UTF-8 of the units; an unpaired surrogate becomes U+FFFD, so no input is refused.
std::string utf16_to_utf8_lossy(std::u16string_view units);

}  // namespace skrivo
