#include "commands/command_table.hpp"

#include "commands/handlers.hpp"

namespace skrivo {

bool CommandRule::granted_to(WindowLabel window) const {
  switch (window) {
    case WindowLabel::popup:
      return popup;
    case WindowLabel::panel:
      return panel;
    case WindowLabel::settings:
      return settings;
  }
  return false;
}

namespace {

constexpr RunsOn kWindow = RunsOn::window_thread;
constexpr RunsOn kTask = RunsOn::task;

// name, arguments, card ("popup"), panel, settings, runs on, handler
const std::vector<CommandRule>& table() {
  static const std::vector<CommandRule> commands = {
      {"state", {}, true, true, true, kTask, handlers::state},
      {"lookup",
       {{"notebookId", ArgType::string},
        {"headword", ArgType::string},
        {"hint", ArgType::string_or_null}},
       true,
       false,
       false,
       kTask,
       handlers::lookup},
      {"add_word",
       {{"notebookId", ArgType::string}, {"word", ArgType::object}},
       true,
       false,
       false,
       kTask,
       handlers::add_word},
      {"set_notebook",
       {{"notebookId", ArgType::string}},
       true,
       true,
       true,
       kWindow,
       handlers::set_notebook},
      {"connect", {}, true, true, true, kTask, handlers::connect},
      {"cancel_connect", {}, true, true, true, kWindow, handlers::cancel_connect},
      {"disconnect", {}, false, false, true, kTask, handlers::disconnect},
      {"hide_popup", {}, true, false, false, kWindow, handlers::hide_popup},
      {"fit_popup",
       {{"height", ArgType::number}},
       true,
       false,
       false,
       kWindow,
       handlers::fit_popup},
      {"card_drawn_ahead",
       {{"id", ArgType::string}},
       true,
       false,
       false,
       kWindow,
       handlers::card_drawn_ahead},
      {"accessibility",
       {{"request", ArgType::boolean}},
       true,
       false,
       true,
       kWindow,
       handlers::accessibility},
      {"open_accessibility_settings",
       {},
       true,
       true,
       true,
       kWindow,
       handlers::open_accessibility_settings},
      {"open_settings", {}, true, true, false, kWindow, handlers::open_settings},
      {"get_settings", {}, false, false, true, kWindow, handlers::get_settings},
      {"set_shortcut",
       {{"shortcut", ArgType::string}},
       false,
       false,
       true,
       kWindow,
       handlers::set_shortcut},
      {"set_start_on_login",
       {{"on", ArgType::boolean}},
       false,
       false,
       true,
       kWindow,
       handlers::set_start_on_login},
      {"set_read_in_browsers",
       {{"on", ArgType::boolean}},
       false,
       false,
       true,
       kWindow,
       handlers::set_read_in_browsers},
      {"app_info", {}, false, false, true, kWindow, handlers::app_info},
      {"recent", {}, false, true, false, kTask, handlers::recent},
      {"panel_add", {{"text", ArgType::string}}, false, true, false, kWindow, handlers::panel_add},
      {"hide_panel", {}, false, true, false, kWindow, handlers::hide_panel},
      {"fit_panel",
       {{"height", ArgType::number}},
       false,
       true,
       false,
       kWindow,
       handlers::fit_panel},
      {"open_web",
       {{"wordId", ArgType::string_or_null}},
       false,
       true,
       false,
       kWindow,
       handlers::open_web},
      {"quit", {}, false, true, false, kWindow, handlers::quit},
  };
  return commands;
}

}  // namespace

std::span<const CommandRule> command_table() {
  return table();
}

const CommandRule* find_command(std::string_view name) {
  for (const CommandRule& command : table()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace skrivo
