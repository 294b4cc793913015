// The user data folders the stand-in's browsers hold: shared only with the same options, and held
// a moment after a browser ended.
#include <gtest/gtest.h>

#include <vector>

#include "folder_claims.hpp"

namespace skrivo::webview2_standin {
namespace {

TEST(StandInFolderClaims, AFolderIsSharedOnlyWithTheSameOptionsUntilItsBrowserLetsGo) {
  const BrowserOptions plain{};
  const BrowserOptions french{L"", L"fr", false, false};
  const BrowserOptions argued{L"--disable-features=CalculateNativeWinOcclusion", L"", false, false};
  struct Case {
    const char* what;
    const wchar_t* asked_folder;
    BrowserOptions asked;
    std::uint64_t now_ms;
    bool compatible;
  };
  // One browser on C:\Data\WebView2 with `argued`, which ended at 10 000 ms; one on C:\Other
  // with `plain`, still running.
  const std::vector<Case> cases{
      {"the same options, while it ran", L"C:\\Data\\WebView2", argued, 9'000, true},
      {"other arguments, while it ran", L"C:\\Data\\WebView2", plain, 9'000, false},
      {"another language, while it ran", L"C:\\Data\\WebView2", french, 9'000, false},
      {"the same folder spelled otherwise", L"c:/data/webview2/", french, 9'000, false},
      {"other options right after it ended", L"C:\\Data\\WebView2", plain,
       10'000 + kFolderReleaseMs - 1, false},
      {"other options once it let go", L"C:\\Data\\WebView2", plain, 10'000 + kFolderReleaseMs,
       true},
      {"the same options right after it ended", L"C:\\Data\\WebView2", argued, 10'001, true},
      {"another folder", L"C:\\Data\\Else", french, 9'000, true},
      {"a folder whose browser still runs, long after", L"C:\\Other", french, 900'000, false},
  };
  for (const Case& c : cases) {
    FolderClaims claims;
    const int data = claims.claim(L"C:\\Data\\WebView2", argued);
    claims.claim(L"C:\\Other", plain);
    if (c.now_ms >= 10'000) claims.ended(data, 10'000);
    EXPECT_EQ(claims.compatible(c.asked_folder, c.asked, c.now_ms), c.compatible) << c.what;
  }
}

TEST(StandInFolderClaims, ABrowserEndsOnce) {
  FolderClaims claims;
  const int first = claims.claim(L"C:\\Data", BrowserOptions{});
  claims.ended(first, 1'000);
  claims.ended(first, 5'000);  // its views report the end one by one
  EXPECT_TRUE(claims.compatible(L"C:\\Data", BrowserOptions{L"--x", L"", false, false},
                                1'000 + kFolderReleaseMs));
}

}  // namespace
}  // namespace skrivo::webview2_standin
