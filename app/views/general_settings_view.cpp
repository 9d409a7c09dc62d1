#include "views/general_settings_view.h"

#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/scroll_column.h"
#include "views/added_rules_view.h"
#include "views/font_family_view.h"
#include "views/theme_view.h"

namespace veldra {

GeneralSettingsView::GeneralSettingsView(state::Container& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("generalSettingsView"));
  auto* column = new orvia::ScrollColumn;
  state::Container* c = &container;
  QWidget* group = settingsGroup({SettingsLanguageItem(container), SettingsThemeItem(container),
                                  ListItem::open(ListItemParts{.title = AppLocalizations().addedRules(), .leadingGlyph = AppGlyphs::layers()},
                                                 [c](QWidget* parent) -> QWidget* { return new AddedRulesView(*c, parent); })});
  group->setContentsMargins(16, 0, 16, 0);
  column->add(group, 0);
  scaffold_ = new Scaffold(ScaffoldConfig{.body = column, .title = AppLocalizations().zavedoGeneralSettings()}, this);
}

void GeneralSettingsView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
