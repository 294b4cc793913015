#include "capture/capture.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "util/utf8.hpp"

namespace skrivo {

std::string_view permission_name(Permission permission) {
  switch (permission) {
    case Permission::granted:
      return "granted";
    case Permission::missing:
      return "missing";
    case Permission::not_needed:
      return "not_needed";
  }
  return "not_needed";
}

std::string_view via_name(CaptureVia via) {
  switch (via) {
    case CaptureVia::accessibility:
      return "accessibility";
    case CaptureVia::primary_selection:
      return "primary_selection";
    case CaptureVia::clipboard:
      return "clipboard";
    case CaptureVia::typed:
      return "typed";
    case CaptureVia::none:
      return "none";
  }
  return "none";
}

std::optional<std::string> apply_capture_text_rule(std::string_view raw) {
  const std::vector<char32_t> code_points = utf8::decode(raw);
  std::size_t begin = 0;
  std::size_t end = code_points.size();
  while (begin < end && utf8::is_white_space(code_points[begin])) ++begin;
  while (end > begin && utf8::is_white_space(code_points[end - 1])) --end;
  if (begin == end) return std::nullopt;
  if (end - begin > kCaptureTextLimit) end = begin + kCaptureTextLimit;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) utf8::append(out, code_points[i]);
  return out;
}

void make_text_valid(Capture& capture) {
  for (std::optional<std::string>* field : {&capture.text, &capture.context, &capture.app}) {
    if (*field && !utf8::is_valid(**field)) **field = utf8::make_valid(**field);
  }
}

nlohmann::ordered_json capture_to_json(const Capture& capture) {
  const auto text_or_null = [](const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
  };
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["text"] = text_or_null(capture.text);
  out["context"] = text_or_null(capture.context);
  out["app"] = text_or_null(capture.app);
  out["permission"] = permission_name(capture.permission);
  out["via"] = via_name(capture.via);
  return out;
}

std::string capture_key(const Capture& capture) {
  return capture_to_json(capture).dump(-1, ' ', false,
                                       nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace skrivo
