#include "auth/callback_page.hpp"

namespace skrivo::auth {
namespace {

std::string page(std::string_view heading, std::string_view sentence) {
  std::string html =
      "<!doctype html><meta charset=utf-8><title>Skrivo</title><body style="
      "\"font:15px -apple-system,Segoe UI,sans-serif;margin:3em;color:#1f2320\""
      "><h1 style=\"font-size:20px\">";
  html += heading;
  html += "</h1><p>";
  html += sentence;
  html += "</p>";
  return html;
}

std::string_view status_text(CallbackPage page_kind) {
  switch (page_kind) {
    case CallbackPage::connected:
    case CallbackPage::nothing_connected:
      return "200 OK";
    case CallbackPage::wrong_link:
      return "400 Bad Request";
    case CallbackPage::not_found:
      break;
  }
  return "404 Not Found";
}

}  // namespace

std::string callback_page_body(CallbackPage page_kind) {
  switch (page_kind) {
    case CallbackPage::connected:
      return page("Skrivo is connected",
                  "You can close this tab and go back to what you were reading.");
    case CallbackPage::nothing_connected:
      return page("Nothing was connected", "You can close this tab.");
    case CallbackPage::wrong_link:
      return page("This link is not the one Skrivo is waiting for",
                  "Choose Sign in in the Skrivo app again.");
    case CallbackPage::not_found:
      break;
  }
  return {};
}

std::string callback_response(CallbackPage page_kind) {
  const std::string body = callback_page_body(page_kind);
  std::string out = "HTTP/1.1 ";
  out += status_text(page_kind);
  out += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  out += std::to_string(body.size());
  out +=
      "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
      "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
      "Connection: close\r\n\r\n";
  out += body;
  return out;
}

}  // namespace skrivo::auth
