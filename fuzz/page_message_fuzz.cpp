// Any message a page posts goes through the bridge without crashing and gets exactly one answer;
// the answer the Windows shell posts back is JSON that echoes the request's id or a null one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commands/gate.hpp"
#include "desktop/page_bridge.hpp"
#include "desktop/webview_messages.hpp"

namespace {

skrivo::Json parse_or_abort(const std::string& text) {
  skrivo::Json parsed = skrivo::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) std::abort();
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const skrivo::WindowLabel caller = skrivo::kAllWindows[data[0] % skrivo::kAllWindows.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  // The command path answers with the gate's verdict, or with the arguments themselves, which
  // carry whatever text the page sent.
  skrivo::PageBridge bridge(
      [](skrivo::WindowLabel window, std::string command, skrivo::Json args, skrivo::Reply reply) {
        auto admitted = skrivo::admit_call(window, command, args);
        if (!admitted) return reply.fail(admitted.error());
        reply.ok(std::move(args));
      },
      [](skrivo::WindowLabel, double, double) {}, [](std::function<void()> work) { work(); });
  int answers = 0;
  std::string value;
  bool ok = false;
  bridge.receive(caller, text, [&](bool answer_ok, std::string answer_value) {
    ++answers;
    ok = answer_ok;
    value = std::move(answer_value);
  });
  if (answers != 1) std::abort();

  const skrivo::Json message = parse_or_abort(skrivo::answer_message(text, ok, value));
  const skrivo::Json request = skrivo::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  const bool has_id =
      request.is_object() && request.contains("id") && request["id"].is_number_integer();
  if (has_id ? message["id"] != request["id"] : !message["id"].is_null()) std::abort();
  if (message["ok"] != ok) std::abort();

  // Early answers handed to an event are an object or nothing.
  const skrivo::Json event = parse_or_abort(skrivo::event_message("state", text));
  if (!event["answers"].is_object() && !event["answers"].is_null()) std::abort();
  return 0;
}
