#include "test_support.hpp"

#include "crypto.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace devservice::test {

Options test_options() {
  Options options;
  options.port = 0;
  options.test_control = true;
  return options;
}

RunningService::RunningService(Options options) {
  std::signal(SIGPIPE, SIG_IGN);
  service_ = std::make_unique<Service>(options);
  port_ = service_->bind(0);
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  thread_ = std::thread([this] { service_->run(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!service_->running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

RunningService::~RunningService() {
  service_->stop();
  if (thread_.joinable()) thread_.join();
}

httplib::Client RunningService::client() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(std::chrono::seconds(20));
  return client;
}

httplib::Headers bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}};
}

nlohmann::json body_of(const httplib::Result& result) {
  if (!result) return nlohmann::json::value_t::discarded;
  return nlohmann::json::parse(result->body, nullptr, false);
}

httplib::Result post_json(httplib::Client& client, const std::string& path,
                          const nlohmann::json& body, const std::string& token,
                          const std::string& idempotency_key) {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  if (!idempotency_key.empty()) headers.emplace("Idempotency-Key", idempotency_key);
  return client.Post(path, headers, body.dump(), "application/json");
}

std::string challenge_for(const std::string& verifier) {
  return base64url(sha256(verifier));
}

httplib::Params location_query(const httplib::Result& result) {
  httplib::Params params;
  if (!result) return params;
  const std::string location = result->get_header_value("Location");
  const auto question = location.find('?');
  if (question == std::string::npos) return params;
  const std::string query = location.substr(question + 1);
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (!pair.empty()) {
      params.emplace(httplib::detail::decode_url(pair.substr(0, equals), true),
                     equals == std::string::npos
                         ? ""
                         : httplib::detail::decode_url(pair.substr(equals + 1), true));
    }
    start = end + 1;
  }
  return params;
}

std::string approve(httplib::Client& client, const std::string& redirect_uri,
                    const std::string& verifier, const std::string& state) {
  const httplib::Params query = {{"redirect_uri", redirect_uri},
                                 {"state", state},
                                 {"code_challenge", challenge_for(verifier)},
                                 {"code_challenge_method", "S256"},
                                 {"auto", "allow"}};
  const auto result = client.Get(httplib::append_query_params("/connect-desktop", query));
  if (!result || result->status != 302) throw std::runtime_error("approval did not redirect");
  const auto params = location_query(result);
  const auto code = params.find("code");
  if (code == params.end()) throw std::runtime_error("approval gave no code");
  return code->second;
}

nlohmann::json device_json() {
  return {{"platform", "desktop"},
          {"deviceId", "3b2f7c1e-0d7a-4d0e-9a51-1c2d3e4f5a6b"},
          {"deviceName", "Linux"},
          {"appVersion", "0.1.1"}};
}

std::string raw_exchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0)
      answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return answer;
}

std::string raw_location(const std::string& answer) {
  const std::string name = "\r\nLocation: ";
  const auto start = answer.find(name);
  if (start == std::string::npos) return {};
  const auto end = answer.find("\r\n", start + name.size());
  return answer.substr(start + name.size(), end - start - name.size());
}

nlohmann::json sign_in(httplib::Client& client) {
  const std::string redirect = "http://127.0.0.1:45678/callback";
  const std::string code = approve(client, redirect);
  const auto result = post_json(client, "/api/v1/auth/desktop/token",
                                {{"code", code},
                                 {"codeVerifier", test_verifier},
                                 {"redirectUri", redirect},
                                 {"device", device_json()}});
  if (!result || result->status != 200) throw std::runtime_error("token exchange failed");
  return body_of(result);
}

nlohmann::json mint(httplib::Client& client, const nlohmann::json& options) {
  const auto result = post_json(client, "/__test/session", options);
  if (!result || result->status != 201) throw std::runtime_error("minting a session failed");
  return body_of(result);
}

}  // namespace devservice::test
