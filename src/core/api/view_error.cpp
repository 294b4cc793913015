#include "api/view_error.hpp"

#include <nlohmann/json.hpp>

#include "api/failure_codes.hpp"

namespace skrivo {

std::string_view view_error_name(ViewError error) {
  switch (error) {
    case ViewError::signed_out:
      return failure::signed_out;
    case ViewError::offline:
      return failure::offline;
    case ViewError::ai_unavailable:
      return failure::ai_unavailable;
    case ViewError::duplicate:
      return failure::duplicate;
    case ViewError::no_notebook:
      return failure::no_notebook;
    case ViewError::error:
      return failure::error;
  }
  return failure::error;
}

ViewError map_failed_answer(int status, const std::optional<std::string>& code) {
  const auto code_is = [&](std::string_view value) { return code && *code == value; };
  if (status == 409 || code_is("duplicate_headword")) return ViewError::duplicate;
  if (status == 429 || status == 503) return ViewError::ai_unavailable;
  if (code_is("ai_disabled") || code_is("ai_quota_exceeded") || code_is("email_unverified")) {
    return ViewError::ai_unavailable;
  }
  if (status == 404)
    return code_is("notebook_not_found") ? ViewError::no_notebook : ViewError::error;
  if (status == 401) return ViewError::signed_out;
  return ViewError::error;
}

std::optional<std::string> service_error_code(std::string_view body) {
  auto value = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  auto code = value.find("code");
  if (code == value.end() || !code->is_string()) return std::nullopt;
  return code->get<std::string>();
}

}  // namespace skrivo
