// The session in the real Credential Manager: the entry's exact form, the round trip, and
// entries that cannot be a session, which count as none and are removed.
#include <gtest/gtest.h>

#include <algorithm>
// windows.h first: wincred.h builds on its types.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include "account/user.hpp"
#include "credential_manager_store.hpp"

namespace skrivo::windows_platform {
namespace {

const std::string kAccount = "session https://api.test.invalid";
const std::wstring kTarget = L"session https://api.test.invalid.app.skrivo.desktop";

std::string saved_json() {
  return format_saved_session({"refresh-\xC3\xA9", {"u1", "ana@example.com", "Ana \xE2\x9C\x93"}});
}

std::vector<std::uint8_t> utf16le(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  for (const char16_t unit : text) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return out;
}

void write_raw(const std::vector<std::uint8_t>& blob) {
  std::vector<std::uint8_t> bytes = blob;
  std::wstring target = kTarget;
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  credential.CredentialBlob = bytes.empty() ? nullptr : bytes.data();
  credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
  ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
}

bool entry_exists() {
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(kTarget.c_str(), CRED_TYPE_GENERIC, 0, &credential)) return false;
  CredFree(credential);
  return true;
}

class CredentialManager : public ::testing::Test {
 protected:
  void SetUp() override { store.clear(); }
  void TearDown() override { store.clear(); }
  CredentialManagerStore store{kAccount};
};

TEST_F(CredentialManager, WritesReadsAndDeletesTheSessionEntry) {
  EXPECT_EQ(store.target(), kTarget);
  EXPECT_EQ(store.load(), std::nullopt);  // no entry: no session, no error

  ASSERT_TRUE(store.save(saved_json()));
  PCREDENTIALW credential = nullptr;
  ASSERT_TRUE(CredReadW(kTarget.c_str(), CRED_TYPE_GENERIC, 0, &credential));
  EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(std::wstring(credential->UserName), L"session https://api.test.invalid");
  EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  const std::vector<std::uint8_t> blob(credential->CredentialBlob,
                                       credential->CredentialBlob + credential->CredentialBlobSize);
  CredFree(credential);
  // The JSON as UTF-16 little-endian, no terminator, no byte-order mark: what another reader of
  // the entry finds, written out here rather than by the store's own encoder.
  const std::u16string json =
      u"{\"refreshToken\":\"refresh-\u00e9\",\"user\":{\"id\":\"u1\",\"email\":\"ana@example.com\","
      u"\"displayName\":\"Ana \u2713\"}}";
  EXPECT_EQ(blob, utf16le(json));
  ASSERT_GE(blob.size(), 2u);
  EXPECT_EQ(blob[0], '{');
  EXPECT_EQ(blob[1], 0);
  const std::vector<std::uint8_t> e_acute = {0xE9, 0x00}, check_mark = {0x13, 0x27};
  EXPECT_NE(std::search(blob.begin(), blob.end(), e_acute.begin(), e_acute.end()), blob.end());
  EXPECT_NE(std::search(blob.begin(), blob.end(), check_mark.begin(), check_mark.end()),
            blob.end());

  EXPECT_EQ(store.load(), saved_json());
  store.clear();
  EXPECT_FALSE(entry_exists());
  EXPECT_EQ(store.load(), std::nullopt);
  store.clear();  // clearing nothing is no error
}

TEST_F(CredentialManager, AnEntryThatIsNoSessionCountsAsNoneAndIsRemoved) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> blob;
  } cases[] = {
      {"odd number of bytes", {'{', 0, '}'}},
      {"lone high surrogate", utf16le(u"{\"refreshToken\":\"\xD800\"}")},
      {"lone low surrogate", utf16le(u"\xDC00")},
      {"not JSON", utf16le(u"refresh-token")},
      {"JSON but no user", utf16le(u"{\"refreshToken\":\"r\"}")},
      {"UTF-8 bytes, not UTF-16", {'{', '"', 'a', '"', ':', '1', '}', ' '}},
  };
  for (const auto& c : cases) {
    write_raw(c.blob);
    EXPECT_EQ(store.load(), std::nullopt) << c.what;
    EXPECT_FALSE(entry_exists()) << c.what;
  }
}

TEST_F(CredentialManager, RefusesASessionLongerThanTheStoreKeeps) {
  const std::string longest = format_saved_session({std::string(1100, 'r'), {"u", "e", "d"}});
  ASSERT_TRUE(store.save(longest));
  EXPECT_EQ(store.load(), longest);
  auto refused = store.save(format_saved_session({std::string(1300, 'r'), {"u", "e", "d"}}));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("2560"), std::string::npos) << refused.error();
  EXPECT_EQ(store.load(), longest);  // the stored session is left as it was
}

}  // namespace
}  // namespace skrivo::windows_platform
