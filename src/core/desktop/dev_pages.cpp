#include "desktop/dev_pages.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace skrivo::pages {
namespace {

constexpr std::size_t kLongestPath = 4096;
constexpr std::size_t kLongestType = 256;
// 128 bits: no other user can guess it while the server runs.
constexpr std::size_t kShortestToken = 32;
constexpr std::size_t kLongestToken = 256;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

struct Directive {
  std::string name;
  std::string sources;
};

std::vector<Directive> directives_of(std::string_view policy) {
  std::vector<Directive> directives;
  while (!policy.empty()) {
    const auto end = policy.find(';');
    const std::string_view one = trimmed(policy.substr(0, end));
    policy = end == std::string_view::npos ? std::string_view() : policy.substr(end + 1);
    if (one.empty()) continue;
    const auto space = one.find(' ');
    directives.push_back(
        {std::string(one.substr(0, space)),
         std::string(space == std::string_view::npos ? std::string_view()
                                                     : trimmed(one.substr(space)))});
  }
  return directives;
}

// Adds `source` to a directive, which takes the place of 'none'; a missing directive starts from
// what default-src allows, as the engine would have.
void allow(std::vector<Directive>& directives, std::string_view name, std::string_view source) {
  auto named = [](std::string_view wanted) {
    return [wanted](const Directive& d) { return d.name == wanted; };
  };
  auto found = std::find_if(directives.begin(), directives.end(), named(name));
  if (found == directives.end()) {
    const auto fallback = std::find_if(directives.begin(), directives.end(), named("default-src"));
    directives.push_back(
        {std::string(name), fallback == directives.end() ? std::string() : fallback->sources});
    found = directives.end() - 1;
  }
  if (found->sources == "'none'") found->sources.clear();
  if (!found->sources.empty()) found->sources += ' ';
  found->sources += source;
}

bool is_usable_type(std::string_view type) {
  if (type.empty() || type.size() > kLongestType) return false;
  return std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool same_header_name(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Looks at every character whatever it finds, so that the time taken tells nothing of how much of
// a guess was right. The length is no secret: every token has the same.
bool same_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

PageResponse bad_gateway(std::string why, std::string_view policy) {
  return page_response(502, "Bad Gateway", "text/plain; charset=utf-8", std::move(why), policy);
}

}  // namespace

bool pages_from_dev_server(bool development_build, const char* setting) {
  return development_build && setting != nullptr && std::strcmp(setting, "dev") == 0;
}

Result<std::string> dev_server_token(const char* setting) {
  const std::string_view token = setting ? setting : "";
  const bool hex = std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  if (!hex || token.size() < kShortestToken || token.size() > kLongestToken) {
    return fail(
        "SKRIVO_PAGES=dev needs SKRIVO_PAGES_TOKEN, the token of this run's development server (" +
        std::to_string(kShortestToken) + " to " + std::to_string(kLongestToken) +
        " hex digits): start both with make run PAGES=dev");
  }
  return std::string(token);
}

bool carries_dev_server_token(const platform::HttpResponse& answer, std::string_view token) {
  if (token.empty()) return false;
  const std::string* carried = nullptr;
  for (const auto& [name, value] : answer.headers) {
    if (!same_header_name(name, kDevServerTokenHeader)) continue;
    if (carried) return false;  // a second one: which would be meant?
    carried = &value;
  }
  return carried && same_in_constant_time(*carried, token);
}

std::string dev_server_policy(std::string_view policy) {
  std::vector<Directive> directives = directives_of(policy);
  allow(directives, "connect-src", kDevServerSocket);
  allow(directives, "style-src", "'unsafe-inline'");
  std::string text;
  for (const Directive& d : directives) {
    if (!text.empty()) text += "; ";
    text += d.name;
    if (!d.sources.empty()) text += ' ' + d.sources;
  }
  return text;
}

bool is_dev_server_path(std::string_view path_and_query) {
  if (path_and_query.empty() || path_and_query.size() > kLongestPath) return false;
  if (path_and_query.front() != '/' || path_and_query.starts_with("//")) return false;
  return std::all_of(path_and_query.begin(), path_and_query.end(),
                     [](char c) { return c > 0x20 && c < 0x7f && c != '\\' && c != '#'; });
}

PageResponse answer_dev_server_request(std::string_view host, std::string_view path_and_query,
                                       platform::HttpClient& server, std::string_view token,
                                       std::string_view policy) {
  PageResponse response;
  if (host != kPageHost || !is_dev_server_path(path_and_query)) return response;
  const std::string url = std::string(kDevServerOrigin) + std::string(path_and_query);
  auto answer = server.send({"GET", url, {}, std::nullopt, {std::string(kDevServerTokenHeader)}});
  if (!answer) {
    const std::string why = "the pages' development server at " + std::string(kDevServerOrigin) +
                            " does not answer: start it with make run PAGES=dev";
    // Every file of every page would say it again.
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      std::fprintf(stderr, "%s (%s)\n", why.c_str(), answer.error().c_str());
    return bad_gateway(why, policy);
  }
  // Before anything of the answer is looked at, even a refusal: another user's server on the port
  // could otherwise choose which files the pages get.
  if (!carries_dev_server_token(*answer, token)) {
    const std::string why =
        "the answer on " + std::string(kDevServerOrigin) +
        " does not carry this run's token: it is not the development server that "
        "make run PAGES=dev started";
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) std::fprintf(stderr, "%s\n", why.c_str());
    return bad_gateway(why, policy);
  }
  if (answer->status != 200) return response;
  if (!answer->body_complete)
    return bad_gateway("the development server's answer was cut short", policy);
  if (!is_usable_type(answer->content_type)) {
    return bad_gateway("the development server's answer has no usable Content-Type", policy);
  }
  return page_response(200, "OK", std::move(answer->content_type), std::move(answer->body), policy);
}

}  // namespace skrivo::pages
