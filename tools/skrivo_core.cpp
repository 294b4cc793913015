// skrivo-core: runs one command through the real core with no window, against a service
// origin given on the command line. A development tool: the program itself never uses it.
//
//   skrivo-core --api-origin http://127.0.0.1:8787 --config DIR [--window popup|panel|settings]
//               COMMAND [JSON-ARGS]
//
// The result goes to stdout as JSON (exit 0); a failure string goes to stderr (exit 1); a bad
// command line exits 2. Events are written to stderr as "event NAME". DIR plays the part of the
// user's configuration folder (the settings file is DIR/app.skrivo.desktop/settings.json) and
// holds the session in DIR/session.json (mode 0600) in place of the system's credential store.

#include <curl/curl.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/setup.hpp"
#include "commands/dispatcher.hpp"
#include "file_credential_store.hpp"
#include "platform/linux/curl_http_client.hpp"
#include "platform/linux/linux_system.hpp"
#include "runtime/task_runtime.hpp"

namespace {

using namespace skrivo;

constexpr const char* kUsage =
    "usage: skrivo-core --api-origin URL --config DIR [--window popup|panel|settings] "
    "COMMAND [JSON-ARGS]\n";

void print_line(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// The real system services, with DIR as the configuration folder.
class ToolSystem final : public platform::System {
 public:
  explicit ToolSystem(std::filesystem::path folder) : folder_(std::move(folder)) {}
  Result<std::filesystem::path> user_config_folder() override { return folder_; }
  Result<std::string, platform::ReadFailure> read_file(const std::filesystem::path& path) override {
    return real_.read_file(path);
  }
  Status replace_file(const std::filesystem::path& target, const std::filesystem::path& temporary,
                      std::string_view content) override {
    return real_.replace_file(target, temporary, content);
  }
  void random_bytes(std::span<std::uint8_t> out) override { real_.random_bytes(out); }
  std::array<std::uint8_t, 32> sha256(std::string_view data) override { return real_.sha256(data); }
  std::string_view device_name() override { return real_.device_name(); }

 private:
  std::filesystem::path folder_;
  linux_platform::LinuxSystem real_;
};

// Shortcuts are accepted and held by no one: there is no keyboard to grab here.
class NoHotkeys final : public platform::Hotkeys {
 public:
  Status register_shortcut(std::string_view) override { return {}; }
  Status unregister_shortcut(std::string_view) override { return {}; }
};

// The login item lives in memory only, so the tool never touches the user's autostart folder.
class MemoryLoginItem final : public platform::LoginItem {
 public:
  Status enable() override {
    enabled_ = true;
    return {};
  }
  Status disable() override {
    enabled_ = false;
    return {};
  }
  Result<bool> is_enabled() override { return enabled_; }

 private:
  bool enabled_ = false;
};

// The "main thread" is the thread that runs the tool: posted work waits until it runs it.
// A terminal has no selection to read.
class NoSelection final : public platform::SelectionReader {
 public:
  Capture read_selection() override { return {}; }
};

class ToolShell final : public platform::Shell {
 public:
  void post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
      ++changes_;
    }
    wake_.notify_all();
  }

  // Runs posted work on the calling thread until nothing is queued and `done` holds. `done` is
  // called without the shell's lock, so it may post or dispatch.
  void run_until(const std::function<bool()>& done) {
    for (;;) {
      std::function<void()> work;
      std::uint64_t seen = 0;
      {
        std::lock_guard lock(mutex_);
        if (!queue_.empty()) {
          work = std::move(queue_.front());
          queue_.pop_front();
        }
        seen = changes_;
      }
      if (work) {
        work();
        continue;
      }
      if (done()) return;
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !queue_.empty() || changes_ != seen; });
    }
  }

  // Wakes run_until so it checks its condition again; call after changing what it reads.
  void nudge() {
    {
      std::lock_guard lock(mutex_);
      ++changes_;
    }
    wake_.notify_all();
  }

  void emit(std::string_view event) override { print_line("event " + std::string(event)); }
  void present_card(std::optional<Rect>, platform::ActivationToken, const std::string&,
                    const std::string&) override {
    emit("popup:open");
  }
  void prepare_card(const std::string&, const std::string&) override {}
  void card_drawn_ahead(const std::string&) override {}
  void hide_card() override {}
  void hide_panel() override {}
  std::optional<Rect> panel_anchor() override { return std::nullopt; }
  void show_settings_window() override {}
  Status fit_popup(double) override { return {}; }
  Status fit_panel(double) override { return {}; }
  void quit(int) override {}

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::uint64_t changes_ = 0;
};

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// Opens the sign-in page the way a browser would once the user allowed it: a GET with
// "&auto=allow", following redirects to the loopback callback. Other addresses are only printed.
class BrowsingOpener final : public platform::Opener {
 public:
  explicit BrowsingOpener(ToolShell& shell) : shell_(shell) {}
  ~BrowsingOpener() override {
    for (auto& thread : threads_) thread.join();
  }
  BrowsingOpener(const BrowsingOpener&) = delete;
  BrowsingOpener& operator=(const BrowsingOpener&) = delete;

  Status open_url(std::string_view url) override {
    std::string address(url);
    print_line("open " + address);
    if (address.find("/connect-desktop?") == std::string::npos) return {};
    // The core waits for the callback only after this returns, so the browsing runs apart.
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, address] { browse(address + "&auto=allow"); });
    return {};
  }

  // The failure of the last sign-in page, once it is known.
  std::optional<std::string> failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  void browse(const std::string& url) {
    CURL* easy = curl_easy_init();
    std::optional<std::string> failure;
    if (!easy) {
      failure = "curl_easy_init failed";
    } else {
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
      curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
      const CURLcode result = curl_easy_perform(easy);
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      if (result != CURLE_OK) {
        failure = std::string("sign-in page: ") + curl_easy_strerror(result);
      } else if (status >= 400) {
        failure = "sign-in page: HTTP " + std::to_string(status);
      } else {
        // Without an approval the page stays put and the callback would never come.
        const char* last = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &last);
        const std::string where = last ? last : "";
        if (!where.starts_with("http://127.0.0.1:") ||
            where.find("/callback?") == std::string::npos) {
          failure = "sign-in page: ended at " + where + " instead of the callback";
        }
      }
      curl_easy_cleanup(easy);
    }
    if (failure) print_line(*failure);
    {
      std::lock_guard lock(mutex_);
      failure_ = failure;
    }
    shell_.nudge();
  }

  ToolShell& shell_;
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::optional<std::string> failure_;
};

struct Options {
  std::string api_origin;
  std::filesystem::path config;
  std::optional<WindowLabel> window;
  std::string command;
  Json args = Json::object();
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--api-origin" && has_value) {
      options.api_origin = argv[++i];
    } else if (arg == "--config" && has_value) {
      options.config = argv[++i];
    } else if (arg == "--window" && has_value) {
      options.window = window_from_name(argv[++i]);
      if (!options.window) return std::nullopt;
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      positional.push_back(arg);
    }
  }
  if (options.api_origin.empty() || options.config.empty()) return std::nullopt;
  if (positional.empty() || positional.size() > 2) return std::nullopt;
  while (options.api_origin.ends_with('/')) options.api_origin.pop_back();
  options.command = positional[0];
  if (positional.size() == 2) {
    options.args = Json::parse(positional[1], nullptr, /*allow_exceptions=*/false);
    if (options.args.is_discarded() || !options.args.is_object()) return std::nullopt;
  }
  return options;
}

// The first window granted the command, as a page there would call it.
WindowLabel default_window(std::string_view command) {
  if (const CommandRule* command_entry = find_command(command)) {
    for (WindowLabel window : kAllWindows) {
      if (command_entry->granted_to(window)) return window;
    }
  }
  return WindowLabel::popup;  // the gate refuses the call with its own text
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(options->config, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", options->config.c_str(), error.message().c_str());
    return 2;
  }

  auto http = linux_platform::CurlHttpClient::create();
  if (!http) {
    std::fprintf(stderr, "HTTP client: %s\n", http.error().c_str());
    return 1;
  }
  ToolSystem system(options->config);
  tools::FileCredentialStore credentials(options->config / "session.json");
  MemoryLoginItem login_item;
  NoHotkeys hotkeys;
  ToolShell shell;
  BrowsingOpener opener(shell);
  NoSelection selection;
  platform::BrowsersAnswerAsTheyAre browsers;
  platform::Services services{system, credentials, login_item, hotkeys, opener,
                              **http, shell,       selection,  browsers};

  BuildConfig config = build_config();
  config.api_origin = options->api_origin;
  config.app_origin = options->api_origin;

  auto app = setup(config, services, SetupSteps{[] { return Status{}; }, [] { return Status{}; }});
  if (!app) {
    std::fprintf(stderr, "setup: %s\n", app.error().c_str());
    return 1;
  }

  int exit_code = 1;
  {
    TaskRuntime runtime(4);
    CommandDispatcher dispatcher(**app, runtime);

    std::mutex answer_mutex;
    std::optional<CommandOutcome> answer;
    const WindowLabel window = options->window.value_or(default_window(options->command));
    dispatcher.dispatch(window, options->command, options->args, Reply([&](CommandOutcome outcome) {
                          {
                            std::lock_guard lock(answer_mutex);
                            answer = std::move(outcome);
                          }
                          shell.nudge();
                        }));

    bool cancelled = false;
    shell.run_until([&] {
      // A sign-in page that failed will never call back: end the wait as its Cancel would.
      if (!cancelled && opener.failure()) {
        cancelled = true;
        dispatcher.dispatch(WindowLabel::settings, "cancel_connect", Json::object(),
                            Reply([](CommandOutcome) {}));
        return false;
      }
      std::lock_guard lock(answer_mutex);
      return answer.has_value();
    });
    // Work the command left behind (saving the recent list, its event) ends before the exit.
    runtime.join();
    shell.run_until([] { return true; });

    if (answer->has_value()) {
      std::cout << answer->value().dump(-1, ' ', false, Json::error_handler_t::replace)
                << std::endl;
      exit_code = 0;
    } else {
      print_line(answer->error());
    }
  }
  return exit_code;
}
