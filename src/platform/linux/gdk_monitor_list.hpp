#pragma once
// The monitors as GDK reports them, in physical pixels, kept from one reading to the next until
// the display says they changed. Reading a work area asks the X server several questions, and the
// card is placed while the user waits for it.

#include <gdk/gdk.h>

#include <optional>
#include <utility>
#include <vector>

#include "placement/monitor.hpp"

namespace skrivo::linux_platform {

class GdkMonitorList {
 public:
  GdkMonitorList() = default;
  ~GdkMonitorList();
  GdkMonitorList(const GdkMonitorList&) = delete;
  GdkMonitorList& operator=(const GdkMonitorList&) = delete;

  // Empty while there is no display.
  std::vector<Monitor> current();

 private:
  bool attach();
  void read();
  void forget();
  void stop_watching_monitors();
  static void on_changed(gpointer self);
  static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent* event, gpointer self);

  GdkDisplay* display_ = nullptr;
  GdkWindow* root_ = nullptr;
  std::vector<gulong> display_handlers_;
  std::vector<gulong> screen_handlers_;
  std::vector<std::pair<GdkMonitor*, gulong>> watched_;  // each held by a reference of ours
  std::optional<std::vector<Monitor>> kept_;
};

}  // namespace skrivo::linux_platform
