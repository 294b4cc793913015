#include "tray/icon_file.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace skrivo {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint16_t kTypeIcon = 1;
constexpr std::uint32_t kMinimumWantedWidth = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The container is little-endian throughout.
std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint32_t side_from_directory(std::uint8_t stored) {
  return stored == 0 ? 256U : stored;
}

}  // namespace

Result<std::vector<IconFrame>> parse_icon_directory(std::span<const std::uint8_t> file) {
  const std::size_t file_size = file.size();
  if (file_size < kHeaderSize) {
    return fail("tray.ico is " + std::to_string(file_size) +
                " bytes, shorter than the 6-byte icon header");
  }
  if (const std::uint16_t reserved = read_u16(file, 0); reserved != 0) {
    return fail("tray.ico header: reserved field is " + std::to_string(reserved) + ", not 0");
  }
  if (const std::uint16_t type = read_u16(file, 2); type != kTypeIcon) {
    return fail("tray.ico header: type is " + std::to_string(type) + ", not 1 (icon)");
  }
  const std::size_t count = read_u16(file, 4);
  if (count == 0) return fail("tray.ico has no frames");
  const std::size_t directory_end = kHeaderSize + count * kEntrySize;  // at most 6 + 65535 * 16
  if (directory_end > file_size) {
    return fail("tray.ico directory: " + std::to_string(count) + " entries end at byte " +
                std::to_string(directory_end) + ", past the end of the file (" +
                std::to_string(file_size) + " bytes)");
  }

  std::vector<IconFrame> frames;
  frames.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    const std::size_t entry = kHeaderSize + index * kEntrySize;
    const std::uint32_t size = read_u32(file, entry + 8);
    const std::uint32_t offset = read_u32(file, entry + 12);
    const std::string where = "tray.ico frame " + std::to_string(index) + ": ";
    if (size == 0) return fail(where + "payload is empty");
    if (offset < directory_end) {
      return fail(where + "payload at byte " + std::to_string(offset) +
                  " overlaps the directory, which ends at byte " + std::to_string(directory_end));
    }
    // Both are 32-bit, so their sum cannot overflow 64 bits.
    if (std::uint64_t{offset} + size > file_size) {
      return fail(where + "payload of " + std::to_string(size) + " bytes at byte " +
                  std::to_string(offset) + " runs past the end of the file (" +
                  std::to_string(file_size) + " bytes)");
    }
    IconFrame frame;
    frame.width = side_from_directory(file[entry]);
    frame.height = side_from_directory(file[entry + 1]);
    frame.offset = offset;
    frame.size = size;
    const auto payload = file.subspan(offset, size);
    frame.is_png = payload.size() >= kPngSignature.size() &&
                   std::equal(kPngSignature.begin(), kPngSignature.end(), payload.begin());
    frames.push_back(frame);
  }
  return frames;
}

Result<std::size_t> choose_icon_frame(std::span<const IconFrame> frames,
                                      std::uint32_t wanted_width) {
  if (frames.empty()) return fail("tray.ico has no frames");
  const std::uint32_t wanted = std::max(wanted_width, kMinimumWantedWidth);
  // Strict comparisons keep the first frame of the chosen width.
  std::size_t best_fit = frames.size();
  std::size_t widest = 0;
  for (std::size_t index = 0; index < frames.size(); ++index) {
    const std::uint32_t width = frames[index].width;
    if (width >= wanted && (best_fit == frames.size() || width < frames[best_fit].width))
      best_fit = index;
    if (width > frames[widest].width) widest = index;
  }
  return best_fit != frames.size() ? best_fit : widest;
}

std::span<const std::uint8_t> icon_frame_bytes(std::span<const std::uint8_t> file,
                                               const IconFrame& frame) {
  if (frame.offset > file.size() || frame.size > file.size() - frame.offset) return {};
  return file.subspan(frame.offset, frame.size);
}

}  // namespace skrivo
