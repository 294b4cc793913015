#include <gtest/gtest.h>

#include "util/identifiers.hpp"
#include "util/utf8.hpp"

namespace skrivo {
namespace {

TEST(Utf8, ValidatesWellFormedTextOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"na\xC3\xAFve", true},
      {"\xF0\x9F\x98\x80", true},   // outside the BMP
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong slash
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xFF", false},
      {std::string("a\0b", 3), true},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8::is_valid(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, CountsUtf16Units) {
  EXPECT_EQ(utf8::utf16_length("abc"), 3u);
  EXPECT_EQ(utf8::utf16_length("\xD8\xAF"), 1u);
  EXPECT_EQ(utf8::utf16_length("\xF0\x9F\x98\x80"), 2u);
}

TEST(Identifiers, Uuid4HasVersionAndVariantBits) {
  std::array<std::uint8_t, 16> bytes;
  bytes.fill(0xFF);
  EXPECT_EQ(uuid_v4_from_bytes(bytes), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  bytes.fill(0x00);
  EXPECT_EQ(uuid_v4_from_bytes(bytes), "00000000-0000-4000-8000-000000000000");
}

TEST(Identifiers, ServiceIdsAreTwentySixDigitsOrCapitals) {
  EXPECT_TRUE(is_service_id("01HZX3V4Q8K2M5N7P9R1S3T5V7"));
  EXPECT_FALSE(is_service_id("01HZX3V4Q8K2M5N7P9R1S3T5V"));    // 25
  EXPECT_FALSE(is_service_id("01HZX3V4Q8K2M5N7P9R1S3T5V77"));  // 27
  EXPECT_FALSE(is_service_id("01hzx3v4q8k2m5n7p9r1s3t5v7"));
  EXPECT_FALSE(is_service_id("01HZX3V4Q8K2M5N7P9R1S3T5-7"));
  EXPECT_FALSE(is_service_id(""));
}

}  // namespace
}  // namespace skrivo
