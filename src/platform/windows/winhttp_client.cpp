#include "winhttp_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <string>

#include "app/build_config.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

using Clock = std::chrono::steady_clock;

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

// Gives every phase of the next step only the time that is left; false when none is.
bool limit_next_step(HINTERNET request, Clock::time_point deadline) {
  if (Clock::now() >= deadline) return false;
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
  return std::unique_ptr<WinHttpClient>(new WinHttpClient(session, total_limit));
}

WinHttpClient::~WinHttpClient() {
  WinHttpCloseHandle(static_cast<HINTERNET>(session_));
}

Result<platform::HttpResponse> WinHttpClient::send(const platform::HttpRequest& request) {
  const auto deadline = Clock::now() + total_limit_;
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
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.empty()) target = L"/";
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  Handle connection(WinHttpConnect(static_cast<HINTERNET>(session_), host.c_str(), parts.nPort, 0));
  if (!connection) return fail(last_error_text());
  Handle handle(WinHttpOpenRequest(connection.get(), method->c_str(), target.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   secure ? WINHTTP_FLAG_SECURE : 0));
  if (!handle) return fail(last_error_text());

  std::wstring headers;
  for (const auto& [name, value] : request.headers) {
    auto line = to_wide(name + ": " + value + "\r\n");
    if (!line) return fail("a request header is not valid UTF-8");
    headers += *line;
  }
  const std::string& body = request.body ? *request.body : std::string();
  if (body.size() > MAXDWORD) return fail("the request body is too large");
  const DWORD body_size = static_cast<DWORD>(body.size());

  if (!limit_next_step(handle.get(), deadline))
    return fail(failure_text(ERROR_WINHTTP_TIMEOUT, total_limit_));
  if (!WinHttpSendRequest(handle.get(),
                          headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          headers.empty() ? 0 : static_cast<DWORD>(-1L),
                          body_size ? const_cast<char*>(body.data()) : WINHTTP_NO_REQUEST_DATA,
                          body_size, body_size, 0)) {
    return fail(failure_text(GetLastError(), total_limit_));
  }
  if (!limit_next_step(handle.get(), deadline))
    return fail(failure_text(ERROR_WINHTTP_TIMEOUT, total_limit_));
  if (!WinHttpReceiveResponse(handle.get(), nullptr))
    return fail(failure_text(GetLastError(), total_limit_));

  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (!WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return fail(last_error_text());
  }

  platform::HttpResponse response;
  response.status = static_cast<int>(status);
  char buffer[16384];
  for (;;) {
    if (!limit_next_step(handle.get(), deadline)) {
      response.body_complete = false;
      break;
    }
    DWORD got = 0;
    if (!WinHttpReadData(handle.get(), buffer, sizeof buffer, &got)) {
      response.body_complete = false;
      break;
    }
    if (got == 0) break;
    response.body.append(buffer, got);
  }
  return response;
}

}  // namespace skrivo::windows_platform
