// The program with its pages replaced by fakes (WebView2 does not run under Wine): everything
// else is the real start-up, windows, tray, shortcut and single instance. Each event a page
// would get is printed as "event LABEL NAME".

#include <windows.h>

#include <string>

#include "fake_page_views.hpp"
#include "pages/pages.hpp"
#include "program.hpp"
#include "windows_selection_reader.hpp"

int wmain() {
  using namespace skrivo::windows_platform;
  WindowsSelectionReader reader;
  return run_program(fake_page_views(), skrivo::pages::find_page,
                     std::string(skrivo::pages::content_security_policy()), reader);
}
