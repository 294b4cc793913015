#include <gtest/gtest.h>

#include "auth/callback_page.hpp"

namespace skrivo::auth {
namespace {

constexpr std::string_view kHeaders =
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Length: %LEN%\r\n"
    "Cache-Control: no-store\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'\r\n"
    "Connection: close\r\n"
    "\r\n";

std::string headers(std::size_t length) {
  std::string out(kHeaders);
  out.replace(out.find("%LEN%"), 5, std::to_string(length));
  return out;
}

TEST(CallbackPages, AreByteForByteTheAgreedAnswers) {
  const std::string connected =
      "<!doctype html><meta charset=utf-8><title>Skrivo</title><body style=\"font:15px "
      "-apple-system,Segoe UI,sans-serif;margin:3em;color:#1f2320\"><h1 "
      "style=\"font-size:20px\">Skrivo is connected</h1><p>You can close this tab and go back to "
      "what you were reading.</p>";
  const std::string nothing =
      "<!doctype html><meta charset=utf-8><title>Skrivo</title><body style=\"font:15px "
      "-apple-system,Segoe UI,sans-serif;margin:3em;color:#1f2320\"><h1 "
      "style=\"font-size:20px\">Nothing was connected</h1><p>You can close this tab.</p>";
  const std::string wrong =
      "<!doctype html><meta charset=utf-8><title>Skrivo</title><body style=\"font:15px "
      "-apple-system,Segoe UI,sans-serif;margin:3em;color:#1f2320\"><h1 "
      "style=\"font-size:20px\">This link is not the one Skrivo is waiting for</h1><p>Choose "
      "Sign in in the Skrivo app again.</p>";
  ASSERT_EQ(connected.size(), 257u);
  ASSERT_EQ(nothing.size(), 222u);
  ASSERT_EQ(wrong.size(), 263u);

  const struct {
    CallbackPage page;
    std::string status;
    std::string body;
  } cases[] = {
      {CallbackPage::connected, "200 OK", connected},
      {CallbackPage::nothing_connected, "200 OK", nothing},
      {CallbackPage::wrong_link, "400 Bad Request", wrong},
      {CallbackPage::not_found, "404 Not Found", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(callback_page_body(c.page), c.body) << c.status;
    EXPECT_EQ(callback_response(c.page),
              "HTTP/1.1 " + c.status + "\r\n" + headers(c.body.size()) + c.body)
        << c.status;
  }
}

}  // namespace
}  // namespace skrivo::auth
