#include "page_address.hpp"

namespace skrivo::windows_platform {

std::string page_address(WindowLabel label) {
  return std::string(kPageOrigin) + "/" + std::string(window_name(label)) + ".html";
}

std::optional<std::string> page_path_of(std::string_view address) {
  if (!address.starts_with(kPageOrigin)) return std::nullopt;
  std::string_view rest = address.substr(kPageOrigin.size());
  // "https://skrivo.localhost.example/..." or ":8080/..." is another origin.
  if (rest.empty()) return std::string("/");
  if (rest.front() != '/') return std::nullopt;
  const std::size_t end = rest.find_first_of("?#");
  return std::string(rest.substr(0, end));
}

pages::PageResponse answer_page_address(std::string_view address, const pages::PageLookup& find,
                                        std::string_view policy) {
  const std::optional<std::string> path = page_path_of(address);
  // Another origin is answered as the core answers a foreign host: a bare 404.
  return pages::answer_page_request(path ? pages::kPageHost : std::string_view(), path ? *path : "", find, policy);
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
