#pragma once
// Loads the page module from a fixed path beside the program, never through a search path.

#include <filesystem>
#include <memory>

#include "page_views.hpp"

namespace skrivo::linux_platform {

// The module beside the running program.
std::filesystem::path page_views_module_beside_program();

// Loads the module (once per process; it is never unloaded) and makes the page views.
Result<std::unique_ptr<PageViews>> load_page_views(const std::filesystem::path& module,
                                                   PageViewsHooks hooks);

}  // namespace skrivo::linux_platform
