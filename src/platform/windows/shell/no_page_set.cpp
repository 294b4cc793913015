// The Windows build carries no page table yet: the table is Brotli-compressed, and there is no
// Brotli decoder built for Windows here. Every page request is answered 404 until there is.

#include "page_set.hpp"

namespace skrivo::windows_platform {

std::optional<pages::PageFile> find_page_file(std::string_view) { return std::nullopt; }

// The pages' policy text, from the same file the page table is built with.
std::string page_policy() {
  return
#include "page_policy.inc"
      ;
}

}  // namespace skrivo::windows_platform
