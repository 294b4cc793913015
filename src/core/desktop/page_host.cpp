#include "desktop/page_host.hpp"

#include <utility>

#include "desktop/dev_pages.hpp"
#include "util/json.hpp"
#include "util/trace.hpp"

namespace skrivo::pages {

std::string page_file(WindowLabel label) {
  return std::string(window_name(label)) + ".html";
}

std::string event_script(std::string_view event, std::string_view early_answers) {
  Json answers = Json::parse(early_answers, nullptr, /*allow_exceptions=*/false);
  if (!answers.is_object()) answers = nullptr;
  return "window.__SKRIVO_EMIT__ && window.__SKRIVO_EMIT__(" + Json(std::string(event)).dump() +
         ", " + answers.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
}

std::string page_policy(std::string_view policy, bool from_dev_server) {
  return from_dev_server ? dev_server_policy(policy) : std::string(policy);
}

PageHost::PageHost(const platform::PageHooks& hooks, PageEngine engine)
    : hooks_(hooks), engine_(std::move(engine)) {}

void PageHost::load_finished(WindowLabel label) {
  page_loaded(view(label));
  hooks_.loaded(label);
}

void PageHost::load_failed(WindowLabel label) {
  const std::string name(window_name(label));
  switch (after_failed_load(view(label), RecoveryClock::now())) {
    case FailedLoad::retry:
      SKRIVO_TRACE("page %s loads again after its load failed", name.c_str());
      if (engine_.reload(label)) return;
      break;
    case FailedLoad::give_up:
      engine_.tell_given_up("Skrivo's " + name +
                            " window keeps failing to load, so Skrivo stopped loading it.");
      break;
    case FailedLoad::let_go:
      break;
  }
  // The page stays broken, but its events are let go rather than held for a load that will not
  // come.
  hooks_.loaded(label);
}

void PageHost::trouble(WindowLabel label, EngineTrouble trouble, bool current_engine) {
  const std::string name(window_name(label));
  switch (
      recovery_for(trouble, current_engine, view(label), engine_recovery_, RecoveryClock::now())) {
    case Recovery::nothing:
      return;
    case Recovery::reload_view:
      SKRIVO_TRACE("page %s reloads after its renderer failed", name.c_str());
      if (engine_.reload(label)) hooks_.reset(label);
      return;
    case Recovery::give_up_view:
      SKRIVO_TRACE("page %s is given up", name.c_str());
      hooks_.loaded(label);
      engine_.tell_given_up("Skrivo's " + name +
                            " window keeps failing, so Skrivo stopped reloading it.");
      return;
    case Recovery::restart_engine:
      // The engine is gone with every view: a new one loads the pages anew.
      SKRIVO_TRACE("the web engine ended; starting it again");
      drop_engine();
      for (WindowLabel each : kAllWindows) hooks_.reset(each);
      engine_.start_again();
      return;
    case Recovery::give_up_engine:
      give_up_engine("their web engine keeps ending");
      return;
  }
}

void PageHost::give_up_engine(const std::string& why) {
  SKRIVO_TRACE("the web engine is given up: %s", why.c_str());
  engine_recovery_.given_up = true;
  drop_engine();
  for (WindowLabel each : kAllWindows) hooks_.loaded(each);
  engine_.tell_given_up("Skrivo's windows stopped working: " + why + ".");
}

void PageHost::drop_engine() {
  engine_.drop();
  // A new engine makes every view anew.
  for (ViewRecovery& each : views_) page_loaded(each);
}

}  // namespace skrivo::pages
