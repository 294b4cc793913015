// The program with its pages replaced by fakes (WebView2 does not run under Wine): everything
// else is the real start-up, windows, tray, shortcut and single instance. Each event a page
// would get is printed as "event LABEL NAME". With SKRIVO_FAKE_PAGES_TROUBLE=fatal the pages
// fail fatally, three times at once, as soon as they start.

#include <windows.h>

#include <memory>
#include <string>

#include "fake_page_views.hpp"
#include "pages/pages.hpp"
#include "program.hpp"
#include "windows_selection_reader.hpp"

int wmain() {
  using namespace skrivo::windows_platform;
  wchar_t trouble[16] = {};
  GetEnvironmentVariableW(L"SKRIVO_FAKE_PAGES_TROUBLE", trouble, 16);
  const FakePageTrouble pages_trouble =
      std::wstring(trouble) == L"fatal" ? FakePageTrouble::fatal_failures : FakePageTrouble::none;
  return run_program(fake_page_views(pages_trouble), skrivo::pages::find_page,
                     std::string(skrivo::pages::content_security_policy()),
                     [] { return std::make_unique<WindowsSelectionReader>(); });
}
