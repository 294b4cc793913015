#include "environment.hpp"

#include <cstdio>
#include <mutex>
#include <vector>

#include "runtime_version.hpp"
#include "text.hpp"
#include "view.hpp"
#include "web_resource.hpp"

namespace skrivo::webview2_standin {
namespace {

// What the loader answers on a machine without the runtime.
const HRESULT kNoRuntime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The folders this process's browsers hold; environments are made on any thread.
std::mutex g_claims_mutex;
FolderClaims g_claims;

// Why the calling thread may not make an environment: the runtime's objects need COM initialized
// for a single-threaded apartment on it.
HRESULT apartment_refusal() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  const HRESULT asked = CoGetApartmentType(&type, &qualifier);
  if (asked == CO_E_NOTINITIALIZED) return CO_E_NOTINITIALIZED;
  if (FAILED(asked)) return asked;
  // A thread in the process's MTA without having initialized COM itself did not call
  // CoInitializeEx.
  if (type == APTTYPE_MTA)
    return qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA ? CO_E_NOTINITIALIZED : RPC_E_CHANGED_MODE;
  if (type != APTTYPE_STA && type != APTTYPE_MAINSTA) return RPC_E_CHANGED_MODE;
  return S_OK;
}

// A string getter's value (freed here); empty when it failed.
template <class Getter>
std::wstring text_of(Getter get) {
  LPWSTR text = nullptr;
  const HRESULT got = get(&text);
  std::wstring value = SUCCEEDED(got) && text ? text : L"";
  CoTaskMemFree(text);
  return value;
}

// What of the options the browser is started with; no options object reads as the defaults.
BrowserOptions browser_options(ICoreWebView2EnvironmentOptions* options) {
  BrowserOptions read;
  if (!options) return read;
  read.arguments =
      text_of([&](LPWSTR* text) { return options->get_AdditionalBrowserArguments(text); });
  read.language = text_of([&](LPWSTR* text) { return options->get_Language(text); });
  BOOL flag = FALSE;
  read.single_sign_on =
      SUCCEEDED(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&flag)) && flag;
  ICoreWebView2EnvironmentOptions6* sixth = nullptr;
  if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions6,
                                        reinterpret_cast<void**>(&sixth))) &&
      sixth) {
    flag = FALSE;
    read.extensions = SUCCEEDED(sixth->get_AreBrowserExtensionsEnabled(&flag)) && flag;
    sixth->Release();
  }
  return read;
}

}  // namespace

std::optional<std::string> harness_address() {
  wchar_t value[256];
  const DWORD length = GetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN", value, 256);
  if (length == 0 || length >= 256) return std::nullopt;
  return to_utf8(std::wstring_view(value, length));
}

HRESULT Environment::create(LPCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  if (const HRESULT refused = apartment_refusal(); FAILED(refused)) return refused;
  const std::optional<std::string> address = harness_address();
  if (!address) return kNoRuntime;
  const std::wstring folder = user_data_folder ? user_data_folder : L"";
  const BrowserOptions wanted = browser_options(options);
  {
    const std::lock_guard lock(g_claims_mutex);
    if (!g_claims.compatible(folder, wanted, GetTickCount64())) {
      std::fprintf(
          stderr,
          "webview2 stand-in: the user data folder is held by a browser with other options\n");
      return kInvalidState;
    }
  }
  std::unique_ptr<Connection> connection = Connection::open(*address);
  if (!connection) {
    std::fprintf(stderr, "webview2 stand-in: no harness at %s\n", address->c_str());
    return kNoRuntime;
  }
  auto ui = std::make_unique<UiThread>();
  if (!ui->ready()) return HRESULT_FROM_WIN32(GetLastError());

  int claim = 0;
  {
    const std::lock_guard lock(g_claims_mutex);
    claim = g_claims.claim(folder, wanted);
  }
  // Its first reference is its own, held while the connection is open.
  auto* environment = new Environment(std::move(ui), std::move(connection), handler, claim);
  environment->self_ = Ref<Environment>::adopt(environment);
  environment->send({{"op", "hello"},
                     {"userDataFolder", to_utf8(user_data_folder)},
                     {"pid", GetCurrentProcessId()},
                     {"browserArguments", to_utf8(wanted.arguments)}});
  // The reader only posts: everything the harness says is handled on this thread, in order.
  environment->connection_->start(
      [environment](Frame frame) {
        environment->ui_->post([self = Ref<Environment>::share(environment),
                                frame = std::move(frame)] { self->received(frame); });
      },
      [environment] {
        environment->ui_->post(
            [self = Ref<Environment>::share(environment)] { self->connection_closed(); });
      });
  return S_OK;
}

Environment::Environment(std::unique_ptr<UiThread> ui, std::unique_ptr<Connection> connection,
                         ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                         int claim)
    : ui_(std::move(ui)),
      connection_(std::move(connection)),
      pending_(Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler)),
      claim_(claim) {}

// The reader has said closed by now (the last reference went after that); joining it is quick.
Environment::~Environment() {
  connection_.reset();
}

void* Environment::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2Environment)) {
    return static_cast<ICoreWebView2Environment*>(this);
  }
  return nullptr;
}

void Environment::send(const nlohmann::json& message, std::optional<std::string_view> body) {
  if (closing_) return;
  connection_->send(message, body);
}

void Environment::forget(int view) {
  views_.erase(view);
  if (dead_) close_when_every_view_exited();
}

void Environment::browser_exited(int view) {
  browser_ended();
  exited_views_.insert(view);
  close_when_every_view_exited();
}

void Environment::browser_ended() {
  if (dead_) return;
  dead_ = true;
  const std::lock_guard lock(g_claims_mutex);
  g_claims.ended(claim_, GetTickCount64());
}

void Environment::close_when_every_view_exited() {
  if (closing_) return;
  for (const auto& entry : views_) {
    if (!exited_views_.contains(entry.first)) return;
  }
  // Every view has heard of the browser's end: this connection has nothing more to carry.
  closing_ = true;
  connection_->close();
}

void Environment::connection_closed() {
  if (!closing_) std::fprintf(stderr, "webview2 stand-in: the harness closed the connection\n");
  closing_ = true;
  browser_ended();
  if (pending_) {
    const auto done = std::move(pending_);
    pending_ = {};
    done->Invoke(kInvalidState, nullptr);
  }
  std::vector<Ref<View>> waiting;
  for (const auto& entry : views_) waiting.push_back(Ref<View>::share(entry.second));
  for (const Ref<View>& view : waiting) view->abandoned();
  // May be the last reference: nothing of this object is touched after it.
  self_ = {};
}

Ref<View> Environment::view_named(const nlohmann::json& message, const std::string& op) const {
  const int id = message.at("view").get<int>();
  const auto found = views_.find(id);
  if (found == views_.end()) {
    std::fprintf(stderr, "webview2 stand-in: dropped %s for view %d, which is not open\n",
                 op.c_str(), id);
    return {};
  }
  return Ref<View>::share(found->second);
}

void Environment::received(const Frame& frame) {
  std::string op;
  try {
    op = frame.message.at("op").get<std::string>();
    dispatch(op, frame.message, frame.body);
  } catch (const nlohmann::json::exception& error) {
    std::fprintf(stderr, "webview2 stand-in: dropped a message (%s): %s\n", error.what(),
                 frame.message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                     .substr(0, 300)
                     .c_str());
  }
}

void Environment::dispatch(const std::string& op, const nlohmann::json& message,
                           const std::string&) {
  if (op == "ready") {
    version_ = to_wide(message.at("version").get<std::string>());
    if (!pending_) return;
    const auto done = std::move(pending_);
    pending_ = {};
    done->Invoke(S_OK, this);
  } else if (op == "created") {
    if (auto view = view_named(message, op)) view->created();
  } else if (op == "createFailed") {
    const auto result =
        static_cast<HRESULT>(static_cast<std::uint32_t>(message.at("hresult").get<std::int64_t>()));
    if (auto view = view_named(message, op)) view->creation_failed(result);
  } else if (op == "navigationStarting") {
    const auto id = message.at("id").get<std::int64_t>();
    const auto uri = to_wide(message.at("uri").get<std::string>());
    const bool user_initiated = message.at("userInitiated").get<bool>();
    const auto navigation_id = message.at("navigationId").get<UINT64>();
    if (auto view = view_named(message, op)) {
      view->navigation_starting(id, uri, user_initiated, navigation_id);
    } else {
      send({{"op", "decision"}, {"id", id}, {"cancel", true}});
    }
  } else if (op == "request") {
    const auto id = message.at("id").get<std::int64_t>();
    const auto uri = to_wide(message.at("uri").get<std::string>());
    const auto method = to_wide(message.at("method").get<std::string>());
    HeaderList headers;
    for (const auto& [name, value] :
         message.at("headers").get<std::vector<std::pair<std::string, std::string>>>()) {
      headers.emplace_back(to_wide(name), to_wide(value));
    }
    if (auto view = view_named(message, op)) {
      view->request(id, uri, method, std::move(headers));
    } else {
      send({{"op", "noResponse"}, {"id", id}});
    }
  } else if (op == "navigationCompleted") {
    const bool success = message.at("success").get<bool>();
    const int status = message.at("status").get<int>();
    const auto navigation_id = message.at("navigationId").get<UINT64>();
    if (auto view = view_named(message, op))
      view->navigation_completed(success, status, navigation_id);
  } else if (op == "message") {
    const auto source = to_wide(message.at("source").get<std::string>());
    const auto json = message.at("json").get<std::string>();
    if (auto view = view_named(message, op)) view->message(source, json);
  } else if (op == "newWindow") {
    const auto id = message.at("id").get<std::int64_t>();
    const auto uri = to_wide(message.at("uri").get<std::string>());
    if (auto view = view_named(message, op)) {
      view->new_window(id, uri);
    } else {
      send({{"op", "newWindowDecision"}, {"id", id}, {"handled", false}});
    }
  } else if (op == "processFailed") {
    const auto kind = static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(message.at("kind").get<int>());
    if (auto view = view_named(message, op)) view->process_failed(kind);
  } else {
    std::fprintf(stderr, "webview2 stand-in: dropped a message with an unknown op: %s\n",
                 op.c_str());
  }
}

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (!ui_->on_own_thread()) return RPC_E_WRONG_THREAD;
  if (!handler) return E_POINTER;
  if (dead_) return kInvalidState;
  if (!IsWindow(parent)) return E_INVALIDARG;
  const int id = next_view_++;
  // The view holds itself until the harness has made its page (or could not).
  auto* view = new View(this, id, parent, handler);
  views_[id] = view;
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                               LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  if (!ui_->on_own_thread()) return RPC_E_WRONG_THREAD;
  if (!response) return E_POINTER;
  if (dead_) return kInvalidState;
  *response = new WebResourceResponse(content, status, reason ? reason : L"",
                                      parse_header_block(headers ? headers : L""));
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  if (!ui_->on_own_thread()) return RPC_E_WRONG_THREAD;
  if (!version) return E_POINTER;
  if (dead_) return kInvalidState;
  // The runtime version the stand-in acts as, when one is chosen; else the engine's.
  return hand_out(chosen_runtime_version().value_or(version_), version);
}

}  // namespace skrivo::webview2_standin
