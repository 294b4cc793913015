#include "pages/pages.hpp"

#include "pages/page_answer.hpp"
#include "pages/page_unpack.hpp"

#include <algorithm>
#include <utility>

namespace skrivo::pages {
namespace {

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

const detail::PageEntry* find_entry(std::string_view path) {
  const auto entries = detail::page_entries();
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), path,
      [](const detail::PageEntry& entry, std::string_view key) { return entry.path < key; });
  if (it == entries.end() || it->path != path) return nullptr;
  return &*it;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  if (ends_with(path, ".html")) return "text/html; charset=utf-8";
  if (ends_with(path, ".js")) return "text/javascript; charset=utf-8";
  if (ends_with(path, ".css")) return "text/css; charset=utf-8";
  if (ends_with(path, ".woff2")) return "font/woff2";
  if (ends_with(path, ".svg")) return "image/svg+xml";
  if (ends_with(path, ".png")) return "image/png";
  return "application/octet-stream";
}

std::optional<PageFile> find_page(std::string_view path) {
  const detail::PageEntry* entry = find_entry(path);
  if (entry == nullptr) return std::nullopt;
  std::optional<std::string> bytes = detail::unpack_page(*entry);
  if (!bytes) return std::nullopt;
  return PageFile{std::move(*bytes), content_type_for(path)};
}

std::string_view content_security_policy() {
  return detail::policy_text();
}

std::vector<std::string_view> page_paths() {
  std::vector<std::string_view> paths;
  for (const auto& entry : detail::page_entries()) paths.push_back(entry.path);
  return paths;
}

// Here rather than beside the general form: only builds that carry the table link this.
PageResponse answer_page_request(std::string_view host, std::string_view path) {
  return answer_page_request(host, path, find_page, content_security_policy());
}

}  // namespace skrivo::pages
