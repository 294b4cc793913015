#include "web_resource.hpp"

#include <cwctype>

#include "text.hpp"

namespace skrivo::webview2_standin {
namespace {

// HTTP header names compare without case.
bool same_name(std::wstring_view a, LPCWSTR b) {
  return b && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

std::wstring_view trimmed(std::wstring_view text) {
  const auto first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return {};
  const auto last = text.find_last_not_of(L" \t\r");
  return text.substr(first, last - first + 1);
}

HeaderList named(const HeaderList& headers, LPCWSTR name) {
  HeaderList found;
  for (const auto& header : headers) {
    if (same_name(header.first, name)) found.push_back(header);
  }
  return found;
}

HRESULT first_named(const HeaderList& headers, LPCWSTR name, LPWSTR* value) {
  if (!name || !value) return E_POINTER;
  for (const auto& header : headers) {
    if (same_name(header.first, name)) return hand_out(header.second, value);
  }
  *value = nullptr;
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT iterate(HeaderList headers, ICoreWebView2HttpHeadersCollectionIterator** out) {
  if (!out) return E_POINTER;
  *out = new HeadersIterator(std::move(headers));
  return S_OK;
}

HRESULT contains(const HeaderList& headers, LPCWSTR name, BOOL* value) {
  if (!name || !value) return E_POINTER;
  *value = named(headers, name).empty() ? FALSE : TRUE;
  return S_OK;
}

}  // namespace

HeaderList parse_header_block(std::wstring_view block) {
  HeaderList headers;
  while (!block.empty()) {
    const std::size_t end = block.find(L'\n');
    const std::wstring_view line = block.substr(0, end);
    block = end == std::wstring_view::npos ? std::wstring_view() : block.substr(end + 1);
    const std::size_t colon = line.find(L':');
    if (colon == std::wstring_view::npos) continue;
    const std::wstring_view name = trimmed(line.substr(0, colon));
    if (name.empty()) continue;
    headers.emplace_back(std::wstring(name), std::wstring(trimmed(line.substr(colon + 1))));
  }
  return headers;
}

bool filter_matches(std::wstring_view pattern, std::wstring_view uri) {
  // Greedy matching with one step back to the last '*': linear enough for addresses.
  std::size_t p = 0, u = 0, star = std::wstring_view::npos, resume = 0;
  const auto same = [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); };
  while (u < uri.size()) {
    if (p < pattern.size() &&
        (pattern[p] == L'?' || (pattern[p] != L'*' && same(pattern[p], uri[u])))) {
      ++p;
      ++u;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      resume = u;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      u = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// --- iterator

HRESULT HeadersIterator::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
  if (!name || !value) return E_POINTER;
  if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
  if (HRESULT result = hand_out(headers_[at_].first, name); FAILED(result)) return result;
  return hand_out(headers_[at_].second, value);
}

HRESULT HeadersIterator::get_HasCurrentHeader(BOOL* has_current) {
  if (!has_current) return E_POINTER;
  *has_current = at_ < headers_.size() ? TRUE : FALSE;
  return S_OK;
}

HRESULT HeadersIterator::MoveNext(BOOL* has_next) {
  if (!has_next) return E_POINTER;
  if (at_ < headers_.size()) ++at_;
  *has_next = at_ < headers_.size() ? TRUE : FALSE;
  return S_OK;
}

void* HeadersIterator::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) ||
      IsEqualIID(id, IID_ICoreWebView2HttpHeadersCollectionIterator)) {
    return static_cast<ICoreWebView2HttpHeadersCollectionIterator*>(this);
  }
  return nullptr;
}

// --- request headers

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  return first_named(headers_, name, value);
}

HRESULT RequestHeaders::GetHeaders(LPCWSTR name,
                                   ICoreWebView2HttpHeadersCollectionIterator** value) {
  if (!name) return E_POINTER;
  return iterate(named(headers_, name), value);
}

HRESULT RequestHeaders::Contains(LPCWSTR name, BOOL* value) {
  return contains(headers_, name, value);
}

HRESULT RequestHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
  if (!name || !value) return E_POINTER;
  RemoveHeader(name);
  headers_.emplace_back(name, value);
  return S_OK;
}

HRESULT RequestHeaders::RemoveHeader(LPCWSTR name) {
  if (!name) return E_POINTER;
  std::erase_if(headers_, [&](const auto& header) { return same_name(header.first, name); });
  return S_OK;
}

HRESULT RequestHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) {
  return iterate(headers_, value);
}

void* RequestHeaders::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2HttpRequestHeaders)) {
    return static_cast<ICoreWebView2HttpRequestHeaders*>(this);
  }
  return nullptr;
}

// --- response headers

HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
  if (!name || !value) return E_POINTER;
  headers_.emplace_back(name, value);
  return S_OK;
}

HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* value) {
  return contains(headers_, name, value);
}

HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
  return first_named(headers_, name, value);
}

HRESULT ResponseHeaders::GetHeaders(LPCWSTR name,
                                    ICoreWebView2HttpHeadersCollectionIterator** value) {
  if (!name) return E_POINTER;
  return iterate(named(headers_, name), value);
}

HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) {
  return iterate(headers_, value);
}

void* ResponseHeaders::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2HttpResponseHeaders)) {
    return static_cast<ICoreWebView2HttpResponseHeaders*>(this);
  }
  return nullptr;
}

// --- request

WebResourceRequest::WebResourceRequest(std::wstring uri, std::wstring method, HeaderList headers)
    : uri_(std::move(uri)),
      method_(std::move(method)),
      headers_(Ref<RequestHeaders>::adopt(new RequestHeaders(std::move(headers)))) {}

HRESULT WebResourceRequest::get_Uri(LPWSTR* uri) {
  return hand_out(uri_, uri);
}

HRESULT WebResourceRequest::put_Uri(LPCWSTR uri) {
  if (!uri) return E_POINTER;
  uri_ = uri;
  return S_OK;
}

HRESULT WebResourceRequest::get_Method(LPWSTR* method) {
  return hand_out(method_, method);
}

HRESULT WebResourceRequest::put_Method(LPCWSTR method) {
  if (!method) return E_POINTER;
  method_ = method;
  return S_OK;
}

HRESULT WebResourceRequest::get_Content(IStream** content) {
  if (!content) return E_POINTER;
  *content = content_.hand_out();
  return S_OK;
}

HRESULT WebResourceRequest::put_Content(IStream* content) {
  content_ = Ref<IStream>::share(content);
  return S_OK;
}

HRESULT WebResourceRequest::get_Headers(ICoreWebView2HttpRequestHeaders** headers) {
  if (!headers) return E_POINTER;
  *headers = headers_.hand_out();
  return S_OK;
}

void* WebResourceRequest::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2WebResourceRequest)) {
    return static_cast<ICoreWebView2WebResourceRequest*>(this);
  }
  return nullptr;
}

// --- response

WebResourceResponse::WebResourceResponse(IStream* content, int status, std::wstring reason,
                                         HeaderList headers)
    : content_(Ref<IStream>::share(content)),
      status_(status),
      reason_(std::move(reason)),
      headers_(Ref<ResponseHeaders>::adopt(new ResponseHeaders(std::move(headers)))) {}

HRESULT WebResourceResponse::get_Content(IStream** content) {
  if (!content) return E_POINTER;
  *content = content_.hand_out();
  return S_OK;
}

HRESULT WebResourceResponse::put_Content(IStream* content) {
  content_ = Ref<IStream>::share(content);
  return S_OK;
}

HRESULT WebResourceResponse::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
  if (!headers) return E_POINTER;
  *headers = headers_.hand_out();
  return S_OK;
}

HRESULT WebResourceResponse::get_StatusCode(int* status) {
  if (!status) return E_POINTER;
  *status = status_;
  return S_OK;
}

HRESULT WebResourceResponse::put_StatusCode(int status) {
  status_ = status;
  return S_OK;
}

HRESULT WebResourceResponse::get_ReasonPhrase(LPWSTR* reason) {
  return hand_out(reason_, reason);
}

HRESULT WebResourceResponse::put_ReasonPhrase(LPCWSTR reason) {
  if (!reason) return E_POINTER;
  reason_ = reason;
  return S_OK;
}

std::string read_stream(IStream* stream) {
  std::string body;
  if (!stream) return body;
  char buffer[16 * 1024];
  while (true) {
    ULONG got = 0;
    const HRESULT result = stream->Read(buffer, sizeof buffer, &got);
    body.append(buffer, got);
    // S_FALSE: the end came inside this read.
    if (FAILED(result) || result == S_FALSE || got == 0) break;
  }
  return body;
}

void* WebResourceResponse::interface_for(REFIID id) {
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2WebResourceResponse)) {
    return static_cast<ICoreWebView2WebResourceResponse*>(this);
  }
  return nullptr;
}

}  // namespace skrivo::webview2_standin
