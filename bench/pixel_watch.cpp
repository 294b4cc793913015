// Watches a rectangle of the screen as a person would see it: reads its pixels from the X server
// about every millisecond and prints "<monotonic microseconds> <hash>" whenever they change.
// Runs until its standard input closes.
//
// Usage: pixel_watch X Y WIDTH HEIGHT

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::uint64_t hash_image(const XImage* image) {
  // FNV-1a over the visible pixels, row by row (the padding at a row's end is left out).
  std::uint64_t hash = 1469598103934665603ull;
  const int row_bytes = image->width * image->bits_per_pixel / 8;
  for (int y = 0; y < image->height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(
        image->data + static_cast<long>(y) * image->bytes_per_line);
    for (int x = 0; x < row_bytes; ++x) {
      hash ^= row[x];
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

long long now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: pixel_watch X Y WIDTH HEIGHT\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const auto width = static_cast<unsigned>(std::atoi(argv[3]));
  const auto height = static_cast<unsigned>(std::atoi(argv[4]));
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "pixel_watch: no X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  std::uint64_t last = 0;
  std::printf("ready\n");
  std::fflush(stdout);
  pollfd input{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    if (poll(&input, 1, 0) > 0) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
    XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
    if (image) {
      const std::uint64_t hash = hash_image(image);
      XDestroyImage(image);
      if (hash != last) {
        std::printf("%lld %016llx\n", now_us(), static_cast<unsigned long long>(hash));
        std::fflush(stdout);
        last = hash;
      }
    }
    usleep(1000);
  }
  XCloseDisplay(display);
  return 0;
}
