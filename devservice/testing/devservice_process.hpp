// Runs the devservice binary as a child process for a test suite: started with
// `--port 0 --test-control` (plus any extra flags), stopped and reaped by the destructor.
//
//   skrivo::devservice::DevserviceProcess service;           // throws if it cannot start
//   auto session = service.mint_session();                // an AuthSession for the demo user
//   service.add_fault({{"path", "/api/v1/notebooks"}, {"status", 503}});
//   ... point the client at service.base_url() + "/api/v1" ...
//   auto seen = service.requests();                       // what the service received
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>
#include <vector>

namespace skrivo::devservice {

class DevserviceProcess {
 public:
  // Starts the binary built with this helper; `extra_args` go after the default flags.
  explicit DevserviceProcess(std::vector<std::string> extra_args = {});
  // Starts the binary at `binary` instead.
  DevserviceProcess(std::string binary, std::vector<std::string> extra_args);
  ~DevserviceProcess();
  DevserviceProcess(const DevserviceProcess&) = delete;
  DevserviceProcess& operator=(const DevserviceProcess&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT": the origin of both the API (under /api/v1) and the web app.
  std::string base_url() const;
  std::string api_url() const { return base_url() + "/api/v1"; }
  pid_t pid() const { return pid_; }

  // Test control (see devservice/README.md). Each throws std::runtime_error when the
  // service does not answer with a 2xx status.
  nlohmann::json add_fault(const nlohmann::json& rule);
  void clear_faults();
  void reset();
  nlohmann::json requests() const;
  void clear_requests();
  nlohmann::json configure(const nlohmann::json& settings);
  nlohmann::json mint_session(const nlohmann::json& options = nlohmann::json::object());

  // Any control call: method ("GET", "POST", "DELETE"), a path under /__test/, a JSON body.
  nlohmann::json control(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr) const;

  // Sends SIGTERM and waits for the child; answers its exit status as waitpid reports it.
  int stop();

 private:
  void start(const std::string& binary, const std::vector<std::string>& extra_args);

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int port_ = 0;
  int exit_status_ = 0;
};

// The path of the devservice binary this helper was built with.
const char* devservice_binary();

}  // namespace skrivo::devservice
