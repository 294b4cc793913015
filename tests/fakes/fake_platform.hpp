#pragma once
// In-memory stand-ins for the platform services, so the whole command path runs in unit tests.

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/accelerator.hpp"
#include "fakes/scripted_http.hpp"
#include "system/platform.hpp"

namespace skrivo::testing {

class FakeSystem final : public platform::System {
 public:
  std::filesystem::path config_folder = "/home/tester/.config";
  bool config_folder_known = true;
  std::map<std::filesystem::path, std::string> files;
  std::optional<std::string> read_error;  // every read_file fails with this text, as no access does
  std::optional<std::string> write_error;  // every replace_file fails with this text
  int writes = 0;
  std::int64_t now_ms = 1'700'000'000'000;
  std::chrono::steady_clock::time_point monotonic{};

  Result<std::filesystem::path> user_config_folder() override {
    if (!config_folder_known) return fail("no home folder");
    return config_folder;
  }
  Result<std::string, platform::ReadFailure> read_file(const std::filesystem::path& path) override {
    std::lock_guard lock(mutex_);
    if (read_error) return fail(platform::ReadFailure{false, *read_error});
    auto it = files.find(path);
    if (it == files.end()) return fail(platform::ReadFailure{true, "No such file or directory"});
    return it->second;
  }
  Status replace_file(const std::filesystem::path& target, const std::filesystem::path&,
                      std::string_view content) override {
    std::lock_guard lock(mutex_);
    if (write_error) return fail(*write_error);
    files[target] = std::string(content);
    ++writes;
    return {};
  }
  void random_bytes(std::span<std::uint8_t> out) override {
    std::lock_guard lock(mutex_);
    for (auto& byte : out) byte = static_cast<std::uint8_t>(++counter_ * 37);
  }
  // Tests that talk to a real peer plug a real digest in here.
  std::function<std::array<std::uint8_t, 32>(std::string_view)> digest;
  std::array<std::uint8_t, 32> sha256(std::string_view data) override {
    return digest ? digest(data) : std::array<std::uint8_t, 32>{};
  }
  std::int64_t unix_time_ms() override { return now_ms; }
  std::chrono::steady_clock::time_point monotonic_now() override { return monotonic; }
  std::string_view device_name() override { return "Linux"; }

 private:
  std::mutex mutex_;
  unsigned counter_ = 0;
};

class FakeCredentialStore final : public platform::CredentialStore {
 public:
  std::optional<std::string> secret;
  std::optional<std::string> save_error;  // every save fails with this text
  int loads = 0;
  std::optional<std::string> load() override {
    ++loads;
    return secret;
  }
  Status save(std::string_view text) override {
    if (save_error) return fail(*save_error);
    secret = std::string(text);
    return {};
  }
  void clear() override { secret.reset(); }
};

class FakeLoginItem final : public platform::LoginItem {
 public:
  bool enabled = false;
  bool refuse = false;  // every call fails
  int enables = 0;
  int disables = 0;
  Status enable() override {
    ++enables;
    if (refuse) return fail("Access is denied.");
    enabled = true;
    return {};
  }
  Status disable() override {
    ++disables;
    if (refuse) return fail("Access is denied.");
    enabled = false;
    return {};
  }
  Result<bool> is_enabled() override {
    if (refuse) return fail("Access is denied.");
    return enabled;
  }
};

// Grabs are held by keys, not by text, as the system holds them: "Ctrl+Shift+L" and
// "CommandOrControl+Shift+L" are one grab, taken again without effect and released by either.
class FakeHotkeys final : public platform::Hotkeys {
 public:
  std::vector<std::string> held_by_others;
  int registrations = 0;
  Status register_shortcut(std::string_view accelerator) override {
    ++registrations;
    auto keys = parse_accelerator(accelerator);
    if (!keys) return fail("no accelerator");
    for (const std::string& other : held_by_others) {
      if (parse_accelerator(other) == keys) return fail("taken");
    }
    if (!find(*keys)) grabs_.push_back(*keys);
    return {};
  }
  Status unregister_shortcut(std::string_view accelerator) override {
    auto keys = parse_accelerator(accelerator);
    if (!keys) return fail("no accelerator");
    std::erase(grabs_, *keys);
    return {};
  }
  // Takes the keys as a start-up registration would, without counting it.
  void hold(std::string_view accelerator) {
    if (auto keys = parse_accelerator(accelerator); keys && !find(*keys)) grabs_.push_back(*keys);
  }
  bool grabbed(std::string_view accelerator) const {
    auto keys = parse_accelerator(accelerator);
    return keys && find(*keys);
  }
  std::size_t grab_count() const { return grabs_.size(); }

 private:
  bool find(const Accelerator& keys) const {
    return std::find(grabs_.begin(), grabs_.end(), keys) != grabs_.end();
  }
  std::vector<Accelerator> grabs_;
};

class FakeOpener final : public platform::Opener {
 public:
  std::vector<std::string> opened;
  bool refuse = false;
  Status open_url(std::string_view url) override {
    std::lock_guard lock(mutex_);
    if (refuse) return fail("no browser");
    opened.emplace_back(url);
    return {};
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return opened.size();
  }
  // The address opened most recently, once one was.
  std::optional<std::string> last() {
    std::lock_guard lock(mutex_);
    if (opened.empty()) return std::nullopt;
    return opened.back();
  }

 private:
  std::mutex mutex_;
};

// Work posted to the "main thread" waits in a queue until the test runs it.
class FakeShell final : public platform::Shell {
 public:
  std::vector<std::string> events;
  std::vector<std::optional<Rect>> cards_presented;
  std::vector<std::uint32_t> card_tokens;
  std::vector<std::string> card_answers_given;
  std::vector<std::string> card_keys_given;
  std::vector<std::pair<std::string, std::string>> cards_prepared;  // key, capture
  std::vector<std::string> cards_drawn_ahead;
  int card_hides = 0;
  int panel_hides = 0;
  int settings_shown = 0;
  std::optional<Rect> tray_rect;
  std::vector<double> popup_heights;
  std::vector<double> panel_heights;
  std::optional<int> exit_code;

  void post(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  // Runs posted work, including work posted while running, until none is left.
  int run_posted() {
    int ran = 0;
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return ran;
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();
      ++ran;
    }
  }
  void emit(std::string_view event) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(event);
  }
  std::vector<std::string> events_copy() {
    std::lock_guard lock(mutex_);
    return events;
  }
  void present_card(std::optional<Rect> anchor, platform::ActivationToken token,
                    const std::string& card_answers, const std::string& capture_key) override {
    cards_presented.push_back(anchor);
    card_tokens.push_back(token.value);
    card_answers_given.push_back(card_answers);
    card_keys_given.push_back(capture_key);
    emit("popup:open");
  }
  void prepare_card(const std::string& capture_key, const std::string& capture_json) override {
    cards_prepared.emplace_back(capture_key, capture_json);
  }
  void card_drawn_ahead(const std::string& id) override { cards_drawn_ahead.push_back(id); }
  void hide_card() override { ++card_hides; }
  void hide_panel() override { ++panel_hides; }
  std::optional<Rect> panel_anchor() override { return tray_rect; }
  void show_settings_window() override { ++settings_shown; }
  Status fit_popup(double height) override {
    popup_heights.push_back(height);
    return {};
  }
  Status fit_panel(double height) override {
    panel_heights.push_back(height);
    return {};
  }
  void quit(int code) override { exit_code = code; }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

// Browsers that need asking, and what they were last asked; `refuse` fails the asking.
class FakeBrowserReading final : public platform::BrowserReading {
 public:
  bool offered() const override { return offer; }
  Status apply(bool on) override {
    ++applied;
    if (refuse) return fail("the browsers' entries cannot be written");
    asked = on;
    return {};
  }
  bool offer = true;
  bool refuse = false;
  bool asked = false;
  int applied = 0;
};

// Gives the capture it was handed, once per press.
class FakeSelectionReader final : public platform::SelectionReader {
 public:
  Capture next;
  std::function<void()> while_reading;  // runs inside each read
  Capture read_selection() override {
    if (while_reading) while_reading();
    return next;
  }
};

struct FakePlatform {
  FakeSystem system;
  FakeCredentialStore credentials;
  FakeLoginItem login_item;
  FakeHotkeys hotkeys;
  FakeOpener opener;
  ScriptedHttp http;
  FakeShell shell;
  FakeSelectionReader selection;
  FakeBrowserReading browsers;

  platform::Services services() {
    return {system, credentials, login_item, hotkeys, opener, http, shell, selection, browsers};
  }
};

}  // namespace skrivo::testing
