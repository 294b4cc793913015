// Making the stand-in's environment, as the runtime refuses it: outside a single-threaded
// apartment, and on a user data folder whose browser runs, or ended a moment ago, with other
// options.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "com_object.hpp"
#include "fake_harness.hpp"
#include "folder_claims.hpp"
#include "text.hpp"

namespace skrivo::webview2_standin {
namespace {

using namespace std::chrono_literals;

// The options a program hands over: arguments and language, the rest at their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class Options final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  Options(std::wstring arguments, std::wstring language)
      : arguments_(std::move(arguments)), language_(std::move(language)) {}
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return hand_out(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
    return hand_out(language_, value);
  }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return hand_out(L"", value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return E_NOTIMPL;
  }

 private:
  void* interface_for(REFIID id) override {
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions)) {
      return static_cast<ICoreWebView2EnvironmentOptions*>(this);
    }
    return nullptr;
  }
  std::wstring arguments_;
  std::wstring language_;
};

class EnvironmentDone final
    : public ComObject<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* environment) override {
    result_ = result;
    environment_ = Ref<ICoreWebView2Environment>::share(environment);
    return S_OK;
  }
  HRESULT result_ = E_PENDING;
  Ref<ICoreWebView2Environment> environment_;

 private:
  void* interface_for(REFIID id) override {
    if (IsEqualIID(id, IID_IUnknown) ||
        IsEqualIID(id, IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)) {
      return static_cast<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*>(this);
    }
    return nullptr;
  }
};
#pragma GCC diagnostic pop

HRESULT create(const std::wstring& folder, ICoreWebView2EnvironmentOptions* options,
               EnvironmentDone* done) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, folder.c_str(), options, done);
}

// What making an environment answers on a new thread in `apartment` (none: COM not initialized).
HRESULT created_in(std::optional<DWORD> apartment) {
  HRESULT answer = E_PENDING;
  std::thread([&] {
    if (apartment) CoInitializeEx(nullptr, *apartment);
    const auto done = Ref<EnvironmentDone>::adopt(new EnvironmentDone());
    answer = create(L"C:\\stand-in-test\\apartment", nullptr, done.get());
    if (apartment) CoUninitialize();
  }).join();
  return answer;
}

TEST(StandInEnvironment, IsMadeOnlyInASingleThreadedApartment) {
  // No harness named: in a fitting apartment it fails as without a runtime.
  SetEnvironmentVariableW(L"SKRIVO_WEBVIEW2_STANDIN", nullptr);
  EXPECT_EQ(created_in(std::nullopt), CO_E_NOTINITIALIZED);
  EXPECT_EQ(created_in(COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(created_in(COINIT_APARTMENTTHREADED), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST(StandInEnvironment, AFolderWhoseBrowserRunsWithOtherOptionsIsRefusedUntilItLetsGo) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const std::wstring folder = L"C:\\stand-in-test\\shared";
  const auto argued =
      Ref<Options>::adopt(new Options(L"--disable-features=CalculateNativeWinOcclusion", L""));
  const auto french = Ref<Options>::adopt(new Options(L"", L"fr"));
  {
    FakeHarness harness;
    ASSERT_TRUE(harness.listening());
    const auto first = Ref<EnvironmentDone>::adopt(new EnvironmentDone());
    ASSERT_EQ(create(folder, argued.get(), first.get()), S_OK);
    const auto hello = harness.take("hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->value("browserArguments", ""),
              "--disable-features=CalculateNativeWinOcclusion");
    harness.send({{"op", "ready"}, {"version", "120.0.6099.0"}});
    ASSERT_TRUE(pump_until([&] { return first->result_ != E_PENDING; }));
    ASSERT_EQ(first->result_, S_OK);

    const auto refused = Ref<EnvironmentDone>::adopt(new EnvironmentDone());
    EXPECT_EQ(create(folder, french.get(), refused.get()), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    EXPECT_EQ(create(folder, nullptr, refused.get()), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    pump_for(50ms);
    EXPECT_EQ(refused->result_, E_PENDING) << "a refused environment was answered as well";
  }
  // The harness is gone, and the browser with it; its folder is held a little longer.
  pump_for(100ms);
  {
    FakeHarness harness;
    ASSERT_TRUE(harness.listening());
    const auto refused = Ref<EnvironmentDone>::adopt(new EnvironmentDone());
    EXPECT_EQ(create(folder, french.get(), refused.get()), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    pump_for(std::chrono::milliseconds(kFolderReleaseMs + 100));
    const auto later = Ref<EnvironmentDone>::adopt(new EnvironmentDone());
    EXPECT_EQ(create(folder, french.get(), later.get()), S_OK);
    const auto hello = harness.take("hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->value("browserArguments", "?"), "");
    harness.send({{"op", "ready"}, {"version", "120.0.6099.0"}});
    EXPECT_TRUE(pump_until([&] { return later->result_ == S_OK; }));
  }
  pump_for(100ms);
  CoUninitialize();
}

}  // namespace
}  // namespace skrivo::webview2_standin
