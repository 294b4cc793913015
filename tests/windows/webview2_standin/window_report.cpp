#include "window_report.hpp"

namespace skrivo::webview2_standin {

double scale_for_dpi(UINT dpi) {
  return dpi == 0 ? 1.0 : dpi / 96.0;
}

std::vector<nlohmann::json> window_reports(const std::optional<TopLevelState>& before,
                                           const TopLevelState& now) {
  std::vector<nlohmann::json> reports;
  if (!before || before->shown != now.shown || before->cloaked != now.cloaked) {
    reports.push_back({{"op", "window"}, {"shown", now.shown}, {"cloaked", now.cloaked}});
  }
  if (before && before->scale != now.scale)
    reports.push_back({{"op", "scale"}, {"scale", now.scale}});
  return reports;
}

}  // namespace skrivo::webview2_standin
