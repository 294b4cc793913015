// Shared pieces of the devservice tests: an in-process service on a free loopback port and
// the few HTTP steps most tests need.
#pragma once

#include "options.hpp"
#include "service.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <thread>

namespace devservice::test {

Options test_options();

class RunningService {
 public:
  explicit RunningService(Options options = test_options());
  ~RunningService();
  RunningService(const RunningService&) = delete;
  RunningService& operator=(const RunningService&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  httplib::Client client() const;

 private:
  std::unique_ptr<Service> service_;
  std::thread thread_;
  int port_ = 0;
};

httplib::Headers bearer(const std::string& token);
nlohmann::json body_of(const httplib::Result& result);

// POST with a JSON body, optionally authorised and with an Idempotency-Key.
httplib::Result post_json(httplib::Client& client, const std::string& path,
                          const nlohmann::json& body, const std::string& token = "",
                          const std::string& idempotency_key = "");

std::string challenge_for(const std::string& verifier);
inline const std::string test_verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

// The query of a redirect's Location, decoded.
httplib::Params location_query(const httplib::Result& result);

// The approval step with auto=allow: answers the one-time code for `redirect_uri`.
std::string approve(httplib::Client& client, const std::string& redirect_uri,
                    const std::string& verifier = test_verifier,
                    const std::string& state = "st4te");

nlohmann::json device_json();

// Sends `request` as it is over a new loopback connection and answers all bytes that come
// back; for checking the answer on the wire (httplib's client decodes Location headers).
std::string raw_exchange(int port, const std::string& request);

// The Location header of a raw answer, exactly as sent.
std::string raw_location(const std::string& answer);

// The whole browser sign-in and the token exchange: an AuthSession.
nlohmann::json sign_in(httplib::Client& client);

// A session minted through the test control.
nlohmann::json mint(httplib::Client& client,
                    const nlohmann::json& options = nlohmann::json::object());

}  // namespace devservice::test
