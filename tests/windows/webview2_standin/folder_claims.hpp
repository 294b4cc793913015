// Which user data folders the engines of this process hold, and the options each started its
// browser with. The runtime shares one browser among the environments of a folder only when their
// options match, and the folder stays with a browser that ended until its processes are gone.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace skrivo::webview2_standin {

// What of an environment's options goes into the browser it starts.
struct BrowserOptions {
  std::wstring arguments;
  std::wstring language;
  bool single_sign_on = false;
  bool extensions = false;
  bool operator==(const BrowserOptions&) const = default;
};

// How long a folder stays held once its browser ended: the time the browser's processes take to
// let go of it. Documented in README.md, where the tests read it.
inline constexpr std::uint64_t kFolderReleaseMs = 1000;

// The folder as the file system tells folders apart: case, separators and a trailing separator
// do not count.
std::wstring folder_key(std::wstring_view folder);

class FolderClaims {
 public:
  // Whether an environment with `options` may start on `folder` at `now_ms`: no browser holds the
  // folder, or every one that does was started with the same options.
  bool compatible(std::wstring_view folder, const BrowserOptions& options,
                  std::uint64_t now_ms) const;
  // An environment started a browser on the folder; the number names the claim.
  int claim(std::wstring_view folder, const BrowserOptions& options);
  // Its browser ended at `now_ms` (a second end changes nothing).
  void ended(int claim, std::uint64_t now_ms);

 private:
  struct Claim {
    std::wstring folder;
    BrowserOptions options;
    std::optional<std::uint64_t> ended_ms;
  };
  std::map<int, Claim> claims_;
  int next_ = 1;
};

}  // namespace skrivo::webview2_standin
