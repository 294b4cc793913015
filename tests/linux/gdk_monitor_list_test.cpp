// The monitors kept between placements follow a work area the window manager moves. Runs against
// a private Xvfb, with this test standing in for a window manager that publishes work areas.
#include "gdk_monitor_list.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>

// Last: Xlib's macros (None, Bool) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace skrivo {
namespace {

using linux_platform::GdkMonitorList;

// What a window manager announces so that GDK reads its work areas.
class WorkAreaPublisher {
 public:
  WorkAreaPublisher() : x_(XOpenDisplay(nullptr)) {
    if (!x_) return;
    root_ = DefaultRootWindow(x_);
    check_ = XCreateSimpleWindow(x_, root_, 0, 0, 1, 1, 0, 0, 0);
    set_windows("_NET_SUPPORTING_WM_CHECK", check_, check_);
    set_windows("_NET_SUPPORTING_WM_CHECK", root_, check_);
    std::array<Atom, 2> supported{atom("_NET_WORKAREA"), atom("_NET_CURRENT_DESKTOP")};
    XChangeProperty(x_, root_, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported.data()), supported.size());
    const long desktop = 0;
    XChangeProperty(x_, root_, atom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
  }
  ~WorkAreaPublisher() {
    if (x_) XCloseDisplay(x_);
  }
  WorkAreaPublisher(const WorkAreaPublisher&) = delete;
  WorkAreaPublisher& operator=(const WorkAreaPublisher&) = delete;

  bool ready() const { return x_ != nullptr; }

  void publish(long x, long y, long width, long height) {
    const std::array<long, 4> area{x, y, width, height};
    XChangeProperty(x_, root_, atom("_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area.data()), area.size());
    XSync(x_, False);
  }

 private:
  Atom atom(const char* name) { return XInternAtom(x_, name, False); }
  void set_windows(const char* name, Window on, Window value) {
    XChangeProperty(x_, on, atom(name), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }

  Display* x_;
  Window root_ = 0;
  Window check_ = 0;
};

// Lets GTK handle what the X server sent until `done` holds, for at most a few seconds.
template <typename Done>
bool settle(Done done) {
  for (int round = 0; round < 500; ++round) {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (done()) return true;
    g_usleep(10'000);
  }
  return done();
}

TEST(GdkMonitorList, FollowsTheWorkAreaWhenTheWindowManagerMovesIt) {
  WorkAreaPublisher manager;
  ASSERT_TRUE(manager.ready());
  manager.publish(0, 0, 1280, 770);  // a panel along the bottom
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  GdkMonitorList list;

  auto first = list.current();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ((Monitor{0, 0, 1280, 800, 0, 0, 1280, 770, 1}), first.front());

  manager.publish(0, 30, 1280, 770);  // the panel moved to the top
  EXPECT_TRUE(settle([&] { return list.current().front().work_y == 30; }))
      << "the work area is still read as starting at " << list.current().front().work_y;
  EXPECT_EQ((Monitor{0, 0, 1280, 800, 0, 30, 1280, 770, 1}), list.current().front());
}

}  // namespace
}  // namespace skrivo
