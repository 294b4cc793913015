#pragma once
// Pages from Vite's development server instead of the built-in table, so that a change to a
// page shows at once. Development builds only; the pages keep their own origin, their bridge and
// its checks: only where a file's bytes come from changes. Any local user could listen on the
// server's port, so each run of the server has a token of its own that the program is given too,
// and only an answer that carries it is taken.

#include <chrono>
#include <string>
#include <string_view>

#include "desktop/page_response.hpp"
#include "system/http.hpp"

namespace skrivo::pages {

// Fixed, and on this machine only: the pages run with the commands' grants, so whatever serves
// them must be the developer's own server.
inline constexpr std::string_view kDevServerOrigin = "http://127.0.0.1:1420";
// Vite's hot-reload socket, on the same port.
inline constexpr std::string_view kDevServerSocket = "ws://127.0.0.1:1420";
// Room for the first transforms of a server that has just started; nothing waits 30 s on loopback.
inline constexpr std::chrono::milliseconds kDevServerTimeLimit{10'000};

// Vite sends this run's token in this header with every answer (web/vite.config.ts).
inline constexpr std::string_view kDevServerTokenHeader = "X-Skrivo-Pages-Token";

// Whether the pages come from the development server: SKRIVO_PAGES=dev (`setting`, null when
// unset), in a development build only.
bool pages_from_dev_server(bool development_build, const char* setting);

// The token of this run's development server, from SKRIVO_PAGES_TOKEN (`setting`, null when
// unset), which `make run PAGES=dev` gives the server and the program: 32 to 256 hex digits.
// Without one the development server is not used at all; the failure says why.
Result<std::string> dev_server_token(const char* setting);

// Whether an answer carries `token`: exactly one kDevServerTokenHeader, whose value is the token.
// The comparison takes as long whatever the value, so that no answer learns part of the token.
bool carries_dev_server_token(const platform::HttpResponse& answer, std::string_view token);

// The pages' policy as the development server needs it: its hot-reload socket in connect-src,
// and the <style> elements Vite injects allowed by style-src. Nothing else is loosened.
std::string dev_server_policy(std::string_view policy);

// Whether a request's path and query may be put after the server's origin: it starts with one
// "/", and holds nothing that could make the address name another host or part of one
// (backslashes, spaces, control characters, a fragment).
bool is_dev_server_path(std::string_view path_and_query);

// One request of a page, for `host` (only kPageHost is ours) and `path_and_query` as the engine
// asked (the query matters to Vite: "?import", "?t="). The server's 200 comes with its own
// type, `policy`, nosniff and no-store; its other answers are a bare 404. When the server does
// not answer, when its answer does not carry `token` (whatever its status), or its answer cannot
// be used, a 502 says why. Blocks for the fetch.
PageResponse answer_dev_server_request(std::string_view host, std::string_view path_and_query,
                                       platform::HttpClient& server, std::string_view token,
                                       std::string_view policy);

}  // namespace skrivo::pages
