#pragma once
// The page set the Windows program answers its pages from.

#include <optional>
#include <string>
#include <string_view>

#include "pages/pages.hpp"

namespace skrivo::windows_platform {

std::optional<pages::PageFile> find_page_file(std::string_view path);
std::string page_policy();

}  // namespace skrivo::windows_platform
