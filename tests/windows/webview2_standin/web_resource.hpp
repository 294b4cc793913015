// A request the page made and the response the program gives it, with their header lists.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "com_object.hpp"

namespace skrivo::webview2_standin {

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// The "Name: value" lines of CreateWebResourceResponse's header block (CRLF or LF between them);
// a line without a colon or without a name is skipped.
HeaderList parse_header_block(std::wstring_view block);

// Whether a WebResourceRequested filter takes uri: '*' stands for any run of characters, '?' for
// one, and letters compare without case.
bool filter_matches(std::wstring_view pattern, std::wstring_view uri);

// A stream's bytes from its current position on (none without a stream).
std::string read_stream(IStream* stream);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Walks a copy of the headers taken when it was made.
class HeadersIterator final : public ComObject<ICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeadersIterator(HeaderList headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) override;
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override;

 private:
  void* interface_for(REFIID id) override;
  HeaderList headers_;
  std::size_t at_ = 0;
};

class RequestHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(HeaderList headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override;

 private:
  void* interface_for(REFIID id) override;
  HeaderList headers_;
};

class ResponseHeaders final : public ComObject<ICoreWebView2HttpResponseHeaders> {
 public:
  explicit ResponseHeaders(HeaderList headers) : headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR name,
                                       ICoreWebView2HttpHeadersCollectionIterator** value) override;
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override;

 private:
  void* interface_for(REFIID id) override;
  HeaderList headers_;
};

class WebResourceRequest final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  WebResourceRequest(std::wstring uri, std::wstring method, HeaderList headers);
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override;
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override;
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override;

 private:
  void* interface_for(REFIID id) override;
  std::wstring uri_;
  std::wstring method_;
  Ref<IStream> content_;
  Ref<RequestHeaders> headers_;
};

class WebResourceResponse final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  WebResourceResponse(IStream* content, int status, std::wstring reason, HeaderList headers);
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override;
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** headers) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

 private:
  void* interface_for(REFIID id) override;
  Ref<IStream> content_;
  int status_;
  std::wstring reason_;
  Ref<ResponseHeaders> headers_;
};

#pragma GCC diagnostic pop

}  // namespace skrivo::webview2_standin
