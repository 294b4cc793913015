// The environment: one connection to the harness, the views made through it, and the hop that
// raises everything that comes back on the thread that created it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "com_object.hpp"
#include "connection.hpp"
#include "folder_claims.hpp"
#include "ui_thread.hpp"

namespace skrivo::webview2_standin {

class View;

// Where the harness listens ("127.0.0.1:PORT"), when the environment names one.
std::optional<std::string> harness_address();

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  // Connects, says hello and answers handler once the harness is ready. Fails at once as the
  // runtime does: outside a single-threaded apartment, on a folder whose browser runs with other
  // options (or ended less than kFolderReleaseMs ago), and, as the loader does without a runtime,
  // when there is no harness to reach.
  static HRESULT create(LPCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  STANDIN_NOT_USED(add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken*))
  STANDIN_NOT_USED(remove_NewBrowserVersionAvailable(EventRegistrationToken))

  // For the views, on the UI thread.
  bool dead() const { return dead_; }
  void send(const nlohmann::json& message, std::optional<std::string_view> body = std::nullopt);
  UiThread& ui() { return *ui_; }
  // The view is closed: nothing more goes to it.
  void forget(int view);
  // The browser process is gone (a view had processFailed kind 0).
  void browser_exited(int view);

 private:
  Environment(std::unique_ptr<UiThread> ui, std::unique_ptr<Connection> connection,
              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler, int claim);
  ~Environment() override;
  void* interface_for(REFIID id) override;

  void received(const Frame& frame);
  void dispatch(const std::string& op, const nlohmann::json& message, const std::string& body);
  // The view a message names; null, with a note, when there is none.
  Ref<View> view_named(const nlohmann::json& message, const std::string& op) const;
  void connection_closed();
  void close_when_every_view_exited();
  // The browser is gone: its folder is let go of a little later.
  void browser_ended();

  std::unique_ptr<UiThread> ui_;
  std::unique_ptr<Connection> connection_;
  // Until ready: the program's completion handler.
  Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> pending_;
  // While the connection is open the environment stays, whoever else holds it.
  Ref<Environment> self_;
  std::map<int, View*> views_;
  std::set<int> exited_views_;
  int next_view_ = 1;
  // This environment's hold on its user data folder.
  int claim_ = 0;
  std::wstring version_;
  bool dead_ = false;
  bool closing_ = false;
};

#pragma GCC diagnostic pop

}  // namespace skrivo::webview2_standin
