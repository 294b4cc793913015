#include "fake_page_views.hpp"

#include <cstdio>

namespace skrivo::windows_platform {
namespace {

class FakePageViews final : public PageViews {
 public:
  explicit FakePageViews(PageViewsHooks hooks) : hooks_(std::move(hooks)) {}

  Status attach(WindowLabel label, HWND) override {
    hooks_.loaded(label);
    return {};
  }
  void deliver_event(WindowLabel label, std::string_view event, std::string_view) override {
    std::printf("event %s %.*s\n", std::string(window_name(label)).c_str(), static_cast<int>(event.size()),
                event.data());
    std::fflush(stdout);
  }

 private:
  PageViewsHooks hooks_;
};

}  // namespace

PageViewsMaker fake_page_views() {
  return [](PageViewsHooks hooks) -> Result<std::unique_ptr<PageViews>> {
    return std::unique_ptr<PageViews>(std::make_unique<FakePageViews>(std::move(hooks)));
  };
}

}  // namespace skrivo::windows_platform
