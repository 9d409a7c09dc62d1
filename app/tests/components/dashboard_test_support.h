// What the dashboard's tests share: the cards a dashboard offers here, and the text scales a
// fixed box is checked at.
#pragma once

#include <QWidget>

#include <vector>

#include "components/text_scale_probe.h"
#include "views/dashboard/dashboard_registry.h"

namespace dashboard_tests {

inline const std::vector<veldra::DashboardWidget> kOffered = veldra::dashboardOfferedWidgets(true);

// Opened at 100 %, opened at 140 %, and opened at 100 % then changed to 140 % live.
struct ScaleStep {
  double opened, scale;
  const char* name;
  bool live() const { return scale != opened; }
  // After the host opened at `opened`: the live change, laid out.
  void apply(QWidget* host) const {
    if (!live()) return;
    veldra::test::publishTextScale(host, scale);
    veldra::test::settleScreen(150);
  }
};
inline constexpr ScaleStep kScaleSteps[] = {{1.0, 1.0, "100"}, {1.4, 1.4, "140"}, {1.0, 1.4, "live"}};

}  // namespace dashboard_tests
