#pragma once
// Answers the pages' requests on the skrivo:// scheme from the page table built into the program.

#include <webkit2/webkit2.h>

namespace skrivo::linux_platform {

inline constexpr const char* kPageScheme = "skrivo";
inline constexpr const char* kPageOrigin = "skrivo://app";

// Registers the scheme on `context`; nothing outside the table is answered with content.
void register_page_scheme(WebKitWebContext* context);

}  // namespace skrivo::linux_platform
