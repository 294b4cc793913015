#pragma once
// The pages' one way to the core. Every page gets the same bridge script; only the function that
// posts a message to the shell differs between platforms. A message carries an id, a command
// and its arguments; its answer reaches the page exactly once, on the main thread.

#include <functional>
#include <string>
#include <string_view>

#include "app/window_label.hpp"
#include "commands/reply.hpp"
#include "system/desktop_hooks.hpp"

namespace skrivo {

// The script that runs in every page before its own. `platform` is what the pages read as
// their platform ("linux", "windows"); `post_function` is a script expression of a function that
// takes the message object and either returns a promise of the answer, or returns nothing and
// lets the shell answer later through window.__SKRIVO_ANSWER__(id, ok, value).
std::string bridge_script(std::string_view platform, std::string_view post_function);

using platform::PageAnswer;

// The envelope of one message as the page sent it.
struct PageMessage {
  std::string command;
  Json args;
};

// Reads a message's text; nothing when it is not an object with a command name. Arguments left
// out are an empty object.
std::optional<PageMessage> parse_page_message(std::string_view text);

class PageBridge {
 public:
  // The command path: the window a call came from, its name and arguments, and its reply.
  using CommandSink = std::function<void(WindowLabel, std::string, Json, Reply)>;
  // A press on the card's head: the user moves the window from this screen point.
  using MoveSink = std::function<void(WindowLabel, double x, double y)>;
  // Runs work on the main thread.
  using Post = std::function<void(std::function<void()>)>;

  PageBridge(CommandSink commands, MoveSink move, Post post)
      : commands_(std::move(commands)), move_(std::move(move)), post_(std::move(post)) {}

  // One message from the page in `caller`'s window; `caller` comes from the web view the message
  // arrived on, never from the message. Handlers may answer from any thread; `answer` runs on the
  // main thread, once.
  void receive(WindowLabel caller, std::string_view text, PageAnswer answer) const;

 private:
  CommandSink commands_;
  MoveSink move_;
  Post post_;
};

}  // namespace skrivo
