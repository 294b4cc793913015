#include "secret_credential_store.hpp"

#include <libsecret/secret.h>

#include <thread>

#include "app/build_config.hpp"

namespace skrivo::linux_platform {
namespace {

const SecretSchema* session_schema() {
  static const SecretSchema schema = {"app.skrivo.desktop.Session",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Runs one asynchronous keyring call on a private main context, and gives up (cancelling it)
// when the limit passes; a prompt that nobody answers thus costs the limit only.
template <class Start, class Finish>
auto run_bounded_here(std::chrono::milliseconds limit, Start start, Finish finish)
    -> decltype(finish(static_cast<GAsyncResult*>(nullptr), static_cast<GError**>(nullptr))) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  GAsyncResult* result = nullptr;
  start(
      cancellable,
      +[](GObject*, GAsyncResult* res, gpointer out) {
        *static_cast<GAsyncResult**>(out) = G_ASYNC_RESULT(g_object_ref(res));
      },
      &result);
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(limit.count()) * 1000;
  while (!result) {
    if (g_get_monotonic_time() >= deadline) {
      g_cancellable_cancel(cancellable);
      while (!result) g_main_context_iteration(context, TRUE);  // the cancelled call still ends
      break;
    }
    g_main_context_iteration(context, FALSE);
    if (!result) g_usleep(1000);
  }
  GError* error = nullptr;
  auto value = finish(result, &error);
  if (error) g_error_free(error);
  g_object_unref(result);
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return value;
}

// The call runs on a thread of its own: sources made while a private context is the thread's
// default would otherwise land on it, and on the GTK thread that would strand the web views'.
template <class Start, class Finish>
auto run_bounded(std::chrono::milliseconds limit, Start start, Finish finish)
    -> decltype(finish(static_cast<GAsyncResult*>(nullptr), static_cast<GError**>(nullptr))) {
  decltype(finish(static_cast<GAsyncResult*>(nullptr), static_cast<GError**>(nullptr))) value{};
  std::thread worker([&] { value = run_bounded_here(limit, start, finish); });
  worker.join();
  return value;
}

}  // namespace

SecretCredentialStore::SecretCredentialStore(std::string account, std::chrono::milliseconds limit)
    : account_(std::move(account)), limit_(limit) {}

std::optional<std::string> SecretCredentialStore::load() {
  const std::string service(kIdentifier);
  gchar* text = run_bounded(
      limit_,
      [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer out) {
        secret_password_lookup(session_schema(), cancellable, done, out, "service", service.c_str(),
                               "account", account_.c_str(), nullptr);
      },
      [](GAsyncResult* result, GError** error) {
        return secret_password_lookup_finish(result, error);
      });
  if (!text) return std::nullopt;
  std::string out(text);
  secret_password_free(text);
  return out;
}

Status SecretCredentialStore::save(std::string_view secret) {
  const std::string service(kIdentifier);
  const std::string value(secret);
  const std::string label = std::string(kProductName) + " session";
  GError* failure = nullptr;
  const gboolean stored = run_bounded(
      limit_,
      [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer out) {
        secret_password_store(session_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                              value.c_str(), cancellable, done, out, "service", service.c_str(),
                              "account", account_.c_str(), nullptr);
      },
      [&failure](GAsyncResult* result, GError** error) {
        const gboolean ok = secret_password_store_finish(result, error);
        if (!ok && error && *error) failure = g_error_copy(*error);
        return ok;
      });
  if (stored) return {};
  std::string message = failure ? failure->message : "credential store unavailable";
  if (failure) g_error_free(failure);
  return fail(message);
}

void SecretCredentialStore::clear() {
  const std::string service(kIdentifier);
  (void)run_bounded(
      limit_,
      [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer out) {
        secret_password_clear(session_schema(), cancellable, done, out, "service", service.c_str(),
                              "account", account_.c_str(), nullptr);
      },
      [](GAsyncResult* result, GError** error) {
        return secret_password_clear_finish(result, error);
      });
}

}  // namespace skrivo::linux_platform
