#include "pages/page_answer.hpp"

namespace skrivo::pages {

PageResponse answer_page_request(std::string_view host, std::string_view path,
                                 const PageLookup& find, std::string_view policy) {
  PageResponse response;
  if (host != kPageHost) return response;
  std::optional<PageFile> file = find(path);
  if (!file) return response;
  return page_response(200, "OK", std::string(file->content_type), std::move(file->bytes), policy);
}

}  // namespace skrivo::pages
