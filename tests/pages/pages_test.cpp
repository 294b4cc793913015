#include "pages/pages.hpp"

#include "pages/page_unpack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using skrivo::pages::content_security_policy;
using skrivo::pages::find_page;
using skrivo::pages::page_paths;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the built folder, keyed as the table keys it.
std::set<std::string> built_paths() {
  std::set<std::string> paths;
  const fs::path root(SKRIVO_PAGES_DIST);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      paths.insert("/" + fs::relative(entry.path(), root).generic_string());
  }
  return paths;
}

std::string expected_type(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".woff2") return "font/woff2";
  return "unexpected file kind";
}

}  // namespace

TEST(PageTable, HoldsExactlyTheBuiltFilesWithTheirBytesAndTypes) {
  const std::set<std::string> built = built_paths();
  ASSERT_FALSE(built.empty());
  for (const auto& path : built) {
    SCOPED_TRACE(path);
    const auto file = find_page(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->bytes, read_file(fs::path(SKRIVO_PAGES_DIST) / path.substr(1)));
    EXPECT_EQ(file->content_type, expected_type(path));
  }
  const auto paths = page_paths();
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), built);
}

TEST(PageTable, HoldsTheThreePagesTheirModulesStylesAndFonts) {
  for (const char* page : {"/popup.html", "/panel.html", "/settings.html"}) {
    SCOPED_TRACE(page);
    const auto file = find_page(page);
    ASSERT_TRUE(file.has_value());
    EXPECT_NE(file->bytes.find("<main id=\"root\""), std::string::npos);
    EXPECT_NE(file->bytes.find("type=\"module\""), std::string::npos);
  }
  const auto paths = page_paths();
  const auto count = [&](std::string_view ext) {
    return std::count_if(paths.begin(), paths.end(),
                         [&](std::string_view p) { return p.ends_with(ext); });
  };
  EXPECT_EQ(count(".html"), 3);
  EXPECT_EQ(count(".css"), 3);
  EXPECT_EQ(count(".woff2"), 3);
  EXPECT_GE(count(".js"), 3);
}

TEST(PageTable, GivesNothingForPathsNotInTheTable) {
  for (const char* path :
       {"/index.html", "/../popup.html", "popup.html", "/popup.html?x=1", "/popup.html/",
        "//popup.html", "/POPUP.HTML", "/assets", "/assets/", "", "/"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(find_page(path).has_value());
  }
}

// Whichever codec this build's table uses: a damaged entry, or one whose recorded size is off,
// gives nothing rather than wrong bytes.
TEST(PageTable, DamagedEntriesUnpackToNothing) {
  const auto entries = skrivo::pages::detail::page_entries();
  const auto popup = std::find_if(entries.begin(), entries.end(),
                                  [](const auto& e) { return e.path == "/popup.html"; });
  ASSERT_NE(popup, entries.end());
  ASSERT_TRUE(skrivo::pages::detail::unpack_page(*popup).has_value());

  const std::vector<unsigned char> bytes(popup->data, popup->data + popup->size);
  std::vector<unsigned char> flipped = bytes;
  for (std::size_t i = 0; i < flipped.size(); i += 7) flipped[i] ^= 0x5a;
  struct Case {
    const char* name;
    const std::vector<unsigned char>& data;
    std::size_t size;
    std::size_t original_size;
  } cases[] = {
      {"bytes changed", flipped, flipped.size(), popup->original_size},
      {"cut short", bytes, bytes.size() / 2, popup->original_size},
      {"empty", bytes, 0, popup->original_size},
      {"recorded size one more", bytes, bytes.size(), popup->original_size + 1},
      {"recorded size one less", bytes, bytes.size(), popup->original_size - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const skrivo::pages::detail::PageEntry damaged{popup->path, c.data.data(), c.size,
                                                   c.original_size};
    EXPECT_FALSE(skrivo::pages::detail::unpack_page(damaged).has_value());
  }
}

TEST(PageTable, PolicyAllowsOnlyThePagesOwnFiles) {
  const std::string_view csp = content_security_policy();
  for (const char* directive :
       {"default-src 'self'", "script-src 'self'", "style-src 'self'", "font-src 'self'",
        "img-src 'self' data:", "object-src 'none'", "base-uri 'none'", "form-action 'none'",
        "frame-ancestors 'none'", "connect-src 'none'"}) {
    EXPECT_NE(csp.find(directive), std::string_view::npos) << directive;
  }
  EXPECT_EQ(csp.find("unsafe"), std::string_view::npos);
  EXPECT_EQ(csp.find('\n'), std::string_view::npos);
}
