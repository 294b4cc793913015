#include "tray/icon_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tray/embedded_tray_icon.hpp"

namespace skrivo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_committed_icon() {
  std::ifstream in(SKRIVO_TRAY_ICON_PATH, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t big_endian_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
         (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

struct Entry {
  std::uint8_t side;
  std::uint32_t size;
  std::uint32_t offset;
};

// A header and directory as written, followed by `payload_bytes` bytes of payload.
Bytes icon_file(std::uint16_t reserved, std::uint16_t type, std::uint16_t count,
                const std::vector<Entry>& entries, std::size_t payload_bytes) {
  Bytes out;
  put_u16(out, reserved);
  put_u16(out, type);
  put_u16(out, count);
  for (const Entry& entry : entries) {
    out.insert(out.end(), {entry.side, entry.side, 0, 0});
    put_u16(out, 1);
    put_u16(out, 32);
    put_u32(out, entry.size);
    put_u32(out, entry.offset);
  }
  out.resize(out.size() + payload_bytes, 0xAB);
  return out;
}

TEST(TrayIconFile, CommittedIconHoldsFiveRgbaPngFramesInOrder) {
  const Bytes file = read_committed_icon();
  ASSERT_FALSE(file.empty()) << "cannot read " << SKRIVO_TRAY_ICON_PATH;
  const auto frames = parse_icon_directory(file);
  ASSERT_TRUE(frames) << frames.error();

  const std::vector<std::uint32_t> sides = {16, 20, 24, 32, 48};
  ASSERT_EQ(frames->size(), sides.size());
  for (std::size_t index = 0; index < sides.size(); ++index) {
    SCOPED_TRACE("frame " + std::to_string(index));
    const IconFrame& frame = (*frames)[index];
    EXPECT_EQ(frame.width, sides[index]);
    EXPECT_EQ(frame.height, sides[index]);
    ASSERT_TRUE(frame.is_png);
    // The PNG's own header agrees with the directory: same size, 8-bit samples, RGBA (colour type
    // 6).
    const auto png = icon_frame_bytes(file, frame);
    ASSERT_GE(png.size(), 26U);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(big_endian_u32(png, 16), sides[index]);
    EXPECT_EQ(big_endian_u32(png, 20), sides[index]);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
  }
}

TEST(TrayIconFile, EmbeddedBytesAreTheCommittedFile) {
  const Bytes file = read_committed_icon();
  ASSERT_FALSE(file.empty());
  const auto embedded = embedded_tray_icon();
  EXPECT_EQ(Bytes(embedded.begin(), embedded.end()), file);
}

std::vector<IconFrame> frames_of_widths(const std::vector<std::uint32_t>& widths) {
  std::vector<IconFrame> frames;
  for (std::uint32_t width : widths) frames.push_back(IconFrame{width, width, 0, 1, true});
  return frames;
}

TEST(TrayIconFile, ChoosesTheSmallestFrameAtLeastTheWantedWidth) {
  const auto tray = frames_of_widths({16, 20, 24, 32, 48});
  struct Case {
    std::vector<IconFrame> frames;
    std::uint32_t wanted;
    std::size_t index;
  };
  const Case cases[] = {
      {tray, 16, 0},
      {tray, 20, 1},
      {tray, 24, 2},
      {tray, 28, 3},  // 175%: the 32 px frame
      {tray, 32, 3},
      {tray, 40, 4},
      {tray, 100, 4},  // wider than every frame: the widest
      {tray, 0, 0},    // never below 16
      {tray, 8, 0},
      {frames_of_widths({48, 16, 32}), 20, 2},      // order in the file does not matter
      {frames_of_widths({32, 16, 32, 16}), 24, 0},  // duplicate widths: the first of them
      {frames_of_widths({32, 16, 32, 16}), 16, 1},
      {frames_of_widths({24, 48, 48}), 64, 1},  // the first of the widest
      {frames_of_widths({16, 256}), 200, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("wanted " + std::to_string(c.wanted) + " of " + std::to_string(c.frames.size()) +
                 " frames");
    const auto chosen = choose_icon_frame(c.frames, c.wanted);
    ASSERT_TRUE(chosen) << chosen.error();
    EXPECT_EQ(*chosen, c.index);
  }
}

TEST(TrayIconFile, NoFramesIsAnError) {
  const auto chosen = choose_icon_frame({}, 16);
  ASSERT_FALSE(chosen);
  EXPECT_EQ(chosen.error(), "tray.ico has no frames");

  const auto parsed = parse_icon_directory(icon_file(0, 1, 0, {}, 16));
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "tray.ico has no frames");
}

TEST(TrayIconFile, ReadsSidesAndPayloadsFromTheDirectory) {
  // Two frames: a 256 px one (stored as 0) whose payload is a PNG signature, and a bitmap one.
  Bytes file = icon_file(0, 1, 2, {{0, 8, 38}, {32, 4, 46}}, 12);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::copy(std::begin(signature), std::end(signature), file.begin() + 38);
  const auto frames = parse_icon_directory(file);
  ASSERT_TRUE(frames) << frames.error();
  EXPECT_EQ(*frames, (std::vector<IconFrame>{{256, 256, 38, 8, true}, {32, 32, 46, 4, false}}));
  const auto bitmap = icon_frame_bytes(file, (*frames)[1]);
  EXPECT_EQ(bitmap.data(), file.data() + 46);
  EXPECT_EQ(bitmap.size(), 4U);
  // A frame that does not belong to this file gives nothing rather than reading past it.
  EXPECT_TRUE(icon_frame_bytes(file, IconFrame{16, 16, 48, 4, false}).empty());
  EXPECT_TRUE(icon_frame_bytes(file, IconFrame{16, 16, SIZE_MAX, 2, false}).empty());
}

Bytes without_last_byte(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

TEST(TrayIconFile, MalformedFilesAreRefusedWithTheReason) {
  struct Case {
    const char* name;
    Bytes file;
    std::string error_part;
  };
  // One entry ends the directory at byte 22.
  const Case cases[] = {
      {"empty", {}, "shorter than the 6-byte icon header"},
      {"truncated header", {0, 0, 1, 0, 1}, "shorter than the 6-byte icon header"},
      {"reserved not 0", icon_file(1, 1, 1, {{16, 4, 22}}, 4), "reserved field is 1"},
      {"cursor, not icon", icon_file(0, 2, 1, {{16, 4, 22}}, 4), "type is 2, not 1"},
      {"bitmap, not icon", icon_file(0, 0, 1, {{16, 4, 22}}, 4), "type is 0, not 1"},
      {"entry past the end", icon_file(0, 1, 2, {{16, 4, 22}}, 4),
       "2 entries end at byte 38, past the end"},
      {"entry cut short", without_last_byte(icon_file(0, 1, 1, {{16, 4, 22}}, 0)),
       "1 entries end at byte 22, past the end of the file (21 bytes)"},
      {"count far beyond the file", icon_file(0, 1, 0xFFFF, {{16, 4, 22}}, 4), "past the end"},
      {"payload past the end", icon_file(0, 1, 1, {{16, 5, 22}}, 4),
       "frame 0: payload of 5 bytes at byte 22 runs past"},
      {"payload starts past the end", icon_file(0, 1, 1, {{16, 1, 30}}, 4), "runs past the end"},
      {"offset and size overflow 32 bits", icon_file(0, 1, 1, {{16, 0xFFFFFFFF, 0xFFFFFFF0}}, 4),
       "runs past the end"},
      {"empty payload", icon_file(0, 1, 1, {{16, 0, 22}}, 4), "frame 0: payload is empty"},
      {"payload inside the directory", icon_file(0, 1, 1, {{16, 4, 2}}, 4),
       "overlaps the directory"},
      {"second frame bad", icon_file(0, 1, 2, {{16, 4, 38}, {32, 8, 40}}, 4),
       "frame 1: payload of 8 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_icon_directory(c.file);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find(c.error_part), std::string::npos) << parsed.error();
    EXPECT_EQ(parsed.error().rfind("tray.ico", 0), 0U) << parsed.error();
  }
}

}  // namespace
}  // namespace skrivo
