/*
 * Works out and runs the custom profile editor: pure functions derive counts, texts and yes/no
 * answers from profile data, and the screen feeds them from the state container. The constructor
 * builds the widgets, starts listening and then calls refresh(), which is also what each change to
 * the profile, its data or its rules triggers. Once the data is in, refresh() takes a snapshot,
 * adds the overview and schedules the groups section. The destructor compares that snapshot with
 * the current inputs to choose between deleting, updating or leaving the profile. The functions at
 * the end open the editor in a sheet or on a navigator, and push() decides the same for its
 * section pages.
 */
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
  // An absent profile goes through the same path as one with default overrides, so callers need no
  // separate case for it.
  const ProfileOverrides overrides = profile ? profile->overrides : ProfileOverrides{};
  return CustomSectionStatus{.dns = overrides.customDnsEnabled(),
                             .ntp = overrides.customNtpEnabled(),
                             .sniffer = overrides.customSnifferEnabled(),
                             .tunSettings = int(overrides.tunOverrideKeys.size())};
}

CustomIssueCounts customIssueCounts(const CustomProfileIssues& issues) {
  // Counts map entries, not issues: {1: [a, b], 2: [], 3: [c]} gives 2, since an entry with an
  // empty list has nothing to report.
  auto withIssues = [](const QMap<qint64, QList<CustomIssue>>& map) {
    int n = 0;
    for (const auto& list : map)
      if (!list.isEmpty()) ++n;
    return n;
  };
  // DNS and NTP are single sections with a flat list, so there each issue counts, while the other
  // three count affected items. One group with three issues and a DNS list of two give proxyGroups
  // 1, dns 2 and a total of 3.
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
  // Dialers are keyed by proxy name, and a link on a proxy that is not among the named ones is
  // left out. With links on A, B and C and only A and C named, the result is 2.
  for (auto it = data->dialers.begin(); it != data->dialers.end(); ++it)
    if (named.contains(it.key())) ++n;
  return n;
}

int customMissingProviders(const std::optional<CustomProfileData>& data, const state::CustomReferencedProviders& referenced) {
  if (!data) return 0;
  int n = 0;
  // Proxy and rule providers are looked up in separate maps, so a name missing from both kinds
  // counts twice.
  for (const QString& name : referenced.proxy)
    if (!data->proxyProviders.contains(name)) ++n;
  for (const QString& name : referenced.rule)
    if (!data->ruleProviders.contains(name)) ++n;
  return n;
}

QString customCountText(std::optional<int> count, int issues) {
  // No count gives an empty text, which keeps "not known yet" apart from a real zero, shown as
  // "0". A count of 12 with 3 issues reads "3 / 12".
  if (!count) return QString();
  if (issues > 0) return QStringLiteral("%1 / %2").arg(issues).arg(*count);
  return QString::number(*count);
}

int customSectionsInEffect(int dialerCount, const CustomSectionStatus& status) {
  // Each section adds at most 1, however much it holds: two dialer links, NTP on, sniffer off and
  // five TUN settings give 3. The DNS flag is left out because DNS has its own row outside "More".
  return int(dialerCount > 0) + int(status.ntp) + int(status.sniffer) + int(status.tunSettings > 0);
}

QString customMoreText(int inEffect, const AppLocalizations& l10n) {
  return inEffect == 0 ? l10n.defaultText() : l10n.sectionsInEffect(inEffect);
}

bool customProfileUntouched(bool loaded, const std::optional<Profile>& profile, const QString& initialLabel,
                            const std::optional<state::ProxyGroupList>& groups, const std::optional<QList<Rule>>& rules) {
  // A profile whose data has not loaded cannot have been edited here, so it counts as untouched; a
  // new one closed that early is still deleted.
  if (!loaded) return true;
  // A profile that is already gone answers false, so closing does not ask for it to be deleted
  // again.
  if (!profile) return false;
  if (profile->label != initialLabel) return false;
  if (!(profile->overrides == ProfileOverrides{})) return false;
  // Groups or rules without a value answer false. In doubt the profile counts as touched, which
  // keeps it from being deleted.
  if (!groups || !groups->isEmpty()) return false;
  return rules && rules->isEmpty();
}

bool customProfileEmpty(const std::optional<Profile>& profile, const std::optional<state::ProxyGroupList>& groups,
                        const std::optional<QList<Rule>>& rules, const std::optional<state::DialerMap>& dialers) {
  // Differs from the untouched check in two ways: the label is ignored and the dialers must be
  // empty too. Any missing value answers false, so unread content is not taken for no content.
  if (!profile || !(profile->overrides == ProfileOverrides{})) return false;
  if (!groups || !groups->isEmpty()) return false;
  if (!rules || !rules->isEmpty()) return false;
  return dialers && dialers->isEmpty();
}

bool isImportUrl(const QString& text) {
  // Spaces around a pasted address are dropped first; strict parsing then rejects malformed text
  // instead of repairing it. A file address fails on its scheme, and "http:" alone fails on its
  // empty host.
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

namespace {

// Falls back to the profile as it was when the editor opened, so the title stays if the profile
// disappears while the screen is up.
QString realTitle(const std::optional<Profile>& profile, const std::optional<Profile>& initial) {
  if (profile) return profile->realLabel();
  if (initial) return initial->realLabel();
  return QString();
}

}  // namespace

// ---- The screen ----

CustomProfileView::CustomProfileView(state::Container& container, qint64 profileId, bool isNew, QWidget* parent)
    : QWidget(parent), container_(container), profileId_(profileId), isNew_(isNew) {
  setObjectName(QStringLiteral("customProfileView"));
  ProfileIdProvider::provide(this, profileId_);
  // Kept as read at opening: its label is what the untouched check compares with, and it backs up
  // the title.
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
  // These three listeners cover the same values that inputs() compares, so whatever counts as a
  // change also refreshes the screen.
  lifetime_ += container_.listen(state::profileProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::customProfileDataProvider(profileId_), react, false);
  lifetime_ += container_.listen(state::profileRulesProvider(profileId_), react, false);
  // Kept alive for the untouched and empty checks.
  lifetime_ += container_.listen(state::proxyGroupsProvider(profileId_), [](const auto&, const auto&) {}, false);
  lifetime_ += container_.listen(state::proxyDialersProvider(profileId_), [](const auto&, const auto&) {}, false);
  QPointer<CustomProfileView> self = this;
  // Only a new profile gets the question before leaving; an existing one passes an empty function.
  // The second callback runs the discard step for both kinds.
  guard_ = std::make_unique<orvia::PopGuard>(
      this,
      isNew_ ? orvia::PopGuard::ShouldPop([self]() {
        orvia::RouteFuture<bool> answer;
        // With the view gone there is nobody to ask, so the answer is yes at once and the pop is
        // not held up.
        if (!self) {
          answer.complete(true);
          return answer;
        }
        // The view and the answer are parameters, not captures: a coroutine copies its parameters
        // into its own frame, while captures live in the lambda object, which is gone once the
        // outer function returns. After the wait only these copies are used, so the answer is
        // completed even if the view was destroyed meanwhile.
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
  // Must come last: it uses the column, the switcher and the scaffold, and with data already
  // present it adds the overview right away.
  refresh();
}

CustomProfileView::~CustomProfileView() {
  // Closing in any way (also a sheet dragged away): delete an untouched new profile, or mark a
  // changed one and let the setup re-apply it; both run after the screen has gone.
  const bool deleteOnDispose = !discarded_ && isNew_ && isUntouched();
  // Without a snapshot the data never finished loading, so there is nothing to compare and the
  // profile counts as unchanged.
  const bool changed = snapshot_ && !(*snapshot_ == inputs());
  // Ended only after the checks above, which read providers these listeners keep alive, and before
  // the members go, so no late change calls refresh() on a dying view.
  lifetime_.end();
  // The queued calls below run when the view no longer exists, so they capture the container's
  // address and the id instead of this. The container has to outlive them.
  state::Container* c = &container_;
  const qint64 id = profileId_;
  if (deleteOnDispose) {
    QTimer::singleShot(0, qApp, [c, id] { (void)c->notifier(actions::profilesActionProvider).deleteProfile(id); });
  } else if (!discarded_ && changed) {
    // Reached only when the profile is not being deleted, so a profile on its way out is neither
    // marked nor applied.
    QMetaObject::invokeMethod(
        qApp,
        [c, id] {
          c->notifier(actions::profilesActionProvider).touchProfile(id);
          c->notifier(actions::setupActionProvider).autoApplyProfile();
        },
        Qt::QueuedConnection);
  }
}

// The scaffold is a plain child without a layout, so it gets its size only here.
void CustomProfileView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

CustomEditorInputs CustomProfileView::inputs() const {
  // The values are positional and must follow the struct's field order. Rules without a value are
  // stored as null, so rules that arrive later compare as a change.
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
  // Goes from false to true once and never back: a later reload of the rules does not return the
  // page to its loading state. Both the data and the rules must be there.
  if (!loaded_) {
    if (container_.read(state::customProfileDataProvider(profileId_)).has_value()) {
      loaded_ = !container_.read(state::profileRulesProvider(profileId_)).isLoading();
    }
  }
  if (loaded_) {
    // Taken once, on the first refresh with data. Taking it again later would absorb the user's
    // edits and the destructor would find no change.
    if (!snapshot_) snapshot_ = inputs();
    if (!overview_) {
      overview_ = new CustomProfileOverview(container_, profileId_);
      column_->add(overview_);
    }
    // Called on each loaded refresh; the method itself makes sure that only the first call has an
    // effect.
    showGroupsNextFrame();
  }
  shownTitle_ = realTitle(container_.read(state::profileProvider(profileId_)), initialProfile_);
  applyBar();
  // Switched after the overview was added, so the content is not revealed as an empty column.
  switcher_->setState(!loaded_, false, false);
}

void CustomProfileView::applyBar() {
  // The bar is built again only when what it shows changed.
  const std::tuple<QString, bool, bool> shown{shownTitle_, importing_, loaded_};
  if (barShown_ == shown) return;
  barShown_ = shown;
  const AppLocalizations t;
  QPointer<CustomProfileView> self = this;
  // Starts from the current configuration, so the body and other settings not assigned below are
  // carried over.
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
  // Import waits for the data and cannot be started again while one runs. The value is copied into
  // the builder below, so a change reaches the button only through a rebuilt bar; that is why both
  // flags are part of the compared tuple.
  const bool enabled = loaded_ && !importing_;
  config.extraActions = {[self, enabled](QWidget* parent) -> QWidget* {
    // The builder may run after applyBar() has returned, so it makes its own texts instead of
    // capturing the local t.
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
          // When import is not enabled the button gets an empty function in place of open, so a
          // press cannot open the menu.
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
  // Set before the timer fires, so several refreshes in the same turn queue one section, not
  // several.
  groupsScheduled_ = true;
  QPointer<CustomProfileView> self = this;
  // The view is the timer's context object, so Qt drops the call if the view is destroyed first.
  // By then the overview is in the column, which puts the groups below it.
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
    // Makes layouts ask heightForWidth() instead of relying on the size hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    page_ = build(this);
  }
  bool hasHeightForWidth() const override { return true; }
  // The width is ignored: the page claims the height of the window it sits in, so in a 900 pixel
  // high window it reports 900. While it has no parent window, window() is the page itself, and
  // the fixed 800 avoids measuring it by its own height.
  int heightForWidth(int) const override { return window() && window() != this ? window()->height() : 800; }
  QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The guarded pointer turns null if the inner page is deleted on its own, and the builder may
    // also have returned null.
    if (page_) page_->setGeometry(rect());
  }

 private:
  QPointer<QWidget> page_;
};

std::function<QWidget*(QWidget* parent)> fillingSheet(std::function<QWidget*(QWidget* parent)> page) {
  // The builder is stored, not run: each call of the returned function makes a new wrapper with
  // its own page.
  return [page = std::move(page)](QWidget* parent) -> QWidget* { return new SheetFillPage(page, parent); };
}

}  // namespace

void CustomProfileView::push(QWidget* context, std::function<QWidget*(QWidget* parent)> page) {
  if (!context) return;
  // Inside a sheet the page goes onto the sheet's own navigator, wrapped so that it fills the
  // height. If no navigator is found, the code falls through to the ordinary push; page is still
  // intact there because it is moved only in the branch that returns.
  if (orvia::isSheetPage(context)) {
    if (orvia::Navigator* navigator = orvia::Navigator::of(context)) {
      navigator->push(std::make_unique<orvia::PagedSheetRoute>(fillingSheet(std::move(page))));
      return;
    }
  }
  (void)orvia::BaseNavigator::push(context, std::move(page));
}

// ---- Entry points ----

void showCustomProfileSheet(QWidget* context, state::Container& container, qint64 profileId) {
  // The builders run after this function may have returned, so they hold the container's address,
  // and the container must outlive the sheet.
  state::Container* c = &container;
  orvia::SheetProps props;
  props.backgroundColor = QColor(Qt::transparent);
  (void)orvia::showSheet(
      [c, profileId](QWidget* parent) -> QWidget* {
        // The editor is opened with isNew false, so closing the sheet never deletes the profile
        // and asks for no name.
        return new orvia::NestedPagedSheet(
            fillingSheet([c, profileId](QWidget* page) -> QWidget* { return new CustomProfileView(*c, profileId, false, page); }),
            {}, {}, parent);
      },
      context, props);
}

void pushCustomProfileEditor(QWidget* context, state::Container& container, qint64 profileId, bool isNew) {
  state::Container* c = &container;
  // Without a navigator above the context nothing is opened.
  if (orvia::Navigator* navigator = orvia::Navigator::of(context)) {
    navigator->push(std::make_unique<orvia::FadePageRoute>(
        [c, profileId, isNew](QWidget* parent) -> QWidget* { return new CustomProfileView(*c, profileId, isNew, parent); }));
  }
}

qint64 addCustomProfileAndEdit(QWidget* context, state::Container& container) {
  // The profile is created before the editor, which reads it in its constructor as the starting
  // point for its untouched check. The id is returned without waiting for the editor to close, and
  // the profile may be deleted later if it is left untouched.
  const qint64 id = container.notifier(actions::profilesActionProvider).addCustomProfile(AppLocalizations().unnamed());
  pushCustomProfileEditor(context, container, id, true);
  return id;
}

}  // namespace veldra
