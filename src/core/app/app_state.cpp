#include "app/app_state.hpp"

#include <utility>

namespace skrivo {

void NotebookCache::replace(std::vector<nlohmann::ordered_json> notebooks) {
  std::lock_guard lock(mutex_);
  notebooks_ = std::move(notebooks);
}

std::vector<nlohmann::ordered_json> NotebookCache::copy() const {
  std::lock_guard lock(mutex_);
  return notebooks_;
}

void NotebookCache::clear() {
  std::lock_guard lock(mutex_);
  notebooks_.clear();
}

std::shared_ptr<auth::CancelSignal> ConnectSlot::replace(
    std::shared_ptr<auth::CancelSignal> handle) {
  std::lock_guard lock(mutex_);
  std::swap(handle, handle_);
  return handle;
}

std::shared_ptr<auth::CancelSignal> ConnectSlot::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(handle_, nullptr);
}

void ConnectSlot::release(const std::shared_ptr<auth::CancelSignal>& handle) {
  std::lock_guard lock(mutex_);
  if (handle_ == handle) handle_.reset();
}

AppState::AppState(BuildConfig build, platform::Services services, LoadedSettings loaded)
    : config(std::move(build)),
      platform(services),
      settings(services.system, std::move(loaded.path), std::move(loaded.settings)),
      api(config.api_base_url(), services.http, services.credentials, services.system) {}

void present_capture(AppState& app, Capture capture, platform::ActivationToken token,
                     std::string card_answers) {
  const std::optional<Rect> anchor = capture.anchor;
  std::string key = capture_key(capture);
  app.capture.store(std::move(capture));
  platform::Shell& shell = app.platform.shell;
  shell.post([&shell, anchor, token, answers = std::move(card_answers), key = std::move(key)] {
    shell.present_card(anchor, token, answers, key);
  });
}

void prepare_capture(AppState& app, Capture capture) {
  make_text_valid(capture);
  std::string key = capture_key(capture);
  platform::Shell& shell = app.platform.shell;
  // The key is the capture in the pages' form.
  shell.post([&shell, key = std::move(key)] { shell.prepare_card(key, key); });
}

}  // namespace skrivo
