#include "pages/page_answer.hpp"

namespace skrivo::pages {

PageResponse answer_page_request(std::string_view host, std::string_view path, const PageLookup& find,
                                 std::string_view policy) {
  PageResponse response;
  if (host != kPageHost) return response;
  std::optional<PageFile> file = find(path);
  if (!file) return response;
  response.status = 200;
  response.reason = "OK";
  response.headers = {{"Content-Type", std::string(file->content_type)},
                      {"Content-Security-Policy", std::string(policy)},
                      {"X-Content-Type-Options", "nosniff"},
                      {"Cache-Control", "no-store"}};
  response.body = std::move(file->bytes);
  return response;
}

}  // namespace skrivo::pages
