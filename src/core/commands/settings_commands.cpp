// Commands that read or change the settings record.

#include "api/failure_codes.hpp"
#include "app/app_state.hpp"
#include "capture/accelerator.hpp"
#include "commands/handlers.hpp"
#include "settings/login_item_rule.hpp"
#include "util/identifiers.hpp"
#include "util/trace.hpp"

namespace skrivo::handlers {

void get_settings(CommandContext& context, const Json&, Reply reply) {
  Json out = context.app.settings.read([](const Settings& settings) {
    Json value = Json::object();
    value["shortcut"] = settings.shortcut;
    value["startOnLogin"] = settings.start_on_login;
    value["readInBrowsers"] = settings.read_in_browsers;
    return value;
  });
  out["developmentBuild"] = context.app.config.development_build;
  out["browsersOffered"] = context.app.platform.browsers.offered();
  reply.ok(std::move(out));
}

void set_notebook(CommandContext& context, const Json& args, Reply reply) {
  const std::string id = args.at("notebookId").get<std::string>();
  if (!is_service_id(id)) return reply.fail(failure::error);
  auto saved = context.app.settings.update([&](Settings& settings) { settings.notebook_id = id; });
  if (!saved) return reply.fail(saved.error());
  context.app.platform.shell.emit("settings:changed");
  reply.ok();
}

void set_shortcut(CommandContext& context, const Json& args, Reply reply) {
  const std::string wanted = args.at("shortcut").get<std::string>();
  const std::string current =
      context.app.settings.read([](const Settings& settings) { return settings.shortcut; });
  if (wanted == current) return reply.ok(wanted);

  platform::Hotkeys& hotkeys = context.app.platform.hotkeys;
  // The same keys written otherwise are grabbed already, and letting go of the old text would
  // release them: only the text changes.
  const auto keys = parse_accelerator(wanted);
  if (!keys || keys != parse_accelerator(current)) {
    // The new keys are taken before the old ones are let go: a refusal leaves things as they were.
    if (!hotkeys.register_shortcut(wanted)) return reply.fail(failure::taken);
    (void)hotkeys.unregister_shortcut(current);
  }
  auto saved = context.app.settings.update([&](Settings& settings) { settings.shortcut = wanted; });
  if (!saved) return reply.fail(saved.error());
  context.app.platform.shell.emit("settings:changed");
  reply.ok(wanted);
}

void set_start_on_login(CommandContext& context, const Json& args, Reply reply) {
  const bool on = args.at("on").get<bool>();
  auto saved =
      context.app.settings.update([&](Settings& settings) { settings.start_on_login = on; });
  if (!saved) return reply.fail(saved.error());
  apply_login_item(context.app.platform.login_item, on, context.app.config.development_build);
  reply.ok(on);
}

void set_read_in_browsers(CommandContext& context, const Json& args, Reply reply) {
  const bool on = args.at("on").get<bool>();
  if (!context.app.platform.browsers.offered()) return reply.fail(failure::error);
  // The browsers are asked first: a setting saved as on while they were not would say what is
  // not so.
  if (auto applied = context.app.platform.browsers.apply(on); !applied) {
    SKRIVO_TRACE("browsers not asked: %s", applied.error().c_str());
    return reply.fail(failure::error);
  }
  auto saved =
      context.app.settings.update([&](Settings& settings) { settings.read_in_browsers = on; });
  if (!saved) return reply.fail(saved.error());
  reply.ok(on);
}

void app_info(CommandContext& context, const Json&, Reply reply) {
  auto enabled = context.app.platform.login_item.is_enabled();
  Json out = Json::object();
  out["version"] = kVersion;
  out["apiOrigin"] = context.app.config.api_origin;
  out["appOrigin"] = context.app.config.app_origin;
  out["autostartEnabled"] = enabled.has_value() && *enabled;
  reply.ok(std::move(out));
}

}  // namespace skrivo::handlers
