#pragma once
// Windows as a test sees them: state kept in plain members, timers fired by the test, work
// posted to the main thread run when the test says.

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "system/window_system.hpp"

namespace skrivo::testing {

class FakeWindowSystem final : public platform::WindowSystem {
 public:
  struct Window {
    bool created = false;
    bool visible = false;
    bool unseen = false;  // mapped, its page drawing, but nothing of it on screen
    bool minimised = false;
    std::optional<Rect> rect;  // physical, kept while hidden as the interface promises
    std::vector<std::uint32_t> focus_tokens;
    std::vector<std::string> events;
    std::vector<std::string> early_answers;  // beside each event
  };

  std::vector<Monitor> screens;
  std::optional<Point> pointer_at;
  bool pages_started = false;
  std::optional<std::string> start_failure;
  std::map<WindowLabel, std::string> create_failures;  // the windows that cannot be made, and why
  std::optional<int> exit_code;

  Window& window(WindowLabel label) { return windows_[static_cast<std::size_t>(label)]; }

  void post(std::function<void()> work) override { posted_.push_back(std::move(work)); }
  void run_posted() {
    while (!posted_.empty()) {
      auto work = std::move(posted_.front());
      posted_.pop_front();
      work();
    }
  }

  platform::TimerId start_timer(std::chrono::milliseconds delay,
                                std::function<void()> fire) override {
    const platform::TimerId id = next_timer_++;
    timers_[id] = {delay, std::move(fire)};
    return id;
  }
  void cancel_timer(platform::TimerId timer) override { timers_.erase(timer); }
  std::size_t timers_waiting() const { return timers_.size(); }
  // Fires, in the order started, every timer whose delay is at most `elapsed`.
  void fire_timers_up_to(std::chrono::milliseconds elapsed) {
    std::vector<platform::TimerId> due;
    for (const auto& [id, timer] : timers_) {
      if (timer.delay <= elapsed) due.push_back(id);
    }
    for (platform::TimerId id : due) {
      auto found = timers_.find(id);
      if (found == timers_.end()) continue;
      auto fire = std::move(found->second.fire);
      timers_.erase(found);
      fire();
    }
  }

  Status create_window(WindowLabel label, const platform::WindowLook&) override {
    if (auto refused = create_failures.find(label); refused != create_failures.end())
      return fail(refused->second);
    window(label).created = true;
    return {};
  }
  Status start_pages() override {
    if (start_failure) return fail(*start_failure);
    pages_started = true;
    return {};
  }
  void show(WindowLabel label) override {
    window(label).visible = true;
    window(label).unseen = false;
  }
  void show_unseen(WindowLabel label) override {
    if (window(label).visible) return;
    window(label).visible = true;
    window(label).unseen = true;
  }
  void hide(WindowLabel label) override {
    window(label).visible = false;
    window(label).unseen = false;
  }
  // What a person sees: shown and not unseen.
  bool seen(WindowLabel label) { return window(label).visible && !window(label).unseen; }
  void restore(WindowLabel label) override { window(label).minimised = false; }
  void focus(WindowLabel label, platform::ActivationToken token) override {
    window(label).focus_tokens.push_back(token.value);
  }
  bool is_visible(WindowLabel label) override { return seen(label); }
  bool waits_unseen() const override { return waits_unseen_between_uses; }
  bool waits_unseen_between_uses = true;
  std::optional<Rect> content_rect(WindowLabel label) override { return window(label).rect; }
  Status set_content_rect(WindowLabel label, const Rect& rect) override {
    window(label).rect = rect;
    return {};
  }
  Status set_content_size(WindowLabel label, const LogicalSize& size) override {
    const double scale = screens.empty() ? 1 : screens.front().scale;
    Rect rect = window(label).rect.value_or(Rect{});
    rect.width = size.width * scale;
    rect.height = size.height * scale;
    window(label).rect = rect;
    return {};
  }
  void begin_move(WindowLabel, double, double) override {}
  std::optional<Point> pointer() override { return pointer_at; }
  std::vector<Monitor> monitors() override { return screens; }
  void deliver_event(WindowLabel label, std::string_view event,
                     std::string_view early_answers) override {
    window(label).events.emplace_back(event);
    window(label).early_answers.emplace_back(early_answers);
  }
  void quit(int code) override { exit_code = code; }

 private:
  struct Timer {
    std::chrono::milliseconds delay{};
    std::function<void()> fire;
  };
  std::array<Window, 3> windows_;
  std::deque<std::function<void()>> posted_;
  std::map<platform::TimerId, Timer> timers_;
  platform::TimerId next_timer_ = 1;
};

}  // namespace skrivo::testing
