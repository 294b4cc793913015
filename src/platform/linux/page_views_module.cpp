#include "page_views_module.hpp"

#include <dlfcn.h>

#include "page_module_location.hpp"

namespace skrivo::linux_platform {

std::filesystem::path page_views_module_of_program() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const auto candidates = page_module_candidates(program, SKRIVO_MULTIARCH);
  for (const auto& candidate : candidates) {
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  // None there: the last place is the one a load failure should name.
  return candidates.empty() ? std::filesystem::path() : candidates.back();
}

Result<std::unique_ptr<PageViews>> load_page_views(const std::filesystem::path& module,
                                                   PageViewsHooks hooks) {
  if (!module.is_absolute()) return fail("the page module's path is not absolute");
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return fail(std::string("cannot load the page module: ") + (why ? why : module.string()));
  }
  auto entry = reinterpret_cast<PageViewsEntry>(dlsym(handle, kPageViewsEntry));
  if (!entry) return fail("the page module has no entry point");
  std::unique_ptr<PageViews> views(entry(std::move(hooks)));
  if (!views) return fail("the page module made no views");
  return views;
}

}  // namespace skrivo::linux_platform
