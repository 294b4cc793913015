#include "auth/loopback_url.hpp"

#include <cstdint>
#include <vector>

namespace skrivo::auth {
namespace {

constexpr std::string_view kBase = "127.0.0.1";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && text.size() - i >= 3 && is_hex_digit(text[i + 1]) &&
        is_hex_digit(text[i + 2])) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool is_forbidden_in_domain(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// One part of an IPv4 address as browsers read it: decimal, 0x-hex or 0-octal. Saturates so
// that an over-long part still compares as too large.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    unsigned digit = 0;
    if (radix == 16 && is_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (is_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value > (std::uint64_t{1} << 40) ? value : value * radix + digit;
  }
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split(domain, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (const char c : last) digits = digits && is_digit(c);
    if (digits) return true;
  }
  return ipv4_number(last).has_value();
}

bool is_valid_ipv4(std::string_view domain) {
  std::vector<std::string_view> parts = split(domain, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return false;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = ipv4_number(part);
    if (!number) return false;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return false;
  }
  return numbers.back() < (std::uint64_t{1} << (8 * (5 - numbers.size())));
}

bool is_valid_host(std::string_view raw) {
  if (raw.empty()) return false;
  const std::string domain = percent_decode(raw);
  for (const char c : domain) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || is_forbidden_in_domain(byte)) return false;
  }
  return !ends_in_a_number(domain) || is_valid_ipv4(domain);
}

// Authority = [userinfo "@"] host [":" port]; the userinfo ends at the last '@'.
bool is_valid_authority(std::string_view authority) {
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    std::uint32_t value = 0;
    for (const char c : port) {
      if (!is_digit(c)) return false;
      // Saturates, so leading zeros are fine and long ports cannot wrap.
      value = value > 65535 ? value : value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 65535) return false;
  }
  return is_valid_host(host);
}

bool is_single_dot(std::string_view segment) {
  return segment == "." || segment == "%2e" || segment == "%2E";
}

bool is_double_dot(std::string_view segment) {
  return segment == ".." || segment == ".%2e" || segment == ".%2E" || segment == "%2e." ||
         segment == "%2E." || segment == "%2e%2e" || segment == "%2E%2E" || segment == "%2e%2E" ||
         segment == "%2E%2e";
}

void append_path_encoded(std::string& out, std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : segment) {
    const auto byte = static_cast<unsigned char>(c);
    const bool encode = byte < 0x20 || byte >= 0x7F || byte == ' ' || byte == '"' || byte == '#' ||
                        byte == '<' || byte == '>' || byte == '?' || byte == '`' || byte == '{' ||
                        byte == '}';
    if (encode) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
}

std::string normalise_path(std::string_view raw) {
  std::vector<std::string_view> segments;
  // `raw` starts with the separator that ended the authority, or is empty.
  if (!raw.empty()) raw.remove_prefix(1);
  while (true) {
    const std::size_t end = raw.find_first_of("/\\");
    const std::string_view segment = raw.substr(0, end);
    const bool last = end == std::string_view::npos;
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    if (last) break;
    raw.remove_prefix(end + 1);
  }
  std::string path;
  for (const std::string_view segment : segments) {
    path.push_back('/');
    append_path_encoded(path, segment);
  }
  return path.empty() ? "/" : path;
}

}  // namespace

std::optional<LoopbackUrl> parse_loopback_url(std::string_view target) {
  // Browsers drop tabs and line breaks anywhere, and controls or spaces at the end.
  while (!target.empty() && static_cast<unsigned char>(target.back()) <= 0x20) {
    target.remove_suffix(1);
  }
  std::string input(kBase);
  for (const char c : target) {
    if (c != '\t' && c != '\n' && c != '\r') input.push_back(c);
  }
  const std::string_view rest = input;

  const std::size_t authority_end = rest.find_first_of("/\\?#");
  if (!is_valid_authority(rest.substr(0, authority_end))) return std::nullopt;

  std::string_view after =
      authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  const std::size_t fragment = after.find('#');
  after = after.substr(0, fragment);
  const std::size_t question = after.find('?');

  LoopbackUrl url;
  url.path = normalise_path(after.substr(0, question));
  if (question != std::string_view::npos) url.query = std::string(after.substr(question + 1));
  return url;
}

}  // namespace skrivo::auth
