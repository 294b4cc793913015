#include "fake_page_views.hpp"

#include <cstdio>
#include <thread>

#include "program.hpp"

namespace skrivo::windows_platform {
namespace {

// Whether a message box of this process is on the screen.
bool message_box_shown() {
  bool shown = false;
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (owner != GetCurrentProcessId() || std::wstring_view(name) != L"#32770" ||
            !IsWindowVisible(window)) {
          return TRUE;
        }
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&shown));
  return shown;
}

void CALLBACK fail_from_the_loop(HWND, UINT, UINT_PTR, DWORD) {
  stop("a failure from the message loop");
}

void fail_three_times() {
  SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &fail_from_the_loop);
  std::thread([] {
    for (int tries = 0; tries < 1000 && !message_box_shown(); ++tries) Sleep(20);
    stop("a failure from another thread");
  }).detach();
  stop("the first failure");
}

class FakePageViews final : public PageViews {
 public:
  FakePageViews(PageViewsHooks hooks, FakePageTrouble trouble)
      : hooks_(std::move(hooks)), trouble_(trouble) {}

  Status attach(WindowLabel label, HWND) override {
    if (trouble_ == FakePageTrouble::fatal_failures) fail_three_times();
    hooks_.loaded(label);
    return {};
  }
  void deliver_event(WindowLabel label, std::string_view event, std::string_view) override {
    std::printf("event %s %.*s\n", std::string(window_name(label)).c_str(),
                static_cast<int>(event.size()), event.data());
    std::fflush(stdout);
  }

 private:
  PageViewsHooks hooks_;
  FakePageTrouble trouble_;
};

}  // namespace

PageViewsMaker fake_page_views(FakePageTrouble trouble) {
  return [trouble](PageViewsHooks hooks) -> Result<std::unique_ptr<PageViews>> {
    return std::unique_ptr<PageViews>(std::make_unique<FakePageViews>(std::move(hooks), trouble));
  };
}

}  // namespace skrivo::windows_platform
