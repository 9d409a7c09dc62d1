// What the dashboard's tests share: the cards a dashboard offers here.
#pragma once

#include <vector>

#include "views/dashboard/dashboard_registry.h"

namespace dashboard_tests {

inline const std::vector<veldra::DashboardWidget> kOffered = veldra::dashboardOfferedWidgets(true);

}  // namespace dashboard_tests
