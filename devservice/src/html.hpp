// HTML helpers for the web app's pages. Every text shown in a page goes through `escape`.
#pragma once

#include <string>
#include <string_view>

namespace devservice::html {

std::string escape(std::string_view text);

// A complete page: the title (escaped here) and a body that is already HTML.
std::string page(std::string_view title, std::string_view body_html);

}  // namespace devservice::html
