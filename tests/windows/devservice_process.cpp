// The local service for suites built for Windows. It is a Linux program: scripts/wine-session
// starts one on loopback and names its port in SKRIVO_DEVSERVICE_PORT. Each DevserviceProcess
// takes that one service for itself (a named mutex keeps suites running side by side under
// Wine apart) and resets it, so every fixture starts from the seeded data, as with a fresh process.
#include "devservice/testing/devservice_process.hpp"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "devservice/testing/control_answer.hpp"
#include "winhttp_client.hpp"

namespace skrivo::devservice {
namespace {

HANDLE g_claim = nullptr;

int port_from_environment() {
  const char* text = std::getenv("SKRIVO_DEVSERVICE_PORT");
  const int port = text ? std::atoi(text) : 0;
  if (port <= 0 || port > 65535) {
    throw std::runtime_error(
        "no local service: SKRIVO_DEVSERVICE_PORT is not set (run the suite through "
        "scripts/wine-session)");
  }
  return port;
}

}  // namespace

DevserviceProcess::DevserviceProcess(std::vector<std::string> extra_args)
    : DevserviceProcess(devservice_binary(), std::move(extra_args)) {}

DevserviceProcess::DevserviceProcess(std::string binary, std::vector<std::string> extra_args) {
  start(binary, extra_args);
}

DevserviceProcess::~DevserviceProcess() {
  stop();
}

void DevserviceProcess::start(const std::string&, const std::vector<std::string>& extra_args) {
  if (!extra_args.empty())
    throw std::invalid_argument("the shared local service takes no extra flags");
  port_ = port_from_environment();
  g_claim = CreateMutexW(nullptr, FALSE, L"Local\\skrivo-test-devservice");
  if (!g_claim || WaitForSingleObject(g_claim, INFINITE) == WAIT_FAILED) {
    throw std::runtime_error("cannot take the local service");
  }
  reset();
}

int DevserviceProcess::stop() {
  if (g_claim) {
    ReleaseMutex(g_claim);
    CloseHandle(g_claim);
    g_claim = nullptr;
  }
  return exit_status_;
}

std::string DevserviceProcess::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

nlohmann::json DevserviceProcess::control(const std::string& method, const std::string& path,
                                          const nlohmann::json& body) const {
  auto client = windows_platform::WinHttpClient::create();
  if (!client) throw std::runtime_error("devservice control: " + client.error());
  platform::HttpRequest request{method, base_url() + path, {}, std::nullopt};
  if (!body.is_null()) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body.dump();
  }
  auto result = (*client)->send(request);
  if (!result) throw std::runtime_error("devservice control: no answer to " + method + " " + path);
  return control_answer(method, path, static_cast<int>(result->status), result->body);
}

nlohmann::json DevserviceProcess::add_fault(const nlohmann::json& rule) {
  return control("POST", "/__test/faults", rule);
}
void DevserviceProcess::clear_faults() {
  control("DELETE", "/__test/faults");
}
void DevserviceProcess::reset() {
  control("POST", "/__test/reset", nlohmann::json::object());
}
nlohmann::json DevserviceProcess::requests() const {
  return control("GET", "/__test/requests");
}
void DevserviceProcess::clear_requests() {
  control("DELETE", "/__test/requests");
}
nlohmann::json DevserviceProcess::configure(const nlohmann::json& settings) {
  return control("POST", "/__test/config", settings);
}
nlohmann::json DevserviceProcess::mint_session(const nlohmann::json& options) {
  return control("POST", "/__test/session", options);
}

const char* devservice_binary() {
  return "devservice";
}

}  // namespace skrivo::devservice
