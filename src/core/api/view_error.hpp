#pragma once
// The six failures the pages understand, and how a failed answer of the service maps to them.

#include <optional>
#include <string>
#include <string_view>

namespace skrivo {

enum class ViewError { signed_out, offline, ai_unavailable, duplicate, no_notebook, error };

std::string_view view_error_name(ViewError error);

// A failed status (and the "code" member of its body, when it had one) as a view error.
ViewError map_failed_answer(int status, const std::optional<std::string>& code);

// The string "code" member of an error body, when the body is a JSON object that has one.
std::optional<std::string> service_error_code(std::string_view body);

}  // namespace skrivo
