// What a view tells the harness about the program's top-level window around it: shown or hidden,
// cloaked or not, and the device scale (the monitor's DPI over 96), each time one changes.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace skrivo::webview2_standin {

struct TopLevelState {
  bool shown = false;
  bool cloaked = false;
  double scale = 1.0;
};

// 96 DPI is a scale of 1; a DPI the system could not say counts as 96.
double scale_for_dpi(UINT dpi);

// The messages (without their view) that tell how now differs from before: `window` first of all
// and when shown or cloaked changed, `scale` when the scale changed (the first is in `create`).
std::vector<nlohmann::json> window_reports(const std::optional<TopLevelState>& before,
                                           const TopLevelState& now);

}  // namespace skrivo::webview2_standin
