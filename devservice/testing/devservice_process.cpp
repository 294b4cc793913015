#include "devservice/testing/devservice_process.hpp"

#include <httplib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "devservice/testing/control_answer.hpp"

extern char** environ;

namespace skrivo::devservice {

const char* devservice_binary() {
  return DEVSERVICE_BINARY;
}

DevserviceProcess::DevserviceProcess(std::vector<std::string> extra_args) {
  start(DEVSERVICE_BINARY, extra_args);
}

DevserviceProcess::DevserviceProcess(std::string binary, std::vector<std::string> extra_args) {
  start(binary, extra_args);
}

namespace {

constexpr std::string_view ready_prefix = "devservice listening on http://127.0.0.1:";

// Reads the first line from `fd` within `timeout`; empty when none came.
std::string read_first_line(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    if (c == '\n') return line;
    line += c;
    if (line.size() > 4096) return {};
  }
}

}  // namespace

void DevserviceProcess::start(const std::string& binary,
                              const std::vector<std::string>& extra_args) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("devservice: pipe failed");
  std::vector<std::string> args = {binary, "--port", "0", "--test-control"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  const int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    pid_ = -1;
    throw std::runtime_error("devservice: cannot start " + binary + ": " + std::strerror(rc));
  }
  stdout_fd_ = pipe_fds[0];
  const std::string line = read_first_line(stdout_fd_, std::chrono::seconds(20));
  if (line.rfind(ready_prefix, 0) == 0) {
    try {
      port_ = std::stoi(line.substr(ready_prefix.size()));
    } catch (const std::exception&) {
      port_ = 0;
    }
  }
  if (port_ <= 0 || port_ > 65535) {
    stop();
    throw std::runtime_error("devservice: no ready line from " + binary + " (got \"" + line +
                             "\")");
  }
}

DevserviceProcess::~DevserviceProcess() {
  stop();
}

int DevserviceProcess::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    exit_status_ = status;
    pid_ = -1;
  }
  if (stdout_fd_ >= 0) {
    close(stdout_fd_);
    stdout_fd_ = -1;
  }
  return exit_status_;
}

std::string DevserviceProcess::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

nlohmann::json DevserviceProcess::control(const std::string& method, const std::string& path,
                                          const nlohmann::json& body) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(std::chrono::seconds(5));
  client.set_read_timeout(std::chrono::seconds(30));
  const std::string text = body.is_null() ? std::string() : body.dump();
  const auto send = [&]() {
    if (method == "GET") return client.Get(path);
    if (method == "POST") return client.Post(path, text, "application/json");
    if (method == "DELETE") return client.Delete(path);
    throw std::invalid_argument("devservice control: unsupported method " + method);
  };
  const httplib::Result result = send();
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

}  // namespace skrivo::devservice
