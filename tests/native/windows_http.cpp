#include "native/native_http.hpp"
#include <windows.h>

#include <winhttp.h>

#include "wide_text.hpp"
#include "winhttp_client.hpp"

namespace skrivo::testing {

std::unique_ptr<platform::HttpClient> make_native_http_client() {
  return std::move(windows_platform::WinHttpClient::create()).value();
}

// A browser's GET: WinHTTP used directly, with its default policy of following redirects (the
// program's own client follows none). The last answer's status; 0 when none came.
long browse(const std::string& url) {
  const auto wide_url = windows_platform::to_wide(url);
  if (!wide_url) return 0;
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256] = {};
  wchar_t path[4096] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 4096;
  wchar_t extra[4096] = {};
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 4096;
  if (!WinHttpCrackUrl(wide_url->c_str(), 0, 0, &parts)) return 0;
  const std::wstring target = std::wstring(path) + extra;
  long status = 0;
  HINTERNET session = WinHttpOpen(L"Skrivo test browser", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection = session ? WinHttpConnect(session, host, parts.nPort, 0) : nullptr;
  HINTERNET request = connection
                          ? WinHttpOpenRequest(connection, L"GET", target.c_str(), nullptr,
                                               WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                          : nullptr;
  if (request) WinHttpSetTimeouts(request, 10'000, 10'000, 10'000, 10'000);
  if (request &&
      WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                         0) &&
      WinHttpReceiveResponse(request, nullptr)) {
    DWORD code = 0;
    DWORD size = sizeof code;
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
      status = static_cast<long>(code);
    }
  }
  for (HINTERNET handle : {request, connection, session}) {
    if (handle) WinHttpCloseHandle(handle);
  }
  return status;
}

}  // namespace skrivo::testing
