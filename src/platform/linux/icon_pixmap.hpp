#pragma once
// The tray icon as a status notifier host takes it: ARGB32 pixels, each in network byte order.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "util/result.hpp"

namespace skrivo::linux_platform {

// The sizes hosts ask for, so that none has to scale the icon itself.
inline constexpr std::array<int, 6> kStatusNotifierIconSizes = {16, 22, 24, 32, 48, 64};

// Decoded pixels as GdkPixbuf keeps them: rows of R, G, B (and A, not premultiplied), each row
// `stride` bytes apart; the last row may end without its padding.
struct RgbaPixels {
  int width = 0;
  int height = 0;
  int stride = 0;
  int channels = 4;  // 3 without alpha
  std::span<const std::uint8_t> bytes;
};

struct IconPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;  // width * height * 4 bytes: A, R, G, B for each pixel
  friend bool operator==(const IconPixmap&, const IconPixmap&) = default;
};

// Fails when the sides are not 1 to 1024, the channels neither 3 nor 4, a row is longer than the
// stride or the bytes end before the last pixel.
Result<IconPixmap> argb32_from_rgba(const RgbaPixels& pixels);

}  // namespace skrivo::linux_platform
