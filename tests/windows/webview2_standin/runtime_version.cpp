#include "runtime_version.hpp"

#include <cstdio>
#include <utility>

#include "text.hpp"

namespace skrivo::webview2_standin {
namespace {

struct Introduced {
  const IID* id;
  RuntimeVersion release;
};

// The "Applies to" table of each interface's reference page; the ones not named here came with
// the first release the stand-in implements.
const Introduced kIntroduced[] = {
    {&IID_ICoreWebView2Controller2, {{1, 0, 774, 44}}},
    {&IID_ICoreWebView2Settings2, {{1, 0, 864, 35}}},
    {&IID_ICoreWebView2Settings3, {{1, 0, 864, 35}}},
    {&IID_ICoreWebView2Settings4, {{1, 0, 902, 49}}},
    {&IID_ICoreWebView2Settings5, {{1, 0, 902, 49}}},
    {&IID_ICoreWebView2NavigationCompletedEventArgs2, {{1, 0, 1245, 22}}},
};

bool at_least(const RuntimeVersion& version, const RuntimeVersion& release) {
  return std::pair(version.parts[2], version.parts[3]) >=
         std::pair(release.parts[2], release.parts[3]);
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
  RuntimeVersion version;
  std::size_t part = 0;
  bool digits = false;
  for (const wchar_t character : text) {
    if (character == L'.') {
      if (!digits || ++part == version.parts.size()) return std::nullopt;
      digits = false;
      continue;
    }
    if (character < L'0' || character > L'9') return std::nullopt;
    const unsigned long long next =
        version.parts[part] * 10ULL + static_cast<unsigned>(character - L'0');
    if (next > 0xFFFFFFFFULL) return std::nullopt;
    version.parts[part] = static_cast<unsigned>(next);
    digits = true;
  }
  if (!digits || part != version.parts.size() - 1) return std::nullopt;
  return version;
}

bool runtime_offers(const RuntimeVersion& runtime, REFIID id) {
  for (const Introduced& introduced : kIntroduced) {
    if (IsEqualIID(id, *introduced.id)) return at_least(runtime, introduced.release);
  }
  return true;
}

std::optional<std::wstring> chosen_runtime_version() {
  wchar_t value[64];
  const DWORD length = GetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN_VERSION", value, 64);
  if (length == 0) return std::nullopt;
  const std::wstring text = length < 64 ? std::wstring(value, length) : std::wstring();
  if (!parse_runtime_version(text)) {
    std::fprintf(
        stderr,
        "webview2 stand-in: SKRIVO_WEBVIEW2_STANDIN_VERSION names no version (a.b.c.d): %s\n",
        to_utf8(text).c_str());
    return std::nullopt;
  }
  return text;
}

std::wstring reported_runtime_version() {
  return chosen_runtime_version().value_or(SKRIVO_WEBVIEW2_TARGET_RUNTIME_VERSION);
}

RuntimeVersion acted_runtime_version() {
  return parse_runtime_version(reported_runtime_version()).value_or(RuntimeVersion{});
}

}  // namespace skrivo::webview2_standin
