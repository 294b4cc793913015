#include "auth/callback_request.hpp"

#include "auth/form_encoding.hpp"
#include "auth/loopback_url.hpp"
#include "util/utf8.hpp"

namespace skrivo::auth {
namespace {

using Kind = CallbackDecision::Kind;

CallbackDecision decision(Kind kind) {
  return CallbackDecision{kind, {}};
}

// The request line: up to the first LF, without a CR right before it.
std::string_view first_line(std::string_view head) {
  std::string_view line = head.substr(0, head.find('\n'));
  if (line.size() < head.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::optional<CallbackPage> CallbackDecision::page() const {
  switch (kind) {
    case Kind::drop:
      return std::nullopt;
    case Kind::not_found:
      return CallbackPage::not_found;
    case Kind::wrong_link:
      return CallbackPage::wrong_link;
    case Kind::denied:
      return CallbackPage::nothing_connected;
    case Kind::code:
      return CallbackPage::connected;
  }
  return std::nullopt;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto other = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
    difference |= static_cast<unsigned char>(a[i]) ^ other;
  }
  return difference == 0;
}

CallbackDecision decide_callback(std::string_view head, std::string_view expected_state) {
  if (!utf8::is_valid(head)) return decision(Kind::drop);

  const std::string_view line = first_line(head);
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.substr(0, space) != "GET") {
    return decision(Kind::not_found);
  }
  const std::string_view after_method = line.substr(space + 1);
  const std::string_view target = after_method.substr(0, after_method.find(' '));

  const std::optional<LoopbackUrl> url = parse_loopback_url(target);
  if (!url || url->path != "/callback") return decision(Kind::not_found);

  std::optional<std::string> code;
  std::optional<std::string> state;
  bool error = false;
  for (auto& [name, value] : parse_form_urlencoded(url->query.value_or(""))) {
    if (name == "code") {
      code = std::move(value);
    } else if (name == "state") {
      state = std::move(value);
    } else if (name == "error") {
      error = true;
    }
  }

  if (!state || !equal_in_constant_time(expected_state, *state)) {
    return decision(Kind::wrong_link);
  }
  if (error) return decision(Kind::denied);
  if (code && !code->empty() && code->size() <= kMaxCodeBytes) {
    return CallbackDecision{Kind::code, std::move(*code)};
  }
  return decision(Kind::wrong_link);
}

}  // namespace skrivo::auth
