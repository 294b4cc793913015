// The pages in the real web engine, behind the real command gate: what a page may not do, it
// cannot do. Runs against a private Xvfb.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "curl_http_client.hpp"
#include "desktop/desktop_controller.hpp"
#include "desktop/dev_pages.hpp"
#include "desktop/page_bridge.hpp"
#include "fakes/fake_platform.hpp"
#include "gtk_window_system.hpp"
#include "page_scheme.hpp"
#include "runtime/task_runtime.hpp"
#include "web_windows.hpp"
#include "xvfb.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;
using linux_platform::GtkWindowSystem;
using linux_platform::WebWindows;
using testing::FakePlatform;

// The addresses the web engine asked any view's "decide-policy" about, seen as each question is
// asked, before any handler answers it.
class PolicyQuestions {
 public:
  explicit PolicyQuestions(GtkWidget* view)
      : signal_(g_signal_lookup("decide-policy", G_OBJECT_TYPE(view))),
        hook_(g_signal_add_emission_hook(signal_, 0, &PolicyQuestions::asked, this, nullptr)) {}
  ~PolicyQuestions() { g_signal_remove_emission_hook(signal_, hook_); }
  PolicyQuestions(const PolicyQuestions&) = delete;
  PolicyQuestions& operator=(const PolicyQuestions&) = delete;

  void forget() { addresses_.clear(); }
  bool asked_about(const std::string& start) const {
    return std::any_of(addresses_.begin(), addresses_.end(),
                       [&](const std::string& address) { return address.starts_with(start); });
  }

 private:
  static gboolean asked(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
    auto* self = static_cast<PolicyQuestions*>(data);
    GObject* decision = count >= 2 ? G_OBJECT(g_value_get_object(&values[1])) : nullptr;
    if (decision && g_object_class_find_property(G_OBJECT_GET_CLASS(decision), "request")) {
      GObject* request = nullptr;
      g_object_get(decision, "request", &request, nullptr);
      if (request) {
        gchar* uri = nullptr;
        g_object_get(request, "uri", &uri, nullptr);
        if (uri) self->addresses_.emplace_back(uri);
        g_free(uri);
        g_object_unref(request);
      }
    }
    return TRUE;  // stay for the next question
  }

  guint signal_;
  gulong hook_;
  std::vector<std::string> addresses_;
};

// Loads an address in a view the way the engine loads a link dropped on it, not as a page asks.
void engine_loads(GtkWidget* view, const std::string& address) {
  void* engine = dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(engine, nullptr) << "the page module has not loaded the engine";
  using LoadUri = void (*)(GtkWidget*, const char*);
  auto load = reinterpret_cast<LoadUri>(dlsym(engine, "webkit_web_view_load_uri"));
  ASSERT_NE(load, nullptr);
  load(view, address.c_str());
  dlclose(engine);
}

struct ScriptResult {
  bool ok = false;
  Json value;  // the returned value when ok, the error's text otherwise
};

class PageViewsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display"; }

  PageViewsTest() : PageViewsTest(nullptr, "", "", 10s) {}

  // The pages from a development server through `page_server` rather than the table, in its
  // answers that carry `page_server_token`, with `before_pages` run ahead of each page's own
  // scripts; every wait may take `patience`.
  PageViewsTest(std::shared_ptr<platform::HttpClient> page_server,
                const std::string& page_server_token, const std::string& before_pages,
                std::chrono::seconds patience)
      : patience_(patience) {
    fake.hotkeys.hold(kDefaultShortcut);
    fake.credentials.secret = format_saved_session({"r", User{"u1", "u1@example.com", "U"}});
    app = std::make_unique<AppState>(
        BuildConfig{"http://api.test", "http://app.test", false}, fake.services(),
        LoadedSettings{Settings{"device", kDefaultShortcut, true, std::nullopt, {}, {}},
                       "/cfg/settings.json", false});
    dispatcher = std::make_unique<CommandDispatcher>(*app, runtime);
    windows = std::make_unique<WebWindows>(SKRIVO_PAGE_MODULE);
    windows->connect(
        platform::WindowEvents{[](WindowLabel) {},
                               [this](WindowLabel label) { controller->close_requested(label); }},
        platform::PageHooks{bridge_script("linux", linux_platform::kPostFunction) + before_pages,
                            [this](WindowLabel label, const std::string& text, PageAnswer answer) {
                              bridge->receive(label, text, std::move(answer));
                            },
                            [this](WindowLabel label) { controller->page_loaded(label); },
                            [this](WindowLabel label) {
                              ++loads_started[static_cast<std::size_t>(label)];
                              controller->page_reset(label);
                            }});
    if (page_server) windows->take_pages_from(std::move(page_server), page_server_token);
    system = std::make_unique<GtkWindowSystem>(*windows);
    controller =
        std::make_unique<DesktopController>(*system, [](const std::string& why) { FAIL() << why; });
    bridge = std::make_unique<PageBridge>(
        [this](WindowLabel label, std::string name, Json args, Reply reply) {
          dispatcher->dispatch(label, name, std::move(args), std::move(reply));
        },
        [](WindowLabel, double, double) {},
        [this](std::function<void()> work) { system->post(std::move(work)); });
    for (WindowLabel label : kAllWindows) EXPECT_TRUE(controller->create_window(label));
    EXPECT_TRUE(windows->start_pages());
    for (WindowLabel label : kAllWindows) {
      wait_until([&] {
        auto ready =
            run(label, "return document.readyState === 'complete' && !!window.__SKRIVO__;");
        return ready.ok && ready.value == true;
      });
    }
  }

  // Spins the main loop (and the fake shell's queue) until `done` or the patience runs out.
  template <class Done>
  void wait_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + patience_;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "timed out";
      fake.shell.run_posted();
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
  }

  ScriptResult run(WindowLabel label, const std::string& body) {
    std::optional<ScriptResult> result;
    windows->run_script(label, body, [&result](bool ok, const std::string& value) {
      result = ScriptResult{ok, ok ? Json::parse(value, nullptr, false) : Json(value)};
    });
    wait_until([&] { return result.has_value(); });
    return result.value_or(ScriptResult{});
  }

  // What a page's call of `command` comes back with: "resolved <value>" or "rejected <reason>".
  std::string invoke(WindowLabel label, const std::string& command) {
    auto answer = run(label, "return window.__SKRIVO__.invoke(" + Json(command).dump() +
                                 ").then((v) => 'resolved ' + JSON.stringify(v), (e) => 'rejected "
                                 "' + (e instanceof Error ? e.message : String(e)));");
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
  }

  GtkWidget* view(WindowLabel label) { return gtk_bin_get_child(GTK_BIN(windows->window(label))); }

  std::chrono::seconds patience_;
  FakePlatform fake;
  std::array<int, 3> loads_started{};
  TaskRuntime runtime{2};
  std::unique_ptr<AppState> app;
  std::unique_ptr<CommandDispatcher> dispatcher;
  std::unique_ptr<WebWindows> windows;
  std::unique_ptr<GtkWindowSystem> system;
  std::unique_ptr<DesktopController> controller;
  std::unique_ptr<PageBridge> bridge;
};

TEST_F(PageViewsTest, APageCannotCallACommandItsWindowLacks) {
  EXPECT_EQ(invoke(WindowLabel::popup, "disconnect"),
            "rejected command \"disconnect\" is not allowed from the \"popup\" window");
  EXPECT_EQ(invoke(WindowLabel::panel, "get_settings")
                .rfind("rejected command \"get_settings\" is not allowed", 0),
            0u);
  EXPECT_TRUE(fake.credentials.secret.has_value());  // nothing was signed out
  // The same call from its own window goes through.
  EXPECT_EQ(invoke(WindowLabel::settings, "get_settings").rfind("resolved {", 0), 0u);
}

TEST(PageAddress, OnlyTheAppHostOfOurSchemeIsOneOfOurPages) {
  struct Case {
    const char* address;
    bool ours;
  };
  for (const Case& c :
       {Case{"skrivo://app/settings.html", true}, Case{"skrivo://app/assets/a.css?x=1#y", true},
        Case{"skrivo://app", true}, Case{"skrivo://app?x", true},
        Case{"skrivo://app.example/", false}, Case{"skrivo://application/", false},
        Case{"skrivo://app:8080/", false}, Case{"skrivo://app@other/", false},
        Case{"skrivo://other/app/", false}, Case{"file:///skrivo://app/", false},
        Case{"about:blank", false}, Case{"", false}, Case{"data:text/html,skrivo://app/", false},
        Case{"http://app/", false}}) {
    EXPECT_EQ(linux_platform::is_page_address(c.address), c.ours) << c.address;
  }
}

// What a foreign page does in a window of ours: links dropped from another application, pages
// that lead elsewhere. Nothing else ever loads, and no command is reached.
TEST_F(PageViewsTest, NothingButOurPagesLoadsInAWindow) {
  const WindowLabel label = WindowLabel::settings;
  // A foreign page that signs the user out as soon as it runs.
  const std::string sign_out =
      "<script>window.webkit.messageHandlers.skrivo.postMessage({id: 1, command: 'disconnect', "
      "args: {}});"
      "window.__SKRIVO__ && window.__SKRIVO__.invoke('disconnect');</script>";
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("skrivo-foreign-" + std::to_string(::getpid()) + ".html");
  std::ofstream(file) << sign_out;
  struct Attempt {
    const char* how;
    std::string address;
    bool by_engine;  // loaded as a dropped link is; otherwise the page goes there itself
  };
  const std::vector<Attempt> attempts{
      {"a dropped file", "file://" + file.string(), true},
      {"a dropped link", "http://127.0.0.1:65531/", true},
      {"a page that leads to a data: page", "data:text/html," + sign_out, false},
      {"a page that leads to a blank page", "about:blank", false},
      {"a page that leads to another host of our scheme", "skrivo://app.example/settings.html",
       false},
      {"a page that leads to the web", "http://127.0.0.1:65531/", false},
      {"a link that opens a new window", "skrivo://app/settings.html?new", false},
  };
  PolicyQuestions questions(view(label));
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.how);
    const int started = loads_started[static_cast<std::size_t>(label)];
    questions.forget();
    if (attempt.by_engine) {
      engine_loads(view(label), attempt.address);
    } else if (attempt.address.ends_with("?new")) {
      ASSERT_TRUE(run(label, "const a = document.createElement('a'); a.href = " +
                                 Json(attempt.address).dump() +
                                 "; a.target = '_blank'; document.body.append(a); a.click(); "
                                 "a.remove(); return true;")
                      .ok);
    } else {
      ASSERT_TRUE(
          run(label, "location.href = " + Json(attempt.address).dump() + "; return true;").ok);
    }
    // Once the engine has asked and had its answer, and the page has answered after that, a
    // navigation let through would have started.
    const std::string asked = attempt.address.substr(0, attempt.address.find(','));
    wait_until([&] { return questions.asked_about(asked); });
    wait_until([&] {
      gboolean loading = TRUE;
      g_object_get(view(label), "is-loading", &loading, nullptr);
      return run(label, "return 1;").ok && loading == FALSE;
    });
    EXPECT_EQ(loads_started[static_cast<std::size_t>(label)], started);
    const ScriptResult where = run(label, "return [location.href, !!window.__SKRIVO__];");
    EXPECT_EQ(where.value, Json({"skrivo://app/settings.html", true}));
  }
  // Pages cannot open windows at all.
  EXPECT_EQ(run(label,
                "return window.open('skrivo://app/panel.html') === null && "
                "window.open('about:blank') === null;")
                .value,
            true);
  EXPECT_TRUE(fake.credentials.secret.has_value());  // nothing was signed out
  EXPECT_EQ(invoke(label, "get_settings").rfind("resolved {", 0),
            0u);  // and our page still is heard
  // Nothing can be dropped on a view: no drag target is left for the toolkit to deliver to.
  for (WindowLabel each : kAllWindows)
    EXPECT_EQ(gtk_drag_dest_get_target_list(view(each)), nullptr) << window_name(each);
  std::filesystem::remove(file);
}

TEST_F(PageViewsTest, OnlyPathsInThePageTableAreAnswered) {
  // A style sheet of the page's own loads; a path outside the table gets nothing.
  const std::string load_sheet = R"JS(
    const sheet = (href) => new Promise((resolve) => {
      const link = document.createElement("link");
      link.rel = "stylesheet";
      link.onload = () => resolve("loaded");
      link.onerror = () => resolve("failed");
      link.href = href;
      document.head.append(link);
    });
    const own = document.querySelector("link[rel=stylesheet]").href;
    return [await sheet(own), await sheet("/assets/missing.css"), await sheet(own.replace("/assets/", "/ASSETS/")),
            await sheet(own + "?x=1#y")];
  )JS";
  auto result = run(WindowLabel::popup, load_sheet);
  ASSERT_TRUE(result.ok) << result.value;
  EXPECT_EQ(result.value, Json({"loaded", "failed", "failed", "loaded"}));
}

TEST_F(PageViewsTest, AnInlineScriptIsRefused) {
  auto result = run(WindowLabel::settings, R"JS(
    const violation = new Promise((resolve) => {
      document.addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), { once: true });
    });
    const script = document.createElement("script");
    script.textContent = "window.__injected = true";
    document.body.append(script);
    return [window.__injected === true, await violation];
  )JS");
  ASSERT_TRUE(result.ok) << result.value;
  ASSERT_TRUE(result.value.is_array());
  EXPECT_EQ(result.value[0], false);
  EXPECT_EQ(result.value[1].get<std::string>().rfind("script-src", 0), 0u) << result.value;
}

TEST_F(PageViewsTest, AHiddenWindowTellsWhereItWasLastPut) {
  // The card is placed while hidden, and its next fit must start from that rectangle.
  const Rect placed{300, 500, 360, 260};
  ASSERT_TRUE(system->set_content_rect(WindowLabel::popup, placed));
  EXPECT_FALSE(system->is_visible(WindowLabel::popup));
  EXPECT_EQ(system->content_rect(WindowLabel::popup), placed);
}

TEST_F(PageViewsTest, ClosingTheCardOrThePanelHidesItAndKeepsIt) {
  for (WindowLabel label : {WindowLabel::popup, WindowLabel::panel, WindowLabel::settings}) {
    system->show(label);
    gtk_window_close(windows->window(label));  // as Alt+F4 asks
    wait_until([&] { return !system->is_visible(label); });
    ASSERT_NE(windows->window(label), nullptr) << window_name(label);
    // The page is still there and still answers.
    EXPECT_EQ(run(label, "return 1 + 1;").value, 2) << window_name(label);
  }
}

TEST_F(PageViewsTest, AnEventReachesTheListenersOfALoadedPage) {
  auto listen = run(WindowLabel::panel, R"JS(
    window.__heard = [];
    window.__SKRIVO__.listen("settings:changed", (payload) => window.__heard.push(payload));
    return true;
  )JS");
  ASSERT_TRUE(listen.ok);
  controller->emit("settings:changed");
  wait_until([&] {
    return run(WindowLabel::panel, "return window.__heard;").value == Json::array({nullptr});
  });
}

TEST_F(PageViewsTest, AnswersThatComeWithAnEventServeItsListenersOnce) {
  auto listen = run(WindowLabel::popup, R"JS(
    window.__got = [];
    const keep = (call) => call.then((v) => window.__got.push(v), (e) => window.__got.push("rejected " + e));
    window.__SKRIVO__.listen("test:open", () => {
      keep(window.__SKRIVO__.invoke("state"));
      keep(window.__SKRIVO__.invoke("state"));
    });
    return true;
  )JS");
  ASSERT_TRUE(listen.ok);
  system->deliver_event(WindowLabel::popup, "test:open", R"({"state":{"early":true}})");
  wait_until([&] { return run(WindowLabel::popup, "return window.__got.length;").value == 2; });
  const Json got = run(WindowLabel::popup, "return window.__got;").value;
  // The first call takes the answer that came with the event; the second asks the program.
  EXPECT_EQ(got[0], Json({{"early", true}}));
  EXPECT_EQ(got[1].value("connected", false), true) << got;
  // Once the listeners have run, the early answer is gone.
  const std::string later = invoke(WindowLabel::popup, "state");
  EXPECT_EQ(later.rfind("resolved {", 0), 0u) << later;
  EXPECT_EQ(later.find("early"), std::string::npos) << later;
}

// Vite's development server on its fixed port, as `make run PAGES=dev` starts it, with a token of
// its own. Another server on the port (a running `make run PAGES=dev`) has another token: its
// answers would not be taken, so the test says the port is taken.
class ViteServer {
 public:
  ViteServer() { start(); }
  const std::string& token() const { return token_; }
  ~ViteServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  ViteServer(const ViteServer&) = delete;
  ViteServer& operator=(const ViteServer&) = delete;

 private:
  void start() {
    auto made = linux_platform::CurlHttpClient::create(pages::kDevServerTimeLimit);
    ASSERT_TRUE(made) << made.error();
    probe_ = std::move(*made);
    std::random_device random;
    for (int i = 0; i < 32; ++i) token_ += "0123456789abcdef"[random() % 16];
    const char* argv[] = {SKRIVO_NODE,    "node_modules/vite/bin/vite.js",
                          "--host",       "127.0.0.1",
                          "--port",       "1420",
                          "--strictPort", "--logLevel",
                          "warn",         nullptr};
    g_auto(GStrv) env =
        g_environ_setenv(g_get_environ(), "SKRIVO_PAGES_TOKEN", token_.c_str(), TRUE);
    g_autoptr(GError) error = nullptr;
    // The server ends with this process, however that ends.
    const GSpawnChildSetupFunc end_with_us = [](gpointer) { ::prctl(PR_SET_PDEATHSIG, SIGTERM); };
    ASSERT_TRUE(g_spawn_async(SKRIVO_WEB_DIR, const_cast<char**>(argv), env,
                              G_SPAWN_DO_NOT_REAP_CHILD, end_with_us, nullptr, &pid_, &error))
        << error->message;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!answers()) {
      int status = 0;
      ASSERT_NE(::waitpid(pid_, &status, WNOHANG), pid_)
          << "Vite ended before it answered (is port 1420 taken?)";
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "Vite did not answer on " << pages::kDevServerOrigin;
      g_usleep(100'000);
    }
  }

  bool answers() {
    auto answer = probe_->send({"GET",
                                std::string(pages::kDevServerOrigin) + "/popup.html",
                                {},
                                std::nullopt,
                                {std::string(pages::kDevServerTokenHeader)}});
    return answer && answer->status == 200 && pages::carries_dev_server_token(*answer, token_);
  }

  std::unique_ptr<platform::HttpClient> probe_;
  std::string token_;
  GPid pid_ = 0;
};

// Every socket a page opens, kept where a test can see it, ahead of the page's own scripts.
constexpr const char* kKeepSockets = R"JS(;
(() => {
  const Native = window.WebSocket;
  window.__sockets = [];
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      window.__sockets.push(this);
    }
  };
})();
)JS";

// The pages from Vite's development server: the same pages at the same addresses, behind the same
// bridge and gate, with Vite's client, its injected styles and its hot-reload socket working.
class DevServerPages : public PageViewsTest {
 protected:
  static void SetUpTestSuite() {
    PageViewsTest::SetUpTestSuite();
    server_ = std::make_unique<ViteServer>();
  }
  static void TearDownTestSuite() { server_.reset(); }

  // The first transforms of a server that has just started take a while.
  DevServerPages() : PageViewsTest(page_client(), server_->token(), kKeepSockets, 60s) {}

  static std::shared_ptr<platform::HttpClient> page_client() {
    auto made = linux_platform::CurlHttpClient::create(pages::kDevServerTimeLimit);
    return made ? std::shared_ptr<platform::HttpClient>(std::move(*made)) : nullptr;
  }

  static inline std::unique_ptr<ViteServer> server_;
};

TEST_F(DevServerPages, EveryPageComesFromTheServerWithItsStylesAndTheHotReloadSocket) {
  for (WindowLabel label : kAllWindows) {
    SCOPED_TRACE(window_name(label));
    // Vite adds its client to the page it serves; the table's pages have none.
    EXPECT_EQ(
        run(label,
            "return [location.href, !!document.querySelector('script[src=\"/@vite/client\"]')];")
            .value,
        Json({"skrivo://app/" + std::string(window_name(label)) + ".html", true}));
    // The page's styles arrive as <style> elements, which the policy lets apply.
    EXPECT_EQ(run(label, R"JS(
      const styles = [...document.querySelectorAll("style[data-vite-dev-id]")];
      return styles.length > 0 && styles.every((style) => style.sheet && style.sheet.cssRules.length > 0);
    )JS")
                  .value,
              true);
    wait_until([&] {
      return run(label, R"JS(
        return window.__sockets.some((s) => s.url.startsWith("ws://127.0.0.1:1420/") && s.readyState === WebSocket.OPEN);
      )JS")
                 .value == true;
    });
  }
}

TEST_F(DevServerPages, TheBridgeAndItsChecksAreThoseOfTheBuiltInPages) {
  EXPECT_EQ(invoke(WindowLabel::popup, "disconnect"),
            "rejected command \"disconnect\" is not allowed from the \"popup\" window");
  EXPECT_EQ(invoke(WindowLabel::settings, "get_settings").rfind("resolved {", 0), 0u);
  // An inline script stays refused: only styles were loosened.
  auto result = run(WindowLabel::settings, R"JS(
    const script = document.createElement("script");
    script.textContent = "window.__injected = true";
    document.body.append(script);
    return window.__injected === true;
  )JS");
  EXPECT_EQ(result.value, false);
}

}  // namespace
}  // namespace skrivo

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new skrivo::testing::XvfbEnvironment);
  return RUN_ALL_TESTS();
}
