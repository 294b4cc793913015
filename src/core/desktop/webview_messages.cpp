#include "desktop/webview_messages.hpp"

#include <nlohmann/json.hpp>

namespace skrivo {

const std::string_view kWebViewPostFunction = R"JS((() => {
    const view = window.chrome.webview;
    view.addEventListener("message", (event) => {
      const data = event.data;
      if (!data || typeof data !== "object") return;
      if (data.kind === "answer") window.__SKRIVO_ANSWER__(data.id, data.ok, data.value);
      else if (data.kind === "event") window.__SKRIVO_EMIT__(data.name, data.answers);
    });
    return (message) => { view.postMessage(message); };
  })())JS";

std::string answer_message(std::string_view request, bool ok, const std::string& value) {
  using Json = nlohmann::json;
  const Json parsed = Json::parse(request, nullptr, /*allow_exceptions=*/false);
  Json id;
  if (parsed.is_object()) {
    auto found = parsed.find("id");
    if (found != parsed.end() && found->is_number_integer()) id = *found;
  }
  Json answer = {{"kind", "answer"}, {"id", id}, {"ok", ok}};
  if (ok) {
    Json result = Json::parse(value, nullptr, /*allow_exceptions=*/false);
    answer["value"] = result.is_discarded() ? Json() : std::move(result);
  } else {
    answer["value"] = value;
  }
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string event_message(std::string_view event, std::string_view early_answers) {
  using Json = nlohmann::json;
  Json answers = Json::parse(early_answers, nullptr, /*allow_exceptions=*/false);
  if (!answers.is_object()) answers = nullptr;
  return Json{{"kind", "event"}, {"name", std::string(event)}, {"answers", std::move(answers)}}
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace skrivo
