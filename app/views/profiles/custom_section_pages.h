#pragma once
// The rules behind the dialer and provider pages of the custom profile editor, open for tests.
#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "components/selection_sheet.h"
#include "models/clash_config.h"
#include "models/custom_proxy.h"
#include "state/container/provider.h"

namespace veldra {

class AppLocalizations;

// The dialers a proxy may take: "" (none), the local proxies its profile's groups use, then
// the groups; a candidate through which the dial would come back to the proxy is left out.
// Only "" while the profile's data loads.
std::vector<SelectionSection> dialerCandidateSections(const QString& proxyName, const std::optional<CustomProfileData>& data,
                                                      const QList<CustomProxy>& proxies, const AppLocalizations& l10n);
// The local proxies the page lists: those the groups use, in stored order.
QList<CustomProxy> dialerListedProxies(const std::optional<CustomProfileData>& data, const std::optional<QList<CustomProxy>>& proxies);

// The dialer picker of `proxyName`: a selection sheet of `config` whose sections are the
// candidates above, offered again whenever the profile's data or the local proxies change.
QWidget* makeDialerCandidates(state::Container& container, qint64 profileId, const QString& proxyName,
                              SelectionSheetConfig config, QWidget* parent = nullptr);

}  // namespace veldra
