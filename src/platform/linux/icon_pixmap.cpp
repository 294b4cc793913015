#include "icon_pixmap.hpp"

#include <cstddef>
#include <string>

namespace skrivo::linux_platform {
namespace {

constexpr int kLargestSide = 1024;

}  // namespace

Result<IconPixmap> argb32_from_rgba(const RgbaPixels& pixels) {
  const auto [width, height, stride, channels, bytes] = pixels;
  if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide) {
    return fail("icon pixmap: " + std::to_string(width) + " x " + std::to_string(height) +
                " is not 1 to " + std::to_string(kLargestSide) + " pixels a side");
  }
  if (channels != 3 && channels != 4)
    return fail("icon pixmap: " + std::to_string(channels) + " channels");
  // Sides of at most 1024 keep these products far from overflowing.
  const std::size_t row = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  if (stride < 0 || static_cast<std::size_t>(stride) < row) {
    return fail("icon pixmap: a row of " + std::to_string(row) + " bytes in a stride of " +
                std::to_string(stride));
  }
  const std::size_t needed =
      static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) + row;
  if (bytes.size() < needed) {
    return fail("icon pixmap: " + std::to_string(bytes.size()) + " bytes, " +
                std::to_string(needed) + " needed");
  }

  IconPixmap pixmap{width, height, {}};
  pixmap.argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p =
          bytes.data() + start + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      pixmap.argb.push_back(channels == 4 ? p[3] : 0xFF);
      pixmap.argb.insert(pixmap.argb.end(), {p[0], p[1], p[2]});
    }
  }
  return pixmap;
}

}  // namespace skrivo::linux_platform
