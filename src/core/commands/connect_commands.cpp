// Signing in through the browser: the sign-in page, the loopback callback, the code exchange.

#include "api/failure_codes.hpp"
#include "app/app_state.hpp"
#include "auth/callback_listener.hpp"
#include "auth/pkce.hpp"
#include "auth/sign_in_url.hpp"
#include "commands/handlers.hpp"
#include "runtime/task_runtime.hpp"

namespace skrivo::handlers {
namespace {

// Trades the callback's code for a session, stores it and tells every page.
void exchange_code(AppState& app, const std::string& code, const std::string& verifier,
                   const std::string& redirect_uri, const Reply& reply) {
  const std::string device_id = app.settings.read([](const Settings& s) { return s.device_id; });
  Json device = Json::object();
  device["platform"] = "desktop";
  device["deviceId"] = device_id;
  device["deviceName"] = app.platform.system.device_name();
  device["appVersion"] = kVersion;
  Json body = Json::object();
  body["code"] = code;
  body["codeVerifier"] = verifier;
  body["redirectUri"] = redirect_uri;
  body["device"] = std::move(device);

  auto answer = app.api.post_unauthenticated("/auth/desktop/token", body);
  if (!answer) return reply.fail(failure::offline);
  if (answer->status < 200 || answer->status > 299 || !answer->body_complete)
    return reply.fail(failure::error);
  auto session = parse_auth_session(answer->body);
  if (!session || !session->refresh_token || !session->user) return reply.fail(failure::error);

  app.api.adopt_session(*session);
  app.platform.shell.emit("session:changed");
  reply.ok(user_to_json(*session->user));
}

}  // namespace

void connect(CommandContext& context, const Json&, Reply reply) {
  AppState& app = context.app;
  const auth::ConnectSecrets secrets = auth::make_connect_secrets(app.platform.system);
  auto listener = auth::CallbackListener::bind(context.runtime.executor());
  if (!listener) return reply.fail(failure::error);
  const std::string redirect_uri = auth::callback_redirect_uri((*listener)->port());
  const std::string url =
      auth::sign_in_url(app.config.app_origin, redirect_uri, secrets.state, secrets.challenge);

  auto cancel = std::make_shared<auth::CancelSignal>();
  // A newer sign-in ends the one still waiting.
  if (auto older = app.connect_cancel.replace(cancel)) older->signal();
  if (!app.platform.opener.open_url(url)) {
    app.connect_cancel.release(cancel);
    return reply.fail(failure::error);
  }

  (*listener)->run(secrets.state, cancel, auth::CallbackListener::kWaitLimit,
                   [&app, cancel, verifier = secrets.verifier, redirect_uri,
                    reply](const auth::CallbackOutcome& outcome) {
                     app.connect_cancel.release(cancel);
                     switch (outcome.kind) {
                       case auth::CallbackOutcome::Kind::cancelled:
                       case auth::CallbackOutcome::Kind::denied:
                         return reply.fail(failure::cancelled);
                       case auth::CallbackOutcome::Kind::timeout:
                         return reply.fail(failure::timeout);
                       case auth::CallbackOutcome::Kind::code:
                         return exchange_code(app, outcome.code, verifier, redirect_uri, reply);
                     }
                   });
}

void cancel_connect(CommandContext& context, const Json&, Reply reply) {
  if (auto pending = context.app.connect_cancel.take()) pending->signal();
  reply.ok();
}

}  // namespace skrivo::handlers
