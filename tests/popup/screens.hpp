#pragma once
// Monitors the placement tests share, and readable failure output for rectangles.

#include <ostream>

#include "app/geometry.hpp"
#include "placement/monitor.hpp"
#include "placement/placement.hpp"

namespace skrivo {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

inline void PrintTo(const Monitor& m, std::ostream* os) {
  *os << "monitor (" << m.x << ", " << m.y << ", " << m.width << " x " << m.height << ") work ("
      << m.work_x << ", " << m.work_y << ", " << m.work_width << " x " << m.work_height
      << ") scale " << m.scale;
}

inline void PrintTo(const Placement& p, std::ostream* os) {
  PrintTo(p.rect, os);
  *os << (p.above ? " above on " : " below on ");
  PrintTo(p.monitor, os);
}

namespace screens {

// 1920 x 1080 at scale 1 with a 40 px taskbar along the bottom.
inline constexpr Monitor kDesk{0, 0, 1920, 1080, 0, 0, 1920, 1040, 1};
inline constexpr Monitor kTaskbarTop{0, 0, 1920, 1080, 0, 40, 1920, 1040, 1};
inline constexpr Monitor kTaskbarLeft{0, 0, 1920, 1080, 48, 0, 1872, 1080, 1};
inline constexpr Monitor kTaskbarRight{0, 0, 1920, 1080, 0, 0, 1872, 1080, 1};
// A 4K monitor to the right of kDesk at scale 1.5, its taskbar 60 px high.
inline constexpr Monitor kHiDpi{1920, 0, 3840, 2160, 1920, 0, 3840, 2100, 1.5};

}  // namespace screens
}  // namespace skrivo
