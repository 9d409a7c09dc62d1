#pragma once
// The editor's group check, kept out of its header: the editor's unit only creates and drops it.
#include <QList>

#include <functional>
#include <utility>

#include "base/latest_compute.h"
#include "models/clash_config.h"
#include "views/profiles/edit_proxy_group.h"

namespace veldra {

struct EditProxyGroupView::Check {
  using Request = std::pair<ProxyGroup, CustomProfileData>;
  LatestCompute<Request, QList<CustomIssue>> compute;
  explicit Check(std::function<void(QList<CustomIssue>)> deliver);
};

}  // namespace veldra
