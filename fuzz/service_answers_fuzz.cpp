// Whatever the service answers, the client reads it without crashing: a session, an error code,
// a notebook list and the stored session are either read whole or refused.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "account/user.hpp"
#include "api/auth_session.hpp"
#include "api/notebooks.hpp"
#include "api/view_error.hpp"
#include "util/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  const skrivo::Json answer = skrivo::Json::parse(body, nullptr, /*allow_exceptions=*/false);

  // Only a JSON object can be a session.
  if (skrivo::parse_auth_session(body) && !answer.is_object()) std::abort();
  if (auto code = skrivo::service_error_code(body)) {
    (void)skrivo::map_failed_answer(400, code);
  }
  if (!answer.is_discarded()) {
    const auto notebooks = skrivo::notebook_list(answer);
    if (!notebooks.empty() && !answer.is_array() && !answer.is_object()) std::abort();
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>(), std::optional<std::string>("n1")}) {
      if (auto chosen = skrivo::choose_notebook(notebooks, stored)) {
        bool listed = false;
        for (const skrivo::Json& notebook : notebooks) {
          listed =
              listed || (notebook.is_object() && notebook.value("id", skrivo::Json()) == *chosen);
        }
        if (!listed) std::abort();
      }
    }
    (void)skrivo::user_from_json(answer);
  }

  // The stored session survives its own round trip.
  if (auto saved = skrivo::parse_saved_session(body)) {
    auto again = skrivo::parse_saved_session(skrivo::format_saved_session(*saved));
    if (!again || *again != *saved) std::abort();
  }
  return 0;
}
