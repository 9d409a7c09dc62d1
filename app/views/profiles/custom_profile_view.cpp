#include "views/profiles/custom_profile_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/async.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include <QFile>
#include "components/app_glyphs.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "components/page_activity.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "components/themed_text.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "models/number_format.h"
#include "net/request.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/deferred_push.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "views/profiles/custom_proxy_groups.h"
#include "views/profiles/custom_sections.h"
#include "views/profiles/edit_profile_view.h"
#include "pages/editor_page.h"
#include "views/profiles/preview_profile_view.h"

namespace veldra {

// ---- Rules ----

CustomSectionStatus customSectionStatus(const std::optional<Profile>& profile) {
  const ProfileOverrides overrides = profile ? profile->overrides : ProfileOverrides{};
  return CustomSectionStatus{.dns = overrides.customDnsEnabled(),
                             .ntp = overrides.customNtpEnabled(),
                             .sniffer = overrides.customSnifferEnabled(),
                             .tunSettings = int(overrides.tunOverrideKeys.size())};
}

CustomIssueCounts customIssueCounts(const CustomProfileIssues& issues) {
  auto withIssues = [](const QMap<qint64, QList<CustomIssue>>& map) {
    int n = 0;
    for (const auto& list : map)
      if (!list.isEmpty()) ++n;
    return n;
  };
  return CustomIssueCounts{.dialers = withIssues(issues.dialers),
                           .dns = int(issues.dns.size()),
                           .ntp = int(issues.ntp.size()),
                           .proxyGroups = withIssues(issues.proxyGroups),
                           .rules = withIssues(issues.rules)};
}

int customDialerCount(const std::optional<CustomProfileData>& data) {
  if (!data) return 0;
  const QStringList& named = data->namedProxies();
  int n = 0;
  for (auto it = data->dialers.begin(); it != data->dialers.end(); ++it)
    if (named.contains(it.key())) ++n;
  return n;
}

int customMissingProviders(const std::optional<CustomProfileData>& data, const state::CustomReferencedProviders& referenced) {
  if (!data) return 0;
  int n = 0;
  for (const QString& name : referenced.proxy)
    if (!data->proxyProviders.contains(name)) ++n;
  for (const QString& name : referenced.rule)
    if (!data->ruleProviders.contains(name)) ++n;
  return n;
}

QString customCountText(std::optional<int> count, int issues) {
  if (!count) return QString();
  if (issues > 0) return QStringLiteral("%1 / %2").arg(issues).arg(*count);
  return QString::number(*count);
}

int customSectionsInEffect(int dialerCount, const CustomSectionStatus& status) {
  return int(dialerCount > 0) + int(status.ntp) + int(status.sniffer) + int(status.tunSettings > 0);
}

QString customMoreText(int inEffect, const AppLocalizations& l10n) {
  return inEffect == 0 ? l10n.defaultText() : l10n.sectionsInEffect(inEffect);
}

bool customProfileUntouched(bool loaded, const std::optional<Profile>& profile, const QString& initialLabel,
                            const std::optional<state::ProxyGroupList>& groups, const std::optional<QList<Rule>>& rules) {
  if (!loaded) return true;
  if (!profile) return false;
  if (profile->label != initialLabel) return false;
  if (!(profile->overrides == ProfileOverrides{})) return false;
  if (!groups || !groups->isEmpty()) return false;
  return rules && rules->isEmpty();
}

bool customProfileEmpty(const std::optional<Profile>& profile, const std::optional<state::ProxyGroupList>& groups,
                        const std::optional<QList<Rule>>& rules, const std::optional<state::DialerMap>& dialers) {
  if (!profile || !(profile->overrides == ProfileOverrides{})) return false;
  if (!groups || !groups->isEmpty()) return false;
  if (!rules || !rules->isEmpty()) return false;
  return dialers && dialers->isEmpty();
}

bool isImportUrl(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

namespace {

using Ink = ThemedText::Ink;

Ink errorInk() {
  return [](const orvia::ColorScheme& s) { return s.error; };
}
Ink tertiaryInk() {
  return [](const orvia::ColorScheme& s) { return s.tertiary; };
}
Ink mutedInk() {
  return [](const orvia::ColorScheme& s) { return s.onSurfaceVariant; };
}

// The trailing status of a section row: the text in its colour, then a chevron.
QWidget* statusTrailing(const QString& text, Ink ink) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* label = new ThemedText(text, orvia::AppTextStyle::body, false, std::move(ink));
  label->setWordWrap(false);
  label->setObjectName(QStringLiteral("sectionStatus"));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(label);
  layout->addWidget(new orvia::GlyphIcon(AppGlyphs::chevronRight()));
  return box;
}

QWidget* sectionRow(const orvia::GlyphPtr& glyph, const QString& title, QWidget* trailing,
                    std::function<QWidget*(QWidget*)> page, QWidget* anchorFor) {
  QPointer<QWidget> anchor = anchorFor;
  return ListItem::plain(ListItemParts{.title = title, .leadingGlyph = glyph, .trailing = trailing}, [anchor, page] {
    if (anchor) CustomProfileView::push(anchor, page);
  });
}

QString realTitle(const std::optional<Profile>& profile, const std::optional<Profile>& initial) {
  if (profile) return profile->realLabel();
  if (initial) return initial->realLabel();
  return QString();
}

}  // namespace

// ---- Overview ----

CustomProfileOverview::CustomProfileOverview(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("customProfileOverview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  banner_ = new ErrorBanner(std::nullopt, this);
  layout->addWidget(banner_);
  rowsSlot_ = new QWidget(this);
  auto* slotLayout = new QVBoxLayout(rowsSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rowsSlot_);
  auto react = [this](const auto&, const auto&) { refresh(); };
  // The data stays computed while the overview is shown.
  lifetime_ += container_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::profileRulesProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileIssuesProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::profileProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customReferencedProvidersProvider(profileId_), react, false);
  refresh();
}

CustomProfileOverview::~CustomProfileOverview() { lifetime_.end(); }

CustomProfileOverview::Figures CustomProfileOverview::read() const {
  Figures f;
  const auto rules = container_.read(state::profileRulesProvider(profileId_)).valueOrNull();
  if (rules) f.ruleCount = int(rules->size());
  f.issues = customIssueCounts(container_.read(state::customProfileIssuesProvider(profileId_)));
  const auto data = container_.read(state::customProfileDataProvider(profileId_));
  f.dialerCount = customDialerCount(data);
  f.status = customSectionStatus(container_.read(state::profileProvider(profileId_)));
  const auto referenced = container_.read(state::customReferencedProvidersProvider(profileId_));
  f.referencedProviders = int(referenced.proxy.size() + referenced.rule.size());
  f.missingProviders = customMissingProviders(data, referenced);
  return f;
}

void CustomProfileOverview::refresh() {
  const Figures next = read();
  if (built_ && next == figures_) return;
  figures_ = next;
  built_ = true;
  const AppLocalizations t;
  const int total = figures_.issues.total();
  banner_->setMessage(total >= 1 ? std::optional<QString>(t.customIssuesSummary(total)) : std::nullopt);
  rebuildRows();
}

QStringList CustomProfileOverview::trailingTexts() const { return trailing_; }

void CustomProfileOverview::rebuildRows() {
  const AppLocalizations t;
  state::Container* c = &container_;
  const qint64 id = profileId_;
  const Figures& f = figures_;
  auto counted = [](const QString& text, int issues) {
    return statusTrailing(text, issues > 0 ? errorInk() : mutedInk());
  };
  auto status = [](const QString& text, bool enabled, bool error) {
    return statusTrailing(text, error ? errorInk() : enabled ? tertiaryInk() : mutedInk());
  };
  const QString rulesText = customCountText(f.ruleCount, f.issues.rules);
  const QString providersText = customCountText(f.referencedProviders, f.missingProviders);
  const QString dnsText = f.status.dns ? t.enabled() : t.disabled();
  const int inEffect = customSectionsInEffect(f.dialerCount, f.status);
  const QString moreText = customMoreText(inEffect, t);
  trailing_ = {rulesText, providersText, dnsText, moreText};

  QWidget* rules = sectionRow(AppGlyphs::filter(), t.rule(), counted(rulesText, f.issues.rules),
                              [c, id](QWidget* parent) { return makeCustomRulesView(*c, id, parent); }, this);
  rules->setObjectName(QStringLiteral("customRulesRow"));
  QWidget* providers =
      sectionRow(orvia::Glyphs::inbox(), t.providers(), counted(providersText, f.missingProviders),
                 [c, id](QWidget* parent) { return makeCustomProvidersView(*c, id, parent); }, this);
  providers->setObjectName(QStringLiteral("customProvidersRow"));
  QWidget* dns = sectionRow(orvia::Glyphs::globe(), QStringLiteral("DNS"), status(dnsText, f.status.dns, f.issues.dns > 0),
                            [c, id](QWidget* parent) { return makeCustomDnsView(*c, id, parent); }, this);
  dns->setObjectName(QStringLiteral("customDnsRow"));
  QWidget* more = sectionRow(AppGlyphs::more(), t.more(), status(moreText, inEffect > 0, f.issues.dialers + f.issues.ntp > 0),
                             [c, id](QWidget* parent) { return new CustomMoreSectionsView(*c, id, parent); }, this);
  more->setObjectName(QStringLiteral("customMoreRow"));
  QWidget* next = settingsGroup({rules, providers, dns, more});
  auto* layout = static_cast<QVBoxLayout*>(rowsSlot_->layout());
  if (rows_) {
    layout->removeWidget(rows_);
    rows_->hide();
    rows_->deleteLater();
  }
  rows_ = next;
  layout->addWidget(rows_);
}

// ---- More ----

CustomMoreSectionsView::CustomMoreSectionsView(state::Container& container, qint64 profileId, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId) {
  setObjectName(QStringLiteral("customMoreSectionsView"));
  ProfileIdProvider::provide(this, profileId);
  column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = column_, .title = AppLocalizations().more()}, this);
  auto react = [this](const auto&, const auto&) { rebuild(); };
  lifetime_ += container_.listen(state::profileProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileIssuesProvider(profileId_), react, false);
  rebuild();
}

CustomMoreSectionsView::~CustomMoreSectionsView() { lifetime_.end(); }

void CustomMoreSectionsView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void CustomMoreSectionsView::rebuild() {
  const AppLocalizations t;
  const CustomSectionStatus s = customSectionStatus(container_.read(state::profileProvider(profileId_)));
  const int dialers = customDialerCount(container_.read(state::customProfileDataProvider(profileId_)));
  const CustomIssueCounts issues = customIssueCounts(container_.read(state::customProfileIssuesProvider(profileId_)));
  const QString dialerText = dialers == 0 ? t.none() : t.proxiesCount(dialers, compact(dialers));
  const QString ntpText = s.ntp ? t.enabled() : t.disabled();
  const QString snifferText = s.sniffer ? t.enabled() : t.disabled();
  const QString tunText = s.tunSettings == 0 ? t.defaultText() : t.settingsCount(s.tunSettings);
  const QStringList next{dialerText, ntpText, snifferText, tunText};
  if (group_ && next == trailing_) return;
  trailing_ = next;
  state::Container* c = &container_;
  const qint64 id = profileId_;
  auto ink = [](bool error) { return error ? errorInk() : mutedInk(); };
  QWidget* group = settingsGroup(
      {sectionRow(AppGlyphs::layers(), t.dialerProxy(), statusTrailing(dialerText, ink(issues.dialers > 0)),
                  [c, id](QWidget* parent) { return makeCustomDialersView(*c, id, parent); }, this),
       sectionRow(orvia::Glyphs::clock(), QStringLiteral("NTP"), statusTrailing(ntpText, ink(issues.ntp > 0)),
                  [c, id](QWidget* parent) { return makeCustomNtpView(*c, id, parent); }, this),
       sectionRow(orvia::Glyphs::search(), t.sniffer(), statusTrailing(snifferText, ink(false)),
                  [c, id](QWidget* parent) { return makeCustomSnifferView(*c, id, parent); }, this),
       sectionRow(orvia::Glyphs::bolt(), t.tun(), statusTrailing(tunText, ink(false)),
                  [c, id](QWidget* parent) { return makeCustomTunView(*c, id, parent); }, this)});
  if (group_) {
    group_->hide();
    group_->deleteLater();
    delete column_;
    column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
    ScaffoldConfig config = scaffold_->config();
    config.body = column_;
    scaffold_->setConfig(config);
  }
  group_ = group;
  column_->add(group_);
}

// ---- The screen ----

CustomProfileView::CustomProfileView(state::Container& container, qint64 profileId, bool isNew, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId), isNew_(isNew) {
  setObjectName(QStringLiteral("customProfileView"));
  ProfileIdProvider::provide(this, profileId_);
  initialProfile_ = container_.read(state::profileProvider(profileId_));
  column_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 24, .sides = 16});
  // The switcher holds the page's arrival until the data has loaded; the groups follow one
  // frame after the overview.
  loaded_ = container_.read(state::customProfileDataProvider(profileId_)).has_value() &&
            !container_.read(state::profileRulesProvider(profileId_)).isLoading();
  switcher_ = new orvia::NullStatusSwitcher(orvia::NullStatusSwitcher::State{.isLoading = !loaded_}, true,
                                            orvia::NullStatusSwitcher::Views{.loadingState = new QWidget, .content = column_});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = switcher_}, this);
  auto react = [this](const auto&, const auto&) { refresh(); };
  lifetime_ += container_.listen(state::profileProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::profileRulesProvider(profileId_), react, false);
  // Kept alive for the untouched and empty checks.
  lifetime_ += container_.listen(state::proxyGroupsProvider(profileId_), [](const auto&, const auto&) {}, false);
  lifetime_ += container_.listen(state::proxyDialersProvider(profileId_), [](const auto&, const auto&) {}, false);
  QPointer<CustomProfileView> self = this;
  std::shared_ptr<bool> alive = alive_;
  guard_ = std::make_unique<orvia::PopGuard>(
      this,
      isNew_ ? orvia::PopGuard::ShouldPop([self]() {
        orvia::RouteFuture<bool> answer;
        if (!self) {
          answer.complete(true);
          return answer;
        }
        auto run = [](QPointer<CustomProfileView> view, orvia::RouteFuture<bool> out) -> QCoro::Task<void> {
          bool ok = true;
          if (view) ok = co_await view->nameBeforeLeaving();
          out.complete(ok);
        };
        (void)run(self, answer);
        return answer;
      })
             : orvia::PopGuard::ShouldPop(),
      [self]() {
        if (self) self->discardIfUntouched();
        return orvia::RouteFuture<bool>::ready(true);
      });
  refresh();
}

CustomProfileView::~CustomProfileView() {
  *alive_ = false;
  // Closing in any way (also a sheet dragged away): delete an untouched new profile, or mark a
  // changed one and let the setup re-apply it; both run after the screen has gone.
  const bool deleteOnDispose = !discarded_ && isNew_ && isUntouched();
  const bool changed = snapshot_ && !(*snapshot_ == inputs());
  lifetime_.end();
  state::Container* c = &container_;
  const qint64 id = profileId_;
  if (deleteOnDispose) {
    QTimer::singleShot(0, qApp, [c, id] { (void)c->notifier(actions::profilesActionProvider).deleteProfile(id); });
  } else if (!discarded_ && changed) {
    QMetaObject::invokeMethod(
        qApp,
        [c, id] {
          c->notifier(actions::profilesActionProvider).touchProfile(id);
          c->notifier(actions::setupActionProvider).autoApplyProfile();
        },
        Qt::QueuedConnection);
  }
}

void CustomProfileView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

CustomEditorInputs CustomProfileView::inputs() const {
  return CustomEditorInputs{container_.read(state::profileProvider(profileId_)),
                            container_.read(state::customProfileDataProvider(profileId_)),
                            container_.read(state::profileRulesProvider(profileId_)).valueOrNull()};
}

bool CustomProfileView::isUntouched() const {
  return customProfileUntouched(loaded_, container_.read(state::profileProvider(profileId_)),
                                initialProfile_ ? initialProfile_->label : QString(),
                                container_.read(state::proxyGroupsProvider(profileId_)).valueOrNull(),
                                container_.read(state::profileRulesProvider(profileId_)).valueOrNull());
}

bool CustomProfileView::isEmpty() const {
  return customProfileEmpty(container_.read(state::profileProvider(profileId_)),
                            container_.read(state::proxyGroupsProvider(profileId_)).valueOrNull(),
                            container_.read(state::profileRulesProvider(profileId_)).valueOrNull(),
                            container_.read(state::proxyDialersProvider(profileId_)).valueOrNull());
}

void CustomProfileView::refresh() {
  if (!loaded_) {
    if (container_.read(state::customProfileDataProvider(profileId_)).has_value()) {
      loaded_ = !container_.read(state::profileRulesProvider(profileId_)).isLoading();
    }
  }
  if (loaded_) {
    if (!snapshot_) snapshot_ = inputs();
    if (!overview_) {
      overview_ = new CustomProfileOverview(container_, profileId_);
      column_->add(overview_);
    }
    showGroupsNextFrame();
  }
  shownTitle_ = realTitle(container_.read(state::profileProvider(profileId_)), initialProfile_);
  applyBar();
  switcher_->setState(!loaded_, false, false);
}

void CustomProfileView::applyBar() {
  // The bar is built again only when what it shows changed.
  const std::tuple<QString, bool, bool> shown{shownTitle_, importing_, loaded_};
  if (barShown_ == shown) return;
  barShown_ = shown;
  const AppLocalizations t;
  QPointer<CustomProfileView> self = this;
  ScaffoldConfig config = scaffold_->config();
  config.title = shownTitle_;
  config.isLoading = importing_;
  config.titleMenu = {
      orvia::PopupMenuItem::make({.label = t.rename(), .glyph = AppGlyphs::pencil(), .onSelected = [self] {
                                    if (self) (void)self->handleRename();
                                  }}),
      orvia::PopupMenuItem::make({.label = t.runtimeConfig(), .glyph = orvia::Glyphs::graph(), .onSelected = [self] {
                                    if (self) self->handlePreview();
                                  }}),
  };
  const bool enabled = loaded_ && !importing_;
  config.extraActions = {[self, enabled](QWidget* parent) -> QWidget* {
    const AppLocalizations texts;
    std::vector<orvia::PopupMenuItemPtr> items{
        orvia::PopupMenuItem::make({.label = texts.importUrl(), .glyph = orvia::Glyphs::globe(), .onSelected = [self] {
                                      if (self) (void)self->handleImportFromUrl();
                                    }}),
        orvia::PopupMenuItem::make({.label = texts.importFile(), .glyph = orvia::Glyphs::inbox(), .onSelected = [self] {
                                      if (self) (void)self->handleImportFromFile();
                                    }}),
    };
    auto* anchor = new orvia::PopupAnchor(
        [enabled](std::function<void()> open, QWidget* host) -> QWidget* {
          auto* button = new orvia::LabelButton(
              orvia::LabelButtonKind::filled,
              orvia::LabelButtonConfig{.label = AppLocalizations().import(), .onPressed = enabled ? open : std::function<void()>()},
              host);
          button->setObjectName(QStringLiteral("customImportButton"));
          return button;
        },
        [items](QWidget* host) -> QWidget* { return new orvia::PopupMenu(items, std::nullopt, host); },
        orvia::PopupPlacement::overAnchorEnd, false, parent);
    return anchor;
  }};
  scaffold_->setConfig(std::move(config));
}

void CustomProfileView::showGroupsNextFrame() {
  if (groupsScheduled_) return;
  groupsScheduled_ = true;
  QPointer<CustomProfileView> self = this;
  QTimer::singleShot(0, this, [self] {
    if (!self || self->groups_) return;
    self->groups_ = new CustomProxyGroupsSection(self->container_, self->profileId_);
    self->column_->add(self->groups_);
  });
}

namespace {

// A page of the editor's sheet fills it: the paged sheet is as tall as its page says, and the
// editor's pages report no height of their own (they scroll within whatever they get), which
// left the sheet empty.
class SheetFillPage : public QWidget {
 public:
  SheetFillPage(const std::function<QWidget*(QWidget* parent)>& build, QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    page_ = build(this);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return window() && window() != this ? window()->height() : 800; }
  QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (page_) page_->setGeometry(rect());
  }

 private:
  QPointer<QWidget> page_;
};

std::function<QWidget*(QWidget* parent)> fillingSheet(std::function<QWidget*(QWidget* parent)> page) {
  return [page = std::move(page)](QWidget* parent) -> QWidget* { return new SheetFillPage(page, parent); };
}

}  // namespace

void CustomProfileView::push(QWidget* context, std::function<QWidget*(QWidget* parent)> page) {
  if (!context) return;
  if (orvia::isSheetPage(context)) {
    if (orvia::Navigator* navigator = orvia::Navigator::of(context)) {
      navigator->push(std::make_unique<orvia::PagedSheetRoute>(fillingSheet(std::move(page))));
      return;
    }
  }
  (void)orvia::BaseNavigator::push(context, std::move(page));
}

// ---- Import, preview, rename, leaving ----

QCoro::Task<void> CustomProfileView::handleImportFromFile() {
  QPointer<CustomProfileView> self = this;
  const auto picked = co_await state::GlobalState::instance().safeRun<std::optional<manager::PickedFile>>(
      []() -> QCoro::Task<std::optional<manager::PickedFile>> { co_return co_await manager::Picker::instance().pickerFile(); });
  if (!picked || !*picked || !self) co_return;
  const QString path = (*picked)->path;
  co_await importBytes([path]() -> QCoro::Task<QByteArray> {
    co_return co_await runInWorker([path] {
      QFile file(path);
      // A file past the limit is refused before it is read, so a huge file cannot stall the import.
      if (file.size() > kCustomImportMaxBytes) throw MessageException(AppLocalizations().importConfigInvalid());
      if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read the file"), path);
      return file.read(kCustomImportMaxBytes + 1);
    });
  });
}

QCoro::Task<void> CustomProfileView::handleImportFromUrl() {
  QPointer<CustomProfileView> self = this;
  const auto url = co_await manager::dialogs().showUrlInput(AppLocalizations().importUrl(), QString(), isImportUrl);
  if (!url || !self) co_return;
  const QString address = url->trimmed();
  co_await importBytes([address]() { return downloadCustomImport(address); });
}

QCoro::Task<QByteArray> downloadCustomImport(QString address) {
  // The shared download client bounds the body and the time; the inflated size is bounded too.
  const HttpResponse response = co_await request().getFileResponseForUrl(address);
  const QByteArray body = response.body;
  if (body.size() > kCustomImportMaxBytes) throw MessageException(AppLocalizations().importConfigInvalid());
  const QByteArray inflated = decompressUnlabeled(body, kCustomImportMaxBytes + 1);
  if (inflated.size() > kCustomImportMaxBytes) throw MessageException(AppLocalizations().importConfigInvalid());
  co_return inflated;
}

QCoro::Task<void> CustomProfileView::importBytes(std::function<QCoro::Task<QByteArray>()> read) {
  QPointer<CustomProfileView> self = this;
  const AppLocalizations t;
  importing_ = true;
  applyBar();
  state::Container* c = &container_;
  const qint64 id = profileId_;
  auto clear = [self] {
    if (!self) return;
    self->importing_ = false;
    self->applyBar();
  };
  const auto record = co_await state::GlobalState::instance().safeRun<CustomProfileImport>(
      [read, c, id]() -> QCoro::Task<CustomProfileImport> {
        QByteArray bytes = co_await read();
        co_return co_await c->notifier(actions::profilesActionProvider).readCustomImport(id, std::move(bytes));
      },
      t.import(), {}, {}, false);
  if (!record || !self) {
    clear();
    co_return;
  }
  if (!isEmpty()) {
    manager::MessageOptions options;
    options.destructive = true;
    options.confirmText = t.replace();
    const auto answer = co_await manager::dialogs().showMessage(t.importConfigReplaceTip(), options);
    if (answer != true || !self) {
      clear();
      co_return;
    }
  }
  try {
    co_await c->notifier(actions::profilesActionProvider).importCustomProfile(id, *record);
  } catch (...) {
    clear();
    throw;
  }
  if (record->droppedSubRules > 0 && self) {
    (void)manager::dialogs().showAlert(t.customImportDroppedSubRules(record->droppedSubRules, compact(record->droppedSubRules)),
                                       t.import());
  }
  clear();
}

void CustomProfileView::handlePreview() {
  const auto profile = container_.read(state::profileProvider(profileId_));
  if (!profile) return;
  state::Container* c = &container_;
  const Profile p = *profile;
  push(this, [c, p](QWidget* parent) -> QWidget* { return makePreviewProfileView(*c, p, parent); });
}

QCoro::Task<void> CustomProfileView::handleRename() {
  const auto profile = container_.read(state::profileProvider(profileId_));
  if (!profile) co_return;
  co_await renameProfile(this, container_, *profile);
}

QCoro::Task<bool> CustomProfileView::nameBeforeLeaving() {
  const auto profile = container_.read(state::profileProvider(profileId_));
  const QString initialLabel = initialProfile_ ? initialProfile_->label : QString();
  if (profile && profile->label == initialLabel && !isUntouched()) {
    co_await renameProfile(this, container_, *profile, true);
  }
  co_return true;
}

void CustomProfileView::discardIfUntouched() {
  if (discarded_ || !isNew_) return;
  if (!isUntouched()) return;
  discarded_ = true;
  (void)container_.notifier(actions::profilesActionProvider).deleteProfile(profileId_);
}

// ---- Entry points ----

void showCustomProfileSheet(QWidget* context, state::Container& container, qint64 profileId) {
  state::Container* c = &container;
  orvia::SheetProps props;
  props.backgroundColor = QColor(Qt::transparent);
  (void)orvia::showSheet(
      [c, profileId](QWidget* parent) -> QWidget* {
        return new orvia::NestedPagedSheet(
            fillingSheet([c, profileId](QWidget* page) -> QWidget* { return new CustomProfileView(*c, profileId, false, page); }),
            {}, {}, parent);
      },
      context, props);
}

qint64 addCustomProfileAndEdit(QWidget* context, state::Container& container) {
  const qint64 id = container.notifier(actions::profilesActionProvider).addCustomProfile(AppLocalizations().unnamed());
  state::Container* c = &container;
  if (orvia::Navigator* navigator = orvia::Navigator::of(context)) {
    navigator->push(std::make_unique<orvia::FadePageRoute>(
        [c, id](QWidget* parent) -> QWidget* { return new CustomProfileView(*c, id, true, parent); }));
  }
  return id;
}

}  // namespace veldra
