// Commands that work on the windows and the capture slot; they run on the main thread.

#include "api/failure_codes.hpp"
#include "app/app_state.hpp"
#include "commands/handlers.hpp"
#include "placement/fit_panel.hpp"
#include "placement/fit_popup.hpp"
#include "util/identifiers.hpp"

namespace skrivo::handlers {

void accessibility(CommandContext&, const Json&, Reply reply) {
  reply.ok(permission_name(Permission::not_needed));
}

void open_accessibility_settings(CommandContext&, const Json&, Reply reply) {
  reply.ok();
}

void hide_popup(CommandContext& context, const Json&, Reply reply) {
  context.app.capture.clear();
  context.app.platform.shell.hide_card();
  reply.ok();
}

void fit_popup(CommandContext& context, const Json& args, Reply reply) {
  auto height = popup_fit_height(args.at("height").get<double>());
  if (!height) return reply.fail(height.error());
  auto fitted = context.app.platform.shell.fit_popup(*height);
  if (!fitted) return reply.fail(fitted.error());
  reply.ok();
}

void card_drawn_ahead(CommandContext& context, const Json& args, Reply reply) {
  context.app.platform.shell.card_drawn_ahead(args.at("id").get<std::string>());
  reply.ok();
}

void panel_add(CommandContext& context, const Json& args, Reply reply) {
  auto text = apply_capture_text_rule(args.at("text").get<std::string>());
  if (!text) return reply.fail(failure::error);
  platform::Shell& shell = context.app.platform.shell;
  shell.hide_panel();
  Capture capture;
  capture.anchor = shell.panel_anchor();
  capture.text = std::move(text);
  capture.permission = Permission::not_needed;
  capture.via = CaptureVia::typed;
  present_capture(context.app, std::move(capture));
  reply.ok();
}

void hide_panel(CommandContext& context, const Json&, Reply reply) {
  context.app.platform.shell.hide_panel();
  reply.ok();
}

void fit_panel(CommandContext& context, const Json& args, Reply reply) {
  auto height = panel_fit_height(args.at("height").get<double>());
  if (!height) return reply.fail(height.error());
  auto fitted = context.app.platform.shell.fit_panel(*height);
  if (!fitted) return reply.fail(fitted.error());
  reply.ok();
}

void open_settings(CommandContext& context, const Json&, Reply reply) {
  platform::Shell& shell = context.app.platform.shell;
  shell.hide_card();  // the capture stays in its slot
  shell.hide_panel();
  shell.show_settings_window();
  reply.ok();
}

void open_web(CommandContext& context, const Json& args, Reply reply) {
  std::string url = context.app.config.app_origin;
  auto word_id = args.find("wordId");
  if (word_id != args.end() && word_id->is_string()) {
    const std::string id = word_id->get<std::string>();
    if (!is_service_id(id)) return reply.fail(failure::error);
    url += "/words/" + id;
  } else {
    url += "/";
  }
  context.app.platform.shell.hide_panel();
  auto opened = context.app.platform.opener.open_url(url);
  if (!opened) return reply.fail(opened.error());
  reply.ok();
}

void quit(CommandContext& context, const Json&, Reply reply) {
  reply.ok();
  context.app.platform.shell.quit(0);
}

}  // namespace skrivo::handlers
