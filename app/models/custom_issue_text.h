#pragma once
// The user texts of custom-profile issues, through the message tables.

#include <QList>
#include <QString>

#include "models/clash_config.h"

namespace veldra {

class AppLocalizations;

QString customIssueMessage(const CustomIssue& issue, const AppLocalizations& l10n);
// One issue: its bare text; otherwise one "• " line per issue.
QString customIssuesMessage(const QList<CustomIssue>& issues, const AppLocalizations& l10n);

}  // namespace veldra
