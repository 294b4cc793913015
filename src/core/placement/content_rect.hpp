#pragma once
// Placing a window so that its content area, not its outer frame, lands on a rectangle. The
// shell moves the window, sets its content size, reads where the content ended up relative to
// the frame and moves it once more; the first of these that fails ends the operation.

#include <cstdint>

#include "app/geometry.hpp"

namespace skrivo {

// Whole pixels as the shell's window calls take them.
struct WindowPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

struct WindowSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The first two calls: move the outer corner to the rounded target corner, then set the
// content size (rounded, limited to 0..4294967295).
struct ContentRectStart {
  WindowPosition position;
  WindowSize size;
  friend bool operator==(const ContentRectStart&, const ContentRectStart&) = default;
};

ContentRectStart set_content_rect(const Rect& target);

// The last move: `start` shifted back by the content's offset inside the frame, read after the
// first two calls as the outer position `outer` and the content position `content`.
WindowPosition content_rect_final_position(WindowPosition start, WindowPosition outer,
                                           WindowPosition content);

}  // namespace skrivo
