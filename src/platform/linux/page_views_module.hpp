#pragma once
// Loads the page module from a path found from the program's own location, never through a
// search path.

#include <filesystem>
#include <memory>

#include "page_views.hpp"

namespace skrivo::linux_platform {

// The module of the running program: beside it, or where its package installs it.
std::filesystem::path page_views_module_of_program();

// Loads the module (once per process; it is never unloaded) and makes the page views.
Result<std::unique_ptr<PageViews>> load_page_views(const std::filesystem::path& module,
                                                   PageViewsHooks hooks);

}  // namespace skrivo::linux_platform
