// export-bridge-script: writes the bridge script exactly as the Windows program gives it to its
// pages in WebView2, so the page suite can run the real script in a browser.
//
//   export-bridge-script OUTPUT

#include <cstdio>
#include <fstream>
#include <iostream>

#include "desktop/page_bridge.hpp"
#include "desktop/webview_messages.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: export-bridge-script OUTPUT\n";
    return 2;
  }
  const std::string script = skrivo::bridge_script("windows", skrivo::kWebViewPostFunction);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << script << '\n';
  out.close();
  if (!out) {
    std::cerr << "export-bridge-script: cannot write " << argv[1] << '\n';
    std::remove(argv[1]);  // a half-written script must not pass for a good one
    return 1;
  }
  return 0;
}
