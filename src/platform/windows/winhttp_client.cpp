#include "winhttp_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/build_config.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

using Clock = std::chrono::steady_clock;
using Answer = Result<platform::HttpResponse>;

class Handle {
 public:
  explicit Handle(HINTERNET handle) : handle_(handle) {}
  ~Handle() {
    if (handle_) WinHttpCloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

bool is_time_out(DWORD error) {
  return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT;
}

// What is left of the request's time, at least 1 ms (0 would mean "no limit" to WinHTTP).
int remaining_ms(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 1 ? 1 : static_cast<int>(left);
}

// Gives every phase of the next step only the time that is left; false, with the time-out as
// the last error, when none is.
bool limit_next_step(HINTERNET request, Clock::time_point deadline) {
  if (Clock::now() >= deadline) {
    SetLastError(ERROR_WINHTTP_TIMEOUT);
    return false;
  }
  const int left = remaining_ms(deadline);
  WinHttpSetTimeouts(request, left, left, left, left);
  // The wait for the answer's head has a setting of its own, which Wine needs (its receive
  // timeout does not cover that wait).
  DWORD response_limit = static_cast<DWORD>(left);
  WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_limit,
                   sizeof response_limit);
  return true;
}

std::string failure_text(DWORD error, std::chrono::milliseconds limit) {
  if (is_time_out(error)) return "no answer within " + std::to_string(limit.count()) + " ms";
  return system_text(error);
}

// One request, run on a thread of its own. WinHTTP's time-outs count per address (connect) and
// per packet (receive), so only the caller can keep the total limit: at the deadline it leaves,
// and closes the request handle if a call is pending, which cancels that call on Windows (Wine
// finishes it first). The exchange owns copies of everything it uses and ends on its own; the
// request handle is never used once closed.
struct Exchange {
  std::shared_ptr<void> session;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring method;
  std::wstring target;
  bool secure = false;
  std::wstring headers;
  std::string body;
  // The answer's headers to give back: each name as asked, and as WinHTTP asks for it.
  std::vector<std::pair<std::string, std::wstring>> answer_headers;
  Clock::time_point deadline;
  std::chrono::milliseconds limit{};

  std::mutex mutex;
  std::condition_variable finished;
  HINTERNET request = nullptr;
  bool in_call = false;
  bool abandoned = false;
  std::optional<Answer> answer;
  // What has come so far once the status is known: at the deadline, the answer with its body cut
  // short, as when the deadline passes between reads.
  std::optional<platform::HttpResponse> partial;
  DWORD error = ERROR_SUCCESS;  // of the last call that failed

  // On the exchange's thread: one call on the request handle; false without calling once the
  // caller has left.
  bool call(const std::function<BOOL(HINTERNET)>& step) {
    HINTERNET handle = nullptr;
    {
      const std::lock_guard lock(mutex);
      if (abandoned || !request) {
        error = ERROR_WINHTTP_TIMEOUT;
        return false;
      }
      in_call = true;
      handle = request;
    }
    const BOOL done = step(handle);
    const DWORD step_error = done ? ERROR_SUCCESS : GetLastError();
    const std::lock_guard lock(mutex);
    in_call = false;
    if (abandoned) {
      error = ERROR_WINHTTP_TIMEOUT;
      return false;
    }
    error = step_error;
    return done != FALSE;
  }

  // On the caller's thread, with the lock, at the deadline.
  Answer abandon() {
    abandoned = true;
    if (in_call && request) {
      WinHttpCloseHandle(request);
      request = nullptr;
    }
    if (!partial) return fail(failure_text(ERROR_WINHTTP_TIMEOUT, limit));
    platform::HttpResponse cut = *partial;
    cut.body_complete = false;
    return cut;
  }

  void finish(Answer outcome) {
    const std::lock_guard lock(mutex);
    if (request) WinHttpCloseHandle(request);
    request = nullptr;
    answer = std::move(outcome);
    finished.notify_all();
  }

  Answer failure() const { return fail(failure_text(error, limit)); }

  void run() {
    Handle connection(WinHttpConnect(static_cast<HINTERNET>(session.get()), host.c_str(), port, 0));
    if (!connection) return finish(fail(last_error_text()));
    HINTERNET opened = WinHttpOpenRequest(connection.get(), method.c_str(), target.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          secure ? WINHTTP_FLAG_SECURE : 0);
    if (!opened) return finish(fail(last_error_text()));
    {
      const std::lock_guard lock(mutex);
      request = opened;
    }
    finish(exchange());
  }

  Answer exchange() {
    // A redirect is the answer, as with curl: following it would send our headers (the bearer
    // token) to wherever its Location points.
    if (!call([](HINTERNET h) {
          DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
          return WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
        })) {
      return failure();
    }
    const DWORD body_size = static_cast<DWORD>(body.size());
    if (!call([&](HINTERNET h) {
          return limit_next_step(h, deadline) &&
                 WinHttpSendRequest(h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                    headers.empty() ? 0 : static_cast<DWORD>(-1L),
                                    body_size ? body.data() : WINHTTP_NO_REQUEST_DATA, body_size, body_size, 0);
        })) {
      return failure();
    }
    if (!call([&](HINTERNET h) { return limit_next_step(h, deadline) && WinHttpReceiveResponse(h, nullptr); }))
      return failure();

    DWORD status = 0;
    if (!call([&](HINTERNET h) {
          DWORD status_size = sizeof status;
          return WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                     WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX);
        })) {
      return fail(system_text(error));
    }
    // Vite's answers have types their paths cannot tell (a style sheet served as a module).
    std::wstring type;
    if (!call([&](HINTERNET h) {
          DWORD size = 0;
          WinHttpQueryHeaders(h, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                              &size, WINHTTP_NO_HEADER_INDEX);
          if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return TRUE;  // none sent
          type.resize(size / sizeof(wchar_t));
          if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX, type.data(), &size,
                                   WINHTTP_NO_HEADER_INDEX)) {
            size = 0;
          }
          type.resize(size / sizeof(wchar_t));
          return TRUE;
        })) {
      return failure();
    }

    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& [name, wide_name] : answer_headers) {
      // Each call gives the next one of that name; a repeated header comes once for each time.
      for (DWORD index = 0;;) {
        std::wstring value;
        const DWORD asked_at = index;
        if (!call([&](HINTERNET h) {
              DWORD size = 0;
              DWORD at = index;
              WinHttpQueryHeaders(h, WINHTTP_QUERY_CUSTOM, wide_name.c_str(), WINHTTP_NO_OUTPUT_BUFFER, &size, &at);
              if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return TRUE;  // no more of it
              value.resize(size / sizeof(wchar_t));
              if (WinHttpQueryHeaders(h, WINHTTP_QUERY_CUSTOM, wide_name.c_str(), value.data(), &size, &index)) {
                value.resize(size / sizeof(wchar_t));
              }
              return TRUE;
            })) {
          return failure();
        }
        if (index == asked_at) break;
        if (auto text = to_utf8(value)) kept.emplace_back(name, std::move(*text));
      }
    }

    {
      const std::lock_guard lock(mutex);
      partial.emplace();
      partial->status = static_cast<int>(status);
      if (auto text = to_utf8(type)) partial->content_type = std::move(*text);
      partial->headers = std::move(kept);
    }
    char buffer[16384];
    bool complete = true;
    for (;;) {
      DWORD got = 0;
      if (!call([&](HINTERNET h) {
            return limit_next_step(h, deadline) && WinHttpReadData(h, buffer, sizeof buffer, &got);
          })) {
        complete = false;
        break;
      }
      if (got == 0) break;
      const std::lock_guard lock(mutex);
      // No answer may make the program hold more than the limit: the rest is left unread.
      if (got > platform::kHttpBodyLimit - partial->body.size()) {
        partial->body.append(buffer, platform::kHttpBodyLimit - partial->body.size());
        complete = false;
        break;
      }
      partial->body.append(buffer, got);
    }
    const std::lock_guard lock(mutex);
    platform::HttpResponse response = std::move(*partial);
    response.body_complete = complete;
    return response;
  }
};

}  // namespace

Result<std::unique_ptr<WinHttpClient>> WinHttpClient::create(
    std::chrono::milliseconds total_limit) {
  auto agent = to_wide("Skrivo-Desktop/" + std::string(kVersion));
  if (!agent) return fail(agent.error());
  // The system's proxy settings, detected as the rest of Windows does; where WinHTTP is too
  // old for that, the configured proxy.
  HINTERNET session = WinHttpOpen(agent->c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session) {
    session = WinHttpOpen(agent->c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (!session) return fail(last_error_text());
  std::shared_ptr<void> shared(session, [](void* handle) { WinHttpCloseHandle(static_cast<HINTERNET>(handle)); });
  return std::unique_ptr<WinHttpClient>(new WinHttpClient(std::move(shared), total_limit));
}

WinHttpClient::~WinHttpClient() = default;

Result<platform::HttpResponse> WinHttpClient::send(const platform::HttpRequest& request) {
  auto exchange = std::make_shared<Exchange>();
  exchange->deadline = Clock::now() + total_limit_;
  exchange->limit = total_limit_;
  exchange->session = session_;
  auto url = to_wide(request.url);
  auto method = to_wide(request.method);
  if (!url || !method) return fail("the request is not valid UTF-8");

  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url->c_str(), static_cast<DWORD>(url->size()), 0, &parts)) {
    return fail("not an http or https address");
  }
  exchange->host.assign(parts.lpszHostName, parts.dwHostNameLength);
  exchange->port = parts.nPort;
  exchange->method = std::move(*method);
  exchange->target.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  exchange->target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (exchange->target.empty()) exchange->target = L"/";
  exchange->secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  for (const auto& [name, value] : request.headers) {
    auto line = to_wide(name + ": " + value + "\r\n");
    if (!line) return fail("a request header is not valid UTF-8");
    exchange->headers += *line;
  }
  for (const std::string& name : request.answer_headers) {
    auto wide_name = to_wide(name);
    if (!wide_name) return fail("an answer header's name is not valid UTF-8");
    exchange->answer_headers.emplace_back(name, std::move(*wide_name));
  }
  if (request.body) {
    if (request.body->size() > MAXDWORD) return fail("the request body is too large");
    exchange->body = *request.body;
  }

  try {
    std::thread([exchange] { exchange->run(); }).detach();
  } catch (const std::system_error&) {
    return fail("cannot start the request: no thread");
  }
  std::unique_lock lock(exchange->mutex);
  if (!exchange->finished.wait_until(lock, exchange->deadline, [&] { return exchange->answer.has_value(); })) {
    return exchange->abandon();
  }
  return std::move(*exchange->answer);
}

}  // namespace skrivo::windows_platform
