#pragma once
// What the shell answers when a page asks for a file of the pages' origin: the same on every
// platform, whichever way its web engine asks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/page_response.hpp"
#include "pages/pages.hpp"

namespace skrivo::pages {

using PageLookup = std::function<std::optional<PageFile>(std::string_view path)>;

// A file of the set (see page_response()); anything else, another host included, is a bare 404.
PageResponse answer_page_request(std::string_view host, std::string_view path,
                                 const PageLookup& find, std::string_view policy);

// The same against the page set built into the program.
PageResponse answer_page_request(std::string_view host, std::string_view path);

}  // namespace skrivo::pages
