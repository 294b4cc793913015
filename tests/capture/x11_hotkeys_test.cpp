#include "platform/linux/capture/x11_hotkeys.hpp"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "x_client.hpp"

namespace skrivo::platform {
namespace {

using namespace std::chrono_literals;
using skrivo::testing::XClient;

// Counts presses and lets a test wait for the n-th one.
class Presses {
 public:
  X11Hotkeys::PressHandler handler() {
    return [this](std::uint32_t time) {
      std::lock_guard<std::mutex> guard(lock_);
      times_.push_back(time);
      changed_.notify_all();
    };
  }
  bool wait_for(std::size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, 10s, [&] { return times_.size() >= count; });
  }
  std::vector<std::uint32_t> times() {
    std::lock_guard<std::mutex> guard(lock_);
    return times_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::uint32_t> times_;
};

const std::vector<std::uint32_t> kCtrlShiftL{XK_Control_L, XK_Shift_L, XK_l};
const std::vector<std::uint32_t> kCtrlShiftK{XK_Control_L, XK_Shift_L, XK_k};

TEST(X11Hotkeys, ReportsEachPressWithItsServerTime) {
  Presses presses;
  X11Hotkeys hotkeys(presses.handler());
  ASSERT_TRUE(hotkeys.connected());
  ASSERT_TRUE(hotkeys.register_shortcut("CommandOrControl+Shift+L"));
  XClient keyboard;
  keyboard.chord(kCtrlShiftL);
  keyboard.chord(kCtrlShiftL);
  ASSERT_TRUE(presses.wait_for(2));
  const auto times = presses.times();
  EXPECT_NE(times[0], 0u);
  EXPECT_GE(times[1], times[0]);
}

TEST(X11Hotkeys, HoldingTheKeysDownIsOnePress) {
  Presses presses;
  X11Hotkeys hotkeys(presses.handler());
  ASSERT_TRUE(hotkeys.register_shortcut("CommandOrControl+Shift+L"));
  XClient keyboard;
  keyboard.key(XK_Control_L, true);
  keyboard.key(XK_Shift_L, true);
  for (int i = 0; i < 5; ++i) keyboard.key(XK_l, true);  // the repeats of a held key
  keyboard.key(XK_l, false);
  keyboard.key(XK_Shift_L, false);
  keyboard.key(XK_Control_L, false);
  // Events arrive in order: once the next full press is in, every repeat was seen before it.
  keyboard.chord(kCtrlShiftL);
  ASSERT_TRUE(presses.wait_for(2));
  EXPECT_EQ(presses.times().size(), 2u);
}

TEST(X11Hotkeys, WorksWithCapsLockOn) {
  Presses presses;
  X11Hotkeys hotkeys(presses.handler());
  ASSERT_TRUE(hotkeys.register_shortcut("Ctrl+Alt+P"));
  XClient keyboard;
  keyboard.chord({XK_Caps_Lock});
  keyboard.chord({XK_Control_L, XK_Alt_L, XK_p});
  keyboard.chord({XK_Caps_Lock});
  EXPECT_TRUE(presses.wait_for(1));
}

TEST(X11Hotkeys, ReleasedShortcutNoLongerFires) {
  Presses presses;
  X11Hotkeys hotkeys(presses.handler());
  ASSERT_TRUE(hotkeys.register_shortcut("CommandOrControl+Shift+L"));
  ASSERT_TRUE(hotkeys.register_shortcut("CommandOrControl+Shift+K"));
  ASSERT_TRUE(hotkeys.unregister_shortcut("CommandOrControl+Shift+L"));
  XClient keyboard;
  keyboard.chord(kCtrlShiftL);
  keyboard.chord(kCtrlShiftK);
  ASSERT_TRUE(presses.wait_for(1));
  keyboard.chord(kCtrlShiftK);
  ASSERT_TRUE(presses.wait_for(2));
  EXPECT_EQ(presses.times().size(), 2u);
}

TEST(X11Hotkeys, RefusesTextThatIsNoShortcut) {
  Presses presses;
  X11Hotkeys hotkeys(presses.handler());
  EXPECT_FALSE(hotkeys.register_shortcut("Ctrl+Shift"));
  EXPECT_FALSE(hotkeys.register_shortcut("Ctrl+Hyper+L"));
}

TEST(X11Hotkeys, GrabHeldByAnotherClientIsTakenAndLeavesNothingGrabbed) {
  XClient other;
  const xcb_keycode_t l = other.keycode(XK_l);
  // The other client holds only the Num Lock form, so the plain form would be grabbed first.
  const auto num_lock = static_cast<std::uint16_t>(XCB_MOD_MASK_2);
  const auto ctrl_shift = static_cast<std::uint16_t>(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
  ASSERT_EQ(xcb_request_check(
                other.c(), xcb_grab_key_checked(other.c(), 0, other.root(),
                                                static_cast<std::uint16_t>(ctrl_shift | num_lock),
                                                l, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            nullptr);

  Presses presses;
  X11Hotkeys hotkeys(presses.handler());
  const Status taken = hotkeys.register_shortcut("CommandOrControl+Shift+L");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "taken");

  // The plain form is free again: a third client may grab it.
  XClient third;
  xcb_generic_error_t* error =
      xcb_request_check(third.c(), xcb_grab_key_checked(third.c(), 0, third.root(), ctrl_shift, l,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  EXPECT_EQ(error, nullptr);
  std::free(error);
  xcb_ungrab_key(third.c(), l, third.root(), ctrl_shift);
  xcb_ungrab_key(other.c(), l, other.root(), static_cast<std::uint16_t>(ctrl_shift | num_lock));
  third.sync();
  other.sync();

  // Once the keys are free the same text registers and fires.
  ASSERT_TRUE(hotkeys.register_shortcut("CommandOrControl+Shift+L"));
  XClient keyboard;
  keyboard.chord(kCtrlShiftL);
  EXPECT_TRUE(presses.wait_for(1));
}

TEST(X11Hotkeys, WithoutADisplayEveryRegistrationFails) {
  X11Hotkeys hotkeys([](std::uint32_t) {}, ":4095");
  EXPECT_FALSE(hotkeys.connected());
  EXPECT_FALSE(hotkeys.register_shortcut("Ctrl+L"));
}

}  // namespace
}  // namespace skrivo::platform
