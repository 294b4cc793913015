#include "page_address.hpp"

#include <algorithm>

#include "desktop/dev_pages.hpp"
#include "desktop/page_host.hpp"

namespace skrivo::windows_platform {

std::string page_address(WindowLabel label) {
  return std::string(kPageOrigin) + "/" + pages::page_file(label);
}

std::optional<std::string> page_path_and_query_of(std::string_view address) {
  if (!address.starts_with(kPageOrigin)) return std::nullopt;
  std::string_view rest = address.substr(kPageOrigin.size());
  // "https://skrivo.localhost.example/..." or ":8080/..." is another origin.
  if (rest.empty()) return std::string("/");
  if (rest.front() != '/') return std::nullopt;
  return std::string(rest.substr(0, rest.find('#')));
}

std::optional<std::string> page_path_of(std::string_view address) {
  std::optional<std::string> path = page_path_and_query_of(address);
  if (path) path->erase(std::min(path->find('?'), path->size()));
  return path;
}

pages::PageResponse answer_page_address(std::string_view address, const pages::PageLookup& find,
                                        std::string_view policy) {
  const std::optional<std::string> path = page_path_of(address);
  // Another origin is answered as the core answers a foreign host: a bare 404.
  return pages::answer_page_request(path ? pages::kPageHost : std::string_view(), path ? *path : "",
                                    find, policy);
}

pages::PageResponse answer_dev_page_address(std::string_view address, platform::HttpClient& server,
                                            std::string_view token, std::string_view policy) {
  const std::optional<std::string> path = page_path_and_query_of(address);
  return pages::answer_dev_server_request(path ? pages::kPageHost : std::string_view(),
                                          path ? *path : "", server, token, policy);
}

std::string header_block(const pages::PageResponse& response) {
  std::string block;
  for (const auto& [name, value] : response.headers) {
    if (!block.empty()) block += "\r\n";
    block += name;
    block += ": ";
    block += value;
  }
  return block;
}

}  // namespace skrivo::windows_platform
