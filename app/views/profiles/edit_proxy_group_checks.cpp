// The editor's checks: the group's issues (in a worker for a large profile, the newest request
// only) and the filters, asked of the connected core. Apart from the editor's unit: their
// coroutines and the check over the group and the profile's data cost the most to compile.
#include "views/profiles/edit_proxy_group.h"

#include <QPointer>

#include "actions/core_commands.h"
#include "base/latest_compute.h"
#include "compile/custom_validation.h"
#include "components/custom_issue_views.h"
#include "l10n/app_localizations.h"
#include "state/collections/proxy_groups.h"
#include "state/providers/custom_profile_providers.h"
#include "state/providers/runtime_providers.h"
#include "views/profiles/edit_proxy_group_check.h"

namespace veldra {

EditProxyGroupView::Check::Check(std::function<void(QList<CustomIssue>)> deliver)
    : compute([](const Request& r) { return proxyGroupIssues(r.first, r.second); }, std::move(deliver)) {}

void EditProxyGroupView::startChecks() {
  QPointer<EditProxyGroupView> self = this;
  check_ = std::make_unique<Check>([self](QList<CustomIssue> issues) {
    if (self) self->handleGroupIssues(std::move(issues));
  });
  filterCheck_ = std::make_unique<FilterCheck>(
      [scope = &scope_](QStringList filters) { return actions::checkFilters(*scope, std::move(filters)); },
      [self](std::optional<QMap<int, QString>> answer) {
        if (!self) return;
        self->filterIssues_ = answer.value_or(QMap<int, QString>{});
        self->rebuild();
      },
      400);
}

EditProxyGroupView::~EditProxyGroupView() {
  lifetime_.end();
}

void EditProxyGroupView::checkGroup() {
  const auto data = scope_.read(state::customProfileDataProvider(profileId_));
  if (!data) {
    check_->compute.cancel();
    handleGroupIssues({});
    return;
  }
  if (groupWorkOf(*data) < kBackgroundCheckWork) {
    check_->compute.cancel();
    handleGroupIssues(proxyGroupIssues(group(), *data));
  } else {
    check_->compute.run({group(), *data});
  }
}

void EditProxyGroupView::handleGroupIssues(QList<CustomIssue> issues) {
  if (issues == groupIssues_) return;
  groupIssues_ = std::move(issues);
  rebuild();
}

void EditProxyGroupView::scheduleFilterCheck() {
  const ProxyGroup g = group();
  const std::pair<QString, QString> filters{g.filter.value_or(QString()), g.excludeFilter.value_or(QString())};
  if (checkedFilters_ == filters) return;
  checkedFilters_ = filters;
  if (filters.first.isEmpty() && filters.second.isEmpty()) {
    // Nothing to ask; an answer still on its way is dropped by the newer request.
    filterCheck_->request({});
    if (!filterIssues_.isEmpty()) {
      filterIssues_.clear();
      rebuild();
    }
    return;
  }
  filterCheck_->request({filters.first, filters.second});
}

QList<CustomIssue> EditProxyGroupView::shownIssues() const {
  QList<CustomIssue> out;
  for (const CustomIssue& i : groupIssues_)
    if (!(isNew_ && !submitted_ && isHeldBackOnNewGroup(i))) out.push_back(i);
  out.append(filterIssuesOf(filterIssues_, AppLocalizations()));
  return out;
}

}  // namespace veldra
