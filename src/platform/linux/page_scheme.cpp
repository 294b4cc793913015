#include "page_scheme.hpp"

#include <webkit2/webkit2.h>

#include <string>

#include "pages/page_answer.hpp"
#include "util/trace.hpp"

namespace skrivo::linux_platform {
namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  pages::PageResponse page = pages::answer_page_request(host ? host : "", path ? path : "");
  SKRIVO_TRACE("page request %s: %s", uri, page.status == 200 ? "found" : "not found");
  if (page.status != 200) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  const gsize length = page.body.size();
  // The stream owns the bytes from here on.
  auto* body = new std::string(std::move(page.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(body->data(), length, [](gpointer data) {
    delete static_cast<std::string*>(data);
  }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status), page.reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : page.headers) {
    // With nosniff the engine trusts only the headers, so the type goes there as well.
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, &answer_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace skrivo::linux_platform
