#pragma once
// The script every page gets before its own scripts run: the one object through which a page
// calls commands and hears events. Commands travel over a script-message handler with reply.

namespace skrivo::linux_platform {

inline constexpr const char* kBridgeScript = R"JS((() => {
  "use strict";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.skrivo;
  const listeners = new Map();
  const bridge = {
    platform: "linux",
    invoke(command, args) {
      if (!handler) return Promise.reject("error");
      return handler.postMessage({ command: String(command), args: args === undefined ? {} : args });
    },
    listen(event, callback) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(callback);
      return () => { const set = listeners.get(name); if (set) set.delete(callback); };
    },
  };
  Object.defineProperty(window, "__SKRIVO__", { value: Object.freeze(bridge), enumerable: false });
  Object.defineProperty(window, "__SKRIVO_EMIT__", {
    value: (event) => {
      for (const callback of Array.from(listeners.get(event) || [])) {
        try { callback(null); } catch (error) { console.error(error); }
      }
    },
    enumerable: false,
  });
  // The card moves with its head: a press on a drag region starts a window move.
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !event.target || !event.target.closest) return;
    if (event.target.closest("[data-drag-region]") && !event.target.closest("button, input, select, a, textarea")) {
      window.webkit.messageHandlers.skrivo.postMessage({ command: "__drag__", args: { x: event.screenX, y: event.screenY } }).catch(() => {});
    }
  }, true);
})();)JS";

}  // namespace skrivo::linux_platform
