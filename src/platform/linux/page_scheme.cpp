#include "page_scheme.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "desktop/dev_pages.hpp"
#include "desktop/page_host.hpp"
#include "pages/page_answer.hpp"
#include "util/trace.hpp"

namespace skrivo::linux_platform {
namespace {

// Where the scheme's answers come from: the page table, or Vite's server when one is given.
struct PageSource {
  std::shared_ptr<platform::HttpClient> server;
  std::string token;   // what each of the development server's answers carries
  std::string policy;  // what the development server's pages are served under
};

// One request to the development server, fetched on a worker thread.
struct Fetch {
  std::shared_ptr<platform::HttpClient> server;
  std::string token;
  std::string policy;
  std::string host;
  std::string path_and_query;
  pages::PageResponse page;
};

void finish(WebKitURISchemeRequest* request, pages::PageResponse page) {
  SKRIVO_TRACE("page request %s: %d", webkit_uri_scheme_request_get_uri(request), page.status);
  if (page.status != 200) {
    // A missing development server says so in the load failure.
    const char* why = page.status == 404 || page.body.empty() ? "not found" : page.body.c_str();
    g_autoptr(GError) error = g_error_new_literal(
        G_IO_ERROR, page.status == 404 ? G_IO_ERROR_NOT_FOUND : G_IO_ERROR_FAILED, why);
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  const gsize length = page.body.size();
  // The stream owns the bytes from here on.
  auto* body = new std::string(std::move(page.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), length, [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);

  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status),
                                        page.reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : page.headers) {
    // With nosniff the engine trusts only the headers, so the type goes there as well.
    if (name == "Content-Type")
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void fetch_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* fetch = static_cast<Fetch*>(data);
  fetch->page = pages::answer_dev_server_request(fetch->host, fetch->path_and_query, *fetch->server,
                                                 fetch->token, fetch->policy);
  g_task_return_boolean(task, TRUE);
}

// Back on the main thread, where the request was made.
void fetched(GObject* request, GAsyncResult* result, gpointer) {
  auto* fetch = static_cast<Fetch*>(g_task_get_task_data(G_TASK(result)));
  finish(WEBKIT_URI_SCHEME_REQUEST(request), std::move(fetch->page));
}

// The development server's way: the fetch runs on a worker so that the pages' other requests
// and the program go on meanwhile.
void answer_from_server(WebKitURISchemeRequest* request, const PageSource& source) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The request's own path has lost its query, which Vite needs; the address is kept as the
  // engine encoded it.
  g_autoptr(GUri) parsed = g_uri_parse(uri ? uri : "", G_URI_FLAGS_ENCODED, nullptr);
  auto* fetch = new Fetch{source.server, source.token, source.policy, {}, {}, {}};
  if (parsed) {
    const char* host = g_uri_get_host(parsed);
    const char* query = g_uri_get_query(parsed);
    fetch->host = host ? host : "";
    fetch->path_and_query = g_uri_get_path(parsed);
    if (query) fetch->path_and_query += std::string("?") + query;
  }
  GTask* task = g_task_new(request, nullptr, &fetched, nullptr);
  g_task_set_task_data(task, fetch, [](gpointer data) { delete static_cast<Fetch*>(data); });
  g_task_run_in_thread(task, &fetch_on_worker);
  g_object_unref(task);
}

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& source = *static_cast<const PageSource*>(data);
  if (source.server) {
    answer_from_server(request, source);
    return;
  }
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  finish(request, pages::answer_page_request(host ? host : "", path ? path : ""));
}

}  // namespace

void register_page_scheme(WebKitWebContext* context,
                          std::shared_ptr<platform::HttpClient> page_server,
                          std::string page_server_token) {
  auto* source = new PageSource{std::move(page_server), std::move(page_server_token), {}};
  source->policy = pages::page_policy(pages::content_security_policy(), source->server != nullptr);
  if (source->server) {
    g_printerr("the pages come from the development server at %s\n",
               std::string(pages::kDevServerOrigin).c_str());
  }
  webkit_web_context_register_uri_scheme(
      context, kPageScheme, &answer_request, source,
      [](gpointer data) { delete static_cast<PageSource*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace skrivo::linux_platform
