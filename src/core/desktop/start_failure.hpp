#pragma once
// The one wording of a start that failed, on every platform and for every step.

#include <string>
#include <string_view>

namespace skrivo {

// "Skrivo could not start: <reason>".
std::string start_failure_message(std::string_view reason);

}  // namespace skrivo
