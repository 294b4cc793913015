#pragma once
// Where the page module may sit, worked out from the program's own path alone: beside the
// program in a build tree or a copied folder, and in the installed layout a program in a bin
// folder comes with (<prefix>/bin/../lib/<multiarch>/skrivo/).

#include <filesystem>
#include <string_view>
#include <vector>

namespace skrivo::linux_platform {

inline constexpr std::string_view kPageModuleFile = "libskrivo-page-views.so";

// The places to try, in order. Nothing for a path that is not absolute: a module found relative
// to the working folder could be anyone's. An empty `multiarch` leaves its folder out.
std::vector<std::filesystem::path> page_module_candidates(const std::filesystem::path& program,
                                                          std::string_view multiarch);

}  // namespace skrivo::linux_platform
