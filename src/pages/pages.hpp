// The page set of the three windows, carried inside the executable as compressed files (Brotli,
// or deflate where the target has no Brotli decoder; see page_unpack.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skrivo::pages {

// One decompressed file of the page set.
struct PageFile {
  std::string bytes;
  std::string_view content_type;  // e.g. "text/html; charset=utf-8"
};

// The file at exactly `path` ("/popup.html", "/assets/panel-1a2b3c4d.js"), or nothing when the
// path is not in the set. No normalisation is done: "/../popup.html" or "/popup.html?x" give
// nothing.
std::optional<PageFile> find_page(std::string_view path);

// The Content-Security-Policy header value that every page is served with.
std::string_view content_security_policy();

// The content type served for a path, by its extension.
std::string_view content_type_for(std::string_view path);

// Every path in the set, in sorted order.
std::vector<std::string_view> page_paths();

namespace detail {

struct PageEntry {
  std::string_view path;
  const unsigned char* data;
  std::size_t size;
  std::size_t original_size;
};

// Defined in the generated table source.
std::span<const PageEntry> page_entries();
std::string_view policy_text();

}  // namespace detail
}  // namespace skrivo::pages
