#pragma once
// The handlers the command table points at, one per command.

#include "commands/command_table.hpp"

namespace skrivo::handlers {

// Account and service
void state(CommandContext& context, const Json& args, Reply reply);
void lookup(CommandContext& context, const Json& args, Reply reply);
void add_word(CommandContext& context, const Json& args, Reply reply);
void connect(CommandContext& context, const Json& args, Reply reply);
void cancel_connect(CommandContext& context, const Json& args, Reply reply);
void disconnect(CommandContext& context, const Json& args, Reply reply);
void recent(CommandContext& context, const Json& args, Reply reply);

// Settings
void get_settings(CommandContext& context, const Json& args, Reply reply);
void set_notebook(CommandContext& context, const Json& args, Reply reply);
void set_shortcut(CommandContext& context, const Json& args, Reply reply);
void set_start_on_login(CommandContext& context, const Json& args, Reply reply);
void set_read_in_browsers(CommandContext& context, const Json& args, Reply reply);
void app_info(CommandContext& context, const Json& args, Reply reply);

// Capture and windows
void accessibility(CommandContext& context, const Json& args, Reply reply);
void open_accessibility_settings(CommandContext& context, const Json& args, Reply reply);
void hide_popup(CommandContext& context, const Json& args, Reply reply);
void fit_popup(CommandContext& context, const Json& args, Reply reply);
void card_drawn_ahead(CommandContext& context, const Json& args, Reply reply);
void panel_add(CommandContext& context, const Json& args, Reply reply);
void hide_panel(CommandContext& context, const Json& args, Reply reply);
void fit_panel(CommandContext& context, const Json& args, Reply reply);
void open_settings(CommandContext& context, const Json& args, Reply reply);
void open_web(CommandContext& context, const Json& args, Reply reply);
void quit(CommandContext& context, const Json& args, Reply reply);

}  // namespace skrivo::handlers
