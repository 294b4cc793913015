#include "html.hpp"

namespace devservice::html {

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string page(std::string_view title, std::string_view body_html) {
  std::string out =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>";
  out += escape(title);
  out +=
      " · Skrivo</title><style>"
      "body{font:15px system-ui,sans-serif;margin:2.5em auto;max-width:44em;padding:0 "
      "1em;color:#1f2320}"
      "h1{font-size:22px}h2{font-size:18px;margin-top:1.6em}.dim{color:#667}"
      ".card{border:1px solid #dde;border-radius:10px;padding:1.2em 1.4em;margin:1em 0}"
      "button{font:inherit;padding:.5em 1.4em;border-radius:8px;border:1px solid "
      "#99a;margin-right:.6em;cursor:pointer}"
      "button.primary{background:#2f6f4f;color:#fff;border-color:#2f6f4f}"
      "ul{padding-left:1.2em}li{margin:.3em 0}blockquote{margin:.3em 0 .3em 1em;color:#445}"
      "</style></head><body>";
  out += body_html;
  out += "</body></html>\n";
  return out;
}

}  // namespace devservice::html
