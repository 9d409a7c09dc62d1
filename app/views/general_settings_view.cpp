/*
 * Builds a settings page from language, theme and general rows and fits its scaffold to the
 * widget. One builder serves the constructor and the locale listener, so a language change
 * replaces the body and title together in the new messages.
 */
#include "views/general_settings_view.h"

#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/scroll_column.h"
#include "state/providers/runtime_providers.h"
#include "views/config/general_view.h"
#include "views/font_family_view.h"
#include "views/theme_view.h"

namespace veldra {

GeneralSettingsView::GeneralSettingsView(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("generalSettingsView"));
  scaffold_ = new Scaffold(build(), this);
  // A new language relabels the open page once its messages are in use.
  lifetime_.add(container.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) { scaffold_->setConfig(build()); }));
}

// Makes a new column and new rows on each call, so nothing from an earlier configuration is
// reused.
ScaffoldConfig GeneralSettingsView::build() {
  auto* column = new orvia::ScrollColumn;
  QWidget* group = settingsGroup({SettingsLanguageItem(container_), SettingsThemeItem(container_),
                                  SettingsGeneralItem(container_)});
  // Insets the group 16 at the sides, since the column adds it without padding.
  group->setContentsMargins(16, 0, 16, 0);
  column->add(group, 0);
  return ScaffoldConfig{.body = column, .title = AppLocalizations().zavedoGeneralSettings()};
}

void GeneralSettingsView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
