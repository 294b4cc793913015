// The client's own cost per request: GET /notebooks through ServiceClient::request (CurlHttpClient
// underneath) against the devservice on loopback, next to the same request made by a bare libcurl
// loop that reuses one easy handle with the same headers. Both run in the same process against
// the same service, in alternating blocks, so drift in the service hits both alike.
//
//   client_overhead [REQUESTS]     (default 2000 of each)

#include <curl/curl.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/user.hpp"
#include "api/auth_session.hpp"
#include "api/service_client.hpp"
#include "app/build_config.hpp"
#include "devservice/testing/devservice_process.hpp"
#include "platform/linux/curl_http_client.hpp"
#include "platform/linux/linux_system.hpp"

namespace {

using namespace skrivo;
using Clock = std::chrono::steady_clock;

constexpr double kTarget = 1.2;
constexpr int kBlock = 50;
constexpr int kWarmUp = 100;

class MemoryCredentialStore final : public platform::CredentialStore {
 public:
  explicit MemoryCredentialStore(std::string secret) : secret_(std::move(secret)) {}
  std::optional<std::string> load() override {
    std::lock_guard lock(mutex_);
    return secret_;
  }
  Status save(std::string_view secret) override {
    std::lock_guard lock(mutex_);
    secret_ = std::string(secret);
    return {};
  }
  void clear() override {
    std::lock_guard lock(mutex_);
    secret_.reset();
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> secret_;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The same request by hand: one easy handle, reused, with the client's headers and options.
class BareCurl {
 public:
  BareCurl(const std::string& url, const std::string& access_token) : easy_(curl_easy_init()) {
    headers_ = curl_slist_append(headers_, ("Authorization: Bearer " + access_token).c_str());
    headers_ = curl_slist_append(headers_, "Expect:");
    user_agent_ = "Skrivo-Desktop/" + std::string(kVersion);
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, user_agent_.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, 30'000L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
  }
  ~BareCurl() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
  }
  BareCurl(const BareCurl&) = delete;
  BareCurl& operator=(const BareCurl&) = delete;

  bool get() {
    body_.clear();
    if (curl_easy_perform(easy_) != CURLE_OK) return false;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status == 200 && !body_.empty();
  }

 private:
  CURL* easy_;
  curl_slist* headers_ = nullptr;
  std::string user_agent_;
  std::string body_;
};

struct Summary {
  double median = 0;
  double p95 = 0;
};

Summary summarise(std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) {
    const auto index = static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1) + 0.5);
    return micros[index];
  };
  return {at(0.5), at(0.95)};
}

double thread_cpu_us() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// One request's wall time and the CPU time this thread spent on it, in microseconds. Every
// request runs on the calling thread (numeric host: no resolver thread), and the service is
// another process, so the CPU time is the client side's own work alone.
struct Sample {
  double wall = 0;
  double cpu = 0;
};

template <class Request>
Sample timed(Request&& request) {
  const double cpu_start = thread_cpu_us();
  const auto start = Clock::now();
  if (!request()) {
    std::fprintf(stderr, "a request failed\n");
    std::exit(1);
  }
  const auto end = Clock::now();
  return {std::chrono::duration<double, std::micro>(end - start).count(),
          thread_cpu_us() - cpu_start};
}

struct Side {
  std::vector<double> wall;
  std::vector<double> cpu;
  void add(Sample sample) {
    wall.push_back(sample.wall);
    cpu.push_back(sample.cpu);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (requests < kBlock) {
    std::fprintf(stderr, "usage: client_overhead [REQUESTS >= %d]\n", kBlock);
    return 2;
  }

  devservice::DevserviceProcess service;
  auto http = linux_platform::CurlHttpClient::create();
  if (!http) {
    std::fprintf(stderr, "HTTP client: %s\n", http.error().c_str());
    return 1;
  }
  linux_platform::LinuxSystem system;

  // Two sessions of the demo account: one the client refreshes and keeps, one for the bare loop.
  const auto client_session = service.mint_session();
  const auto bare_session = service.mint_session();
  auto user = user_from_json(client_session.at("user"));
  MemoryCredentialStore store(
      format_saved_session({client_session.at("refreshToken").get<std::string>(), *user}));
  ServiceClient client(service.api_url(), **http, store, system);
  BareCurl bare(service.api_url() + "/notebooks",
                bare_session.at("accessToken").get<std::string>());

  auto through_client = [&] {
    auto answer = client.request("GET", "/notebooks", std::nullopt, false);
    return answer.has_value() && answer->is_array();
  };
  auto through_curl = [&] { return bare.get(); };

  for (int i = 0; i < kWarmUp; ++i) {
    timed(through_client);
    timed(through_curl);
  }

  Side client_side;
  Side bare_side;
  for (int done = 0; done < requests; done += kBlock) {
    const int block = std::min(kBlock, requests - done);
    // The order within a pair of blocks alternates too, so neither side always goes first.
    const bool client_first = (done / kBlock) % 2 == 0;
    for (int pass = 0; pass < 2; ++pass) {
      const bool run_client = (pass == 0) == client_first;
      for (int i = 0; i < block; ++i) {
        if (run_client) {
          client_side.add(timed(through_client));
        } else {
          bare_side.add(timed(through_curl));
        }
      }
    }
    // The service logs every request; keep that log from growing over the run.
    if ((done / kBlock) % 10 == 9) service.clear_requests();
  }

  auto report = [](const char* what, const std::vector<double>& client_us,
                   const std::vector<double>& bare_us) {
    const Summary c = summarise(client_us);
    const Summary b = summarise(bare_us);
    const double ratio = c.median / b.median;
    std::printf("%s\n", what);
    std::printf("  %-28s median %9.1f us   p95 %9.1f us\n", "ServiceClient::request", c.median,
                c.p95);
    std::printf("  %-28s median %9.1f us   p95 %9.1f us\n", "bare libcurl (one handle)", b.median,
                b.p95);
    std::printf("  ratio at the median %.3f (target <= %.1f: %s), at p95 %.3f\n", ratio, kTarget,
                ratio <= kTarget ? "met" : "missed", c.p95 / b.p95);
  };
  std::printf("GET /notebooks on loopback, %d requests each\n", requests);
  report("wall time per request", client_side.wall, bare_side.wall);
  report("client CPU time per request (this process only)", client_side.cpu, bare_side.cpu);
  return 0;
}
