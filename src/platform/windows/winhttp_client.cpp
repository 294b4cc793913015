#include "winhttp_client.hpp"

#include <windows.h>
#include <winhttp.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/build_config.hpp"
#include "request_handle_gate.hpp"
#include "wide_text.hpp"
#include "winhttp_answer.hpp"

namespace skrivo::windows_platform {
namespace {

using Clock = std::chrono::steady_clock;
using Answer = Result<platform::HttpResponse>;

// The exchanges WinHTTP has not let go of yet, or that are still being set up.
std::atomic<std::size_t> live_exchanges{0};

// What is left of the request's time, at least 1 ms (0 would mean "no limit" to WinHTTP).
int remaining_ms(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 1 ? 1 : static_cast<int>(left);
}

// Gives every phase of the next step only the time that is left; false, with the time-out as
// the last error, when none is. Windows cancels what is pending when the handle closes at the
// deadline; Wine finishes it first, so these limits are what end it there.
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

// The answer's head as WinHTTP holds it once HEADERS_AVAILABLE came.
struct Head {
  DWORD status = 0;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
};

// `name`'s value (kind WINHTTP_QUERY_CUSTOM, or another with no name) at `index`, which moves to
// the next one of that name; nullopt when there is no (further) one.
std::optional<std::wstring> query_header(HINTERNET request, DWORD kind, const wchar_t* name,
                                         DWORD* index) {
  DWORD size = 0;
  DWORD at = index ? *index : 0;
  WinHttpQueryHeaders(request, kind, name, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      index ? &at : WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, kind, name, value.data(), &size,
                           index ? index : WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

// One request, driven by WinHTTP's status callback. The request handle's context value points
// here, and WinHTTP holds the exchange (`holder`) from then until the handle's last
// notification, HANDLE_CLOSING: only then may it go, as a notification may still come after the
// close. Every call on the handle goes through the gate, so none is made once the handle is
// closed, whichever thread (the caller's at the deadline, a callback) closes it.
class Exchange {
 public:
  explicit Exchange(std::chrono::milliseconds total_limit) : answer(total_limit) {
    ++live_exchanges;
  }
  ~Exchange() {
    if (connection) WinHttpCloseHandle(connection);
    --live_exchanges;
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // Set up by send() before the request starts.
  std::shared_ptr<void> session;  // closed only when no exchange needs it any more
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  std::wstring headers;
  std::string body;
  // The answer's headers to give back: each name as asked, and as WinHTTP asks for it.
  std::vector<std::pair<std::string, std::wstring>> answer_headers;
  Clock::time_point deadline;
  std::shared_ptr<Exchange> holder;  // WinHTTP's hold, released at HANDLE_CLOSING
  std::mutex mutex;
  WinHttpAnswer answer;  // guarded by mutex, as is the gate

  // On the caller's thread: sends the request, then waits for the outcome until the deadline.
  Answer run() {
    const DWORD size = static_cast<DWORD>(body.size());
    call([&](HINTERNET h) {
      return limit_next_step(h, deadline) &&
             WinHttpSendRequest(h,
                                headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                headers.empty() ? 0 : static_cast<DWORD>(-1L),
                                size ? body.data() : WINHTTP_NO_REQUEST_DATA, size, size,
                                reinterpret_cast<DWORD_PTR>(this));
    });
    return wait();
  }

  // On WinHTTP's threads (or inside one of our calls): what the request's handle reports.
  void on_status(DWORD status, void* info, DWORD length) {
    switch (status) {
      case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        call([&](HINTERNET h) {
          return limit_next_step(h, deadline) && WinHttpReceiveResponse(h, nullptr);
        });
        break;
      case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        take_head();
        break;
      case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: {
        bool more = false;
        {
          const std::lock_guard lock(mutex);
          more = answer.body(std::string_view(buffer_.data(), length));
        }
        if (more) {
          read_next();
        } else {
          end();
        }
        break;
      }
      case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        failed(static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError);
        break;
      default:
        break;
    }
  }

 private:
  // One step on the request handle, through the gate. A step that fails at once fails the
  // request (WinHTTP sends no notification for it); false then, or when the step was not made.
  template <class Step>
  bool call(Step&& step) {
    {
      const std::lock_guard lock(mutex);
      if (!gate_.enter()) return false;
    }
    const BOOL made = step(request);
    const DWORD error = made ? ERROR_SUCCESS : GetLastError();
    bool close_now = false;
    {
      const std::lock_guard lock(mutex);
      close_now = gate_.leave();
    }
    if (close_now) WinHttpCloseHandle(request);
    if (!made) failed(error);
    return made != FALSE;
  }

  void take_head() {
    Head head;
    const bool read = call([&](HINTERNET h) {
      DWORD status_size = sizeof head.status;
      if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &head.status, &status_size,
                               WINHTTP_NO_HEADER_INDEX)) {
        return FALSE;
      }
      // Vite's answers have types their paths cannot tell (a style sheet served as a module).
      if (auto type =
              query_header(h, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX, nullptr)) {
        if (auto text = to_utf8(*type)) head.content_type = std::move(*text);
      }
      for (const auto& [name, wide_name] : answer_headers) {
        // Each query gives the next one of that name; a repeated header comes once for each time.
        for (DWORD index = 0;;) {
          const DWORD asked_at = index;
          auto value = query_header(h, WINHTTP_QUERY_CUSTOM, wide_name.c_str(), &index);
          if (!value || index == asked_at) break;
          if (auto text = to_utf8(*value)) head.headers.emplace_back(name, std::move(*text));
        }
      }
      return TRUE;
    });
    if (!read) return;
    {
      const std::lock_guard lock(mutex);
      answer.head(static_cast<int>(head.status), std::move(head.content_type),
                  std::move(head.headers));
    }
    read_next();
  }

  void read_next() {
    // With the asynchronous mode, the count comes with READ_COMPLETE and not through the call.
    call([&](HINTERNET h) {
      return limit_next_step(h, deadline) &&
             WinHttpReadData(h, buffer_.data(), static_cast<DWORD>(buffer_.size()), nullptr);
    });
  }

  void failed(DWORD error) {
    std::string text = system_text(error);
    {
      const std::lock_guard lock(mutex);
      answer.failed(error, std::move(text));
    }
    end();
  }

  // The outcome is known: the caller is told, and the handle closes (now, or when the last call
  // under way on it returns).
  void end() {
    bool close_now = false;
    {
      const std::lock_guard lock(mutex);
      close_now = gate_.close();
      finished_.notify_all();
    }
    if (close_now) WinHttpCloseHandle(request);
  }

  Answer wait() {
    std::unique_lock lock(mutex);
    if (!finished_.wait_until(lock, deadline, [&] { return answer.done(); })) {
      answer.deadline();
      const bool close_now = gate_.close();
      lock.unlock();
      // WinHTTP cancels what is pending on the handle; its notifications, HANDLE_CLOSING last,
      // may come after this returns, and find the exchange still there.
      if (close_now) WinHttpCloseHandle(request);
      lock.lock();
    }
    return answer.take();
  }

  RequestHandleGate gate_;
  std::condition_variable finished_;
  std::array<char, 16384> buffer_{};  // WinHTTP writes here until READ_COMPLETE
};

void CALLBACK status_callback(HINTERNET, DWORD_PTR context, DWORD status, void* info,
                              DWORD length) {
  // The connection's and the session's notifications carry no context: no exchange is theirs.
  if (!context) return;
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    // The handle's last notification: WinHTTP lets go of the exchange, which may end here.
    std::shared_ptr<Exchange> last;
    {
      const std::lock_guard lock(exchange->mutex);
      last = std::move(exchange->holder);
    }
    return;
  }
  // Held for the notification's length: closing the handle inside it may bring HANDLE_CLOSING
  // at once, on this thread.
  std::shared_ptr<Exchange> held;
  {
    const std::lock_guard lock(exchange->mutex);
    held = exchange->holder;
  }
  if (held) held->on_status(status, info, length);
}

}  // namespace

Result<std::unique_ptr<WinHttpClient>> WinHttpClient::create(
    std::chrono::milliseconds total_limit) {
  auto agent = to_wide("Skrivo-Desktop/" + std::string(kVersion));
  if (!agent) return fail(agent.error());
  // The system's proxy settings, detected as the rest of Windows does; where WinHTTP is too
  // old for that, the configured proxy. Asynchronous: a request's handle can then be closed at
  // the deadline, which cancels it, while no call is in progress on it.
  HINTERNET session =
      WinHttpOpen(agent->c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (!session) {
    session = WinHttpOpen(agent->c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }
  if (!session) return fail(last_error_text());
  std::shared_ptr<void> shared(
      session, [](void* handle) { WinHttpCloseHandle(static_cast<HINTERNET>(handle)); });
  // Set on the session, so every connection and request handle opened from it has it from the
  // start.
  if (WinHttpSetStatusCallback(
          session, status_callback,
          WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
          0) == WINHTTP_INVALID_STATUS_CALLBACK) {
    return fail(last_error_text());
  }
  return std::unique_ptr<WinHttpClient>(new WinHttpClient(std::move(shared), total_limit));
}

WinHttpClient::~WinHttpClient() = default;

std::size_t WinHttpClient::live_requests() {
  return live_exchanges;
}

Result<platform::HttpResponse> WinHttpClient::send(const platform::HttpRequest& request) {
  auto exchange = std::make_shared<Exchange>(total_limit_);
  exchange->deadline = Clock::now() + total_limit_;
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
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.empty()) target = L"/";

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

  exchange->connection =
      WinHttpConnect(static_cast<HINTERNET>(session_.get()), host.c_str(), parts.nPort, 0);
  if (!exchange->connection) return fail(last_error_text());
  HINTERNET opened =
      WinHttpOpenRequest(exchange->connection, method->c_str(), target.c_str(), nullptr,
                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                         parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (!opened) return fail(last_error_text());
  // A redirect is the answer, as with curl: following it would send our headers (the bearer
  // token) to wherever its Location points.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  // From the context value on, WinHTTP's notifications lead to the exchange, which it holds until
  // the handle's last one; before it, the handle is ours alone and closes like any other.
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(exchange.get());
  if (!WinHttpSetOption(opened, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never) ||
      !WinHttpSetOption(opened, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
    std::string text = last_error_text();
    WinHttpCloseHandle(opened);
    return fail(std::move(text));
  }
  exchange->request = opened;
  exchange->holder = exchange;
  return exchange->run();
}

}  // namespace skrivo::windows_platform
