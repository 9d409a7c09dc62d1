#include "views/general_settings_view.h"

#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/scroll_column.h"
#include "views/font_family_view.h"
#include "views/theme_view.h"
#include "views/traffic_sheets.h"

namespace veldra {

GeneralSettingsView::GeneralSettingsView(state::Container& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("generalSettingsView"));
  auto* column = new orvia::ScrollColumn;
  QWidget* group = settingsGroup({SettingsLanguageItem(container), SettingsThemeItem(container)});
  group->setContentsMargins(16, 0, 16, 0);
  column->add(group, 0);
  // Until the dashboard's connection statistics open them.
  const AppLocalizations l10n;
  state::Container* c = &container;
  QWidget* traffic = settingsGroup(
      {ListItem::plain({.title = l10n.connections()}, [this, c] { showRequestsSheet(this, *c, RequestFeed::live); }),
       ListItem::plain({.title = l10n.requests()}, [this, c] { showRequestsSheet(this, *c, RequestFeed::recent); }),
       ListItem::plain({.title = l10n.dnsQueries()}, [this, c] { showDnsQueriesSheet(this, *c); })});
  traffic->setContentsMargins(16, 16, 16, 0);
  column->add(traffic, 0);
  scaffold_ = new Scaffold(ScaffoldConfig{.body = column, .title = AppLocalizations().zavedoGeneralSettings()}, this);
}

void GeneralSettingsView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
