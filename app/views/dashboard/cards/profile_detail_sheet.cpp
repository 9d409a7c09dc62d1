/*
 * Fills a sheet with the facts of the current profile: four count tiles, subscription usage,
 * update details, external providers and the title bar's actions. Everything is read from the
 * state container in rebuild(), which runs again when the counts watch, the current profile or the
 * provider list reports a change. rebuild() sets body and title first and then calls
 * applyActions(), which copies that config and replaces just the actions, so the order matters. A
 * second subscription, bound to the shown profile's id, calls applyActions() alone when the
 * updating state changes and leaves the body as it is.
 */
#include "views/dashboard/cards/profile_cards.h"
#include "views/dashboard/cards/config_counts.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "base/completion.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "components/subscription_info_view.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "models/number_format.h"
#include "net/profile_file.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/spacing.h"
#include "state/providers/current_profile.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "views/dashboard/dashboard_blocks.h"
#include "views/dashboard/dashboard_card.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "views/profiles/external_providers.h"
#include "views/profiles/preview_profile_view.h"

namespace veldra {

namespace {

// The layout is installed on `w` and owned by it. Margins start at zero, so a caller that wants
// insets sets them on the returned layout.
QVBoxLayout* column(QWidget* w, int spacing = 0) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(spacing);
  return l;
}

}  // namespace

// ---- profile detail sheet

ProfileDetailSheet::ProfileDetailSheet(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("profileDetailSheet"));
  scaffold_ = new Scaffold({}, this);
  column(this)->addWidget(scaffold_);
  // Created ahead of the first rebuild(), which reads counts() and failed() through it.
  watch_ = std::make_unique<ConfigCountsWatch>(container_, [this] { rebuild(); });
  lifetime_ += container_.listen(state::currentProfileProvider, [this](const auto&, const auto&) { rebuild(); });
  lifetime_ += container_.listen(state::providersProvider, [this](const auto&, const auto&) { rebuild(); });
  rebuild();
}

// The listeners in lifetime_ capture a bare `this`, so they end before the members go. The one in
// updating_ checks a QPointer instead.
ProfileDetailSheet::~ProfileDetailSheet() { lifetime_.end(); }

// Tile values as text, in the order groups, proxies, rules, providers, from the last rebuild()
// that had a profile.
QStringList ProfileDetailSheet::tilesShown() const { return tiles_; }

void ProfileDetailSheet::rebuild() {
  const auto profile = container_.read(state::currentProfileProvider);
  if (!profile) {
    scaffold_->setConfig({.body = new QWidget});
    return;
  }
  const AppLocalizations t;
  const auto providers = container_.read(state::providersProvider);
  const auto& counts = watch_->counts();
  // Stays empty until the counts have arrived; the tiles then fall back to the placeholders chosen
  // below.
  std::optional<ProfileStats> stats;
  if (counts) stats = profileStatsOf(*counts, providers);
  auto* list = new orvia::ScrollColumn;
  auto* grid = new QWidget;
  auto* rows = column(grid, 8);
  rows->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, 0);
  tiles_.clear();
  // A value of 12 shows "12". A missing value shows "-" once the watch has failed and "0" until
  // then. The text is also recorded in tiles_, so the order of the calls below is the order of
  // that list.
  auto tile = [&](const QString& label, std::optional<qint64> value) {
    const QString shown = value ? QString::number(*value) : watch_->failed() ? QStringLiteral("-") : QStringLiteral("0");
    tiles_ << shown;
    auto* inner = new QWidget;
    auto* col = column(inner, 2);
    col->addWidget(new DashboardLine(shown, [](const orvia::ThemeData& th) {
      orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::title2, true);
      s.color = th.colorScheme().onSurface.toQColor();
      return s;
    }));
    col->addWidget(new DashboardLine(label, DashboardText::label));
    return new DashboardBlock({.radius = 20, .padding = QMarginsF(16, 14, 16, 14)}, inner);
  };
  for (int r = 0; r < 2; ++r) {
    auto* row = new QHBoxLayout;
    row->setSpacing(orvia::space::sm);
    if (r == 0) {
      row->addWidget(tile(t.proxyGroup(), stats ? std::optional<qint64>(stats->groups) : std::nullopt), 1);
      row->addWidget(tile(t.proxies(), stats ? std::optional<qint64>(stats->proxies) : std::nullopt), 1);
    } else {
      row->addWidget(tile(t.rules(), stats ? std::optional<qint64>(stats->rules) : std::nullopt), 1);
      row->addWidget(tile(t.providers(), stats ? std::optional<qint64>(stats->providers) : std::nullopt), 1);
    }
    rows->addLayout(row);
  }
  list->add(grid, 16);
  // Puts a titled section into the list. The heading's own inset comes on top of the box's, so the
  // title starts further in than the rows.
  auto group = [&](std::vector<QWidget*> items, const QString& title) {
    auto* head = new DashboardLine(title, DashboardText::mobileCardTitle);
    head->setContentsMargins(orvia::space::xl, 0, orvia::space::xl, 0);
    auto* box = new QWidget;
    auto* bl = column(box, 4);
    bl->setContentsMargins(orvia::space::lg, 0, orvia::space::lg, 0);
    bl->addWidget(head);
    bl->addWidget(settingsGroup(std::move(items)));
    list->add(box, 16);
  };
  // A total of 0 is treated like missing information: no section.
  if (profile->subscriptionInfo && profile->subscriptionInfo->total > 0) {
    group({new orvia::DecorationListItem(new SubscriptionInfoView(*profile->subscriptionInfo))}, t.subscriptionInfo());
  }
  // The rows' values: the subheadline in the on-surface-variant colour.
  const auto valueStyle = [](const orvia::ThemeData& th) {
    orvia::TextStyle s = orvia::themeTextStyle(th, orvia::AppTextStyle::subheadline);
    s.color = th.colorScheme().onSurfaceVariant.toQColor();
    return s;
  };
  // The relative time follows the clock while the sheet is open.
  orvia::WidgetThemeContext themeHere(this);
  auto* lastUpdated = new LastUpdateTimeText(
      LastUpdateTimeText::Config{.time = profile->lastUpdateDate, .style = valueStyle(*orvia::Theme::of(themeHere))});
  lastUpdated->setObjectName(QStringLiteral("profileLastUpdated"));
  std::vector<QWidget*> info{ListItem::plain({.title = t.lastUpdated(), .trailing = lastUpdated})};
  // A custom profile has no extend mode row; its section ends with the update time.
  if (profile->type != ProfileType::custom) {
    info.push_back(ListItem::plain({.title = t.extendMode(),
                                    .trailing = new DashboardLine(profile->extendType == ExtendType::standard ? t.standard() : t.script(), valueStyle)}));
  }
  group(std::move(info), t.profile());
  providersShown_ = !providers.isEmpty();
  if (providersShown_) list->add(new ExternalProvidersList(container_, providers), 16);

  scaffold_->setConfig(ScaffoldConfig{.body = list, .title = profile->realLabel()});
  // rebuild() runs often for one profile, so the subscription is replaced only when the id
  // differs. Three rebuilds of the same profile keep one listener, and a switch ends the old one
  // first.
  if (watchedProfile_ != profile->id) {
    updating_.end();
    watchedProfile_ = profile->id;
    QPointer<ProfileDetailSheet> self = this;
    // Reads the current profile afresh instead of capturing the one known now, which may have
    // changed by the time an update starts or ends.
    updating_ += container_.listen(state::isUpdatingProvider(profileUpdatingKey(profile->id)), [self](const auto&, const auto&) {
      if (!self) return;
      if (const auto now = self->container_.read(state::currentProfileProvider)) self->applyActions(*now);
    });
  }
  applyActions(*profile);
}

// Works on a copy of the present config so that body and title survive, and clears the actions
// first so that repeated calls don't pile them up.
void ProfileDetailSheet::applyActions(const Profile& profile) {
  const AppLocalizations t;
  ScaffoldConfig config = scaffold_->config();
  config.actions.clear();
  state::Container* c = &container_;
  // Profiles of another type get no sync action, just the preview below.
  if (profile.type == ProfileType::url) {
    // The handler keeps its own copy, as `profile` is a reference that may end with this call. It
    // captures nothing of the sheet, so a sync that has begun does not depend on the sheet staying
    // open.
    const Profile p = profile;
    // While the profile updates the action loads and takes no press: one download at a time.
    const bool busy = container_.read(state::isUpdatingProvider(profileUpdatingKey(p.id)));
    config.actions.push_back(orvia::IconButtonData{AppGlyphs::refresh(), [c, p] { (void)Completion<>::from(syncProfile(*c, p)); }, t.sync(), busy});
  }
  const Profile shown = profile;
  config.actions.push_back(orvia::IconButtonData{DashboardGlyphs::eye(), [this, c, shown] { showPreviewProfile(this, *c, shown); }, t.runtimeConfig()});
  scaffold_->setConfig(config);
}

}  // namespace veldra
