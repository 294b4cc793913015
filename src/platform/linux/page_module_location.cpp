#include "page_module_location.hpp"

namespace skrivo::linux_platform {

std::vector<std::filesystem::path> page_module_candidates(const std::filesystem::path& program,
                                                          std::string_view multiarch) {
  if (!program.is_absolute() || !program.has_filename()) return {};
  const auto folder = program.lexically_normal().parent_path();
  std::vector<std::filesystem::path> candidates{folder / kPageModuleFile};
  // Only a bin folder has the installed layout beside it; elsewhere ../lib is someone else's.
  if (folder.filename() == "bin") {
    auto installed = folder.parent_path() / "lib";
    if (!multiarch.empty()) installed /= multiarch;
    candidates.push_back(installed / "skrivo" / kPageModuleFile);
  }
  return candidates;
}

}  // namespace skrivo::linux_platform
