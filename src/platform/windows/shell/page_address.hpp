#pragma once
// Where the pages live inside WebView2: one fixed origin that the shell answers itself from the
// page set; nothing under it ever reaches the network, and nothing outside it is a page.

#include <optional>
#include <string>
#include <string_view>

#include "app/window_label.hpp"
#include "pages/page_answer.hpp"
#include "system/http.hpp"

namespace skrivo::windows_platform {

// A .localhost name: a secure context to the engine, and never resolved off this machine.
inline constexpr std::string_view kPageOrigin = "https://skrivo.localhost";

// The address a window's page is loaded from.
std::string page_address(WindowLabel label);

// The path of an address under the pages' origin, without its query or fragment; nothing for
// any other address (another scheme, host or port, or a host that only starts like ours).
std::optional<std::string> page_path_of(std::string_view address);

// The answer to one request the engine hands over: a file of the set for an address under the
// pages' origin, 404 for everything else.
pages::PageResponse answer_page_address(std::string_view address, const pages::PageLookup& find,
                                        std::string_view policy);

// The path and query of an address under the pages' origin, without its fragment; nothing for any
// other address, as page_path_of.
std::optional<std::string> page_path_and_query_of(std::string_view address);

// The same answer from Vite's development server through `server` (development builds; see
// desktop/dev_pages.hpp): nothing outside the pages' origin reaches the server, and only its
// answers that carry `token` are taken.
pages::PageResponse answer_dev_page_address(std::string_view address, platform::HttpClient& server,
                                            std::string_view token, std::string_view policy);

// The headers as WebView2 takes them: "Name: value" lines joined by CR LF.
std::string header_block(const pages::PageResponse& response);

}  // namespace skrivo::windows_platform
