#pragma once
// Reading the tray icon file (a Windows .ico container) and choosing the frame the tray shows.
// Pure byte work: the caller supplies the file's bytes and decodes the chosen payload itself.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "util/result.hpp"

namespace skrivo {

// One entry of the icon file's directory, checked against the file it came from.
struct IconFrame {
  std::uint32_t width = 0;   // 1 to 256 (a 0 in the directory means 256)
  std::uint32_t height = 0;  // likewise
  std::size_t offset = 0;    // where the payload starts in the file
  std::size_t size = 0;      // payload length in bytes, at least 1
  bool is_png = false;       // the payload starts with the PNG signature; otherwise a bitmap

  friend bool operator==(const IconFrame&, const IconFrame&) = default;
};

// Reads the directory: the 6-byte header (reserved 0, type 1, entry count), then one 16-byte
// entry per frame. Fails with a readable text when the header is short or wrong, when the
// directory has no entries ("tray.ico has no frames") or runs past the end of the file, or when
// a payload is empty, overlaps the directory or runs past the end of the file.
Result<std::vector<IconFrame>> parse_icon_directory(std::span<const std::uint8_t> file);

// The index of the frame the tray should show for the system's small-icon width: the wanted
// width is at least 16; take the smallest frame width not below it, or the widest frame when none
// is that wide; of several frames with that width, the first. No frames: "tray.ico has no frames".
Result<std::size_t> choose_icon_frame(std::span<const IconFrame> frames,
                                      std::uint32_t wanted_width);

// The payload bytes of a frame that parse_icon_directory read from this same file. A frame that
// does not fit inside the file gives an empty span.
std::span<const std::uint8_t> icon_frame_bytes(std::span<const std::uint8_t> file,
                                               const IconFrame& frame);

}  // namespace skrivo
