#include "desktop/page_bridge.hpp"

#include "api/failure_codes.hpp"
#include "util/trace.hpp"

namespace skrivo {
namespace {

// The command the bridge sends itself for a press on a drag region; no page may name it.
constexpr std::string_view kMoveCommand = "__drag__";

constexpr std::string_view kScriptHead = R"JS((() => {
  "use strict";
  const platform = )JS";

constexpr std::string_view kScriptMiddle = R"JS(;
  const post = )JS";

constexpr std::string_view kScriptTail = R"JS(;
  const listeners = new Map();
  const waiting = new Map();
  // Answers that came with the event being delivered, for the commands its listeners call.
  let early = null;
  let nextId = 1;
  const settle = (id, ok, value) => {
    const call = waiting.get(id);
    if (!call) return;
    waiting.delete(id);
    if (ok) call.resolve(value); else call.reject(value instanceof Error ? value.message : value);
  };
  const send = (command, args) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject });
    let sent;
    try {
      sent = post({ id, command, args });
    } catch (error) {
      settle(id, false, "error");
      return;
    }
    if (sent && typeof sent.then === "function") {
      sent.then((value) => settle(id, true, value), (error) => settle(id, false, error));
    }
  });
  const bridge = {
    platform,
    invoke(command, args) {
      const name = String(command);
      if (early && Object.prototype.hasOwnProperty.call(early, name)) {
        const value = early[name];
        delete early[name];
        return Promise.resolve(value);
      }
      return send(name, args === undefined ? {} : args);
    },
    listen(event, callback) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(callback);
      return () => { const set = listeners.get(name); if (set) set.delete(callback); };
    },
  };
  Object.defineProperty(window, "__SKRIVO__", { value: Object.freeze(bridge), enumerable: false });
  Object.defineProperty(window, "__SKRIVO_ANSWER__", { value: settle, enumerable: false });
  Object.defineProperty(window, "__SKRIVO_EMIT__", {
    value: (event, answers) => {
      early = answers && typeof answers === "object" ? Object.assign(Object.create(null), answers) : null;
      try {
        for (const callback of Array.from(listeners.get(event) || [])) {
          try { callback(null); } catch (error) { console.error(error); }
        }
      } finally {
        early = null;
      }
    },
    enumerable: false,
  });
  // The card moves with its head: a press on a drag region starts a window move.
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !event.target || !event.target.closest) return;
    if (event.target.closest("[data-drag-region]") && !event.target.closest("button, input, select, a, textarea")) {
      send("__drag__", { x: event.screenX, y: event.screenY }).catch(() => {});
    }
  }, true);
})();)JS";

}  // namespace

std::string bridge_script(std::string_view platform, std::string_view post_function) {
  std::string script(kScriptHead);
  script += Json(std::string(platform)).dump();
  script += kScriptMiddle;
  script += post_function;
  script += kScriptTail;
  return script;
}

std::optional<PageMessage> parse_page_message(std::string_view text) {
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return std::nullopt;
  auto command = message.find("command");
  if (command == message.end() || !command->is_string()) return std::nullopt;
  auto args = message.find("args");
  return PageMessage{command->get<std::string>(),
                     args == message.end() ? Json::object() : std::move(*args)};
}

void PageBridge::receive(WindowLabel caller, std::string_view text, PageAnswer answer) const {
  Reply reply([post = post_, answer = std::move(answer)](CommandOutcome outcome) {
    post([answer, outcome = std::move(outcome)] {
      if (outcome) {
        // A result may carry outside text (a service's answer, a name): never a throw here.
        answer(true, outcome->dump(-1, ' ', false, Json::error_handler_t::replace));
      } else {
        answer(false, outcome.error());
      }
    });
  });
  auto message = parse_page_message(text);
  if (!message) return reply.fail(failure::error);
  SKRIVO_TRACE("command %s from %s", message->command.c_str(),
               std::string(window_name(caller)).c_str());
  if (message->command == kMoveCommand) {
    const Json& args = message->args;
    if (may_drag_own_window(caller) && args.is_object() && args.value("x", Json()).is_number() &&
        args.value("y", Json()).is_number()) {
      move_(caller, args["x"].get<double>(), args["y"].get<double>());
    }
    return reply.ok();
  }
  commands_(caller, std::move(message->command), std::move(message->args), std::move(reply));
}

}  // namespace skrivo
