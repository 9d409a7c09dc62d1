/*
 * Shows the profiles page and runs the actions of its cards. The free functions at the top hold
 * the rules for columns, spacing, subtitle, menu entries and delete message, which the cards and
 * the grid use too. State flows one way: listeners on the container call refresh(), which reads
 * the current values and hands them to the grid, the scaffold and the switcher for the empty
 * state. Taps and menu choices come back through the handlers into select() and runMenu(), which
 * change the container or open a page. The longer actions are coroutines that can outlive the
 * page, so they take the profile by value and check a guarded pointer before they touch the page
 * again.
 */
#include "views/profiles/profiles_view.h"
#include "views/profiles/custom_profile_sheet.h"
#include "orvia_ui/runtime/page_storage.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "actions/action_env.h"
#include "actions/profiles_action.h"
#include "base/async.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "components/chip_title.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "manager/profile_action_seams.h"
#include "models/number_format.h"
#include "net/profile_file.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/proxy_groups.h"
#include "state/guarded_run.h"
#include "state/providers/core_params.h"
#include "state/providers/navigation.h"
#include "state/providers/progress.h"
#include "state/providers/settings.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/edit_profile_view.h"
#include "views/profiles/extend_view.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "views/profiles/preview_profile_view.h"
#include "orvia_ui/sheets/sheet_presentation.h"

namespace veldra {

// ---- Rules ----

int profilesColumnsFor(double width, double spacing, double adaptiveScale) {
  // Solves n * 300 + (n - 1) * spacing + 32 <= width for n, where 32 is the grid's side padding of
  // 16 twice. At scale 1 with a spacing of 16, a width of 964 gives 948 / 316 = 3 columns and 960
  // gives 2.98, so 2.
  const double per = 300.0 * adaptiveScale + spacing;
  if (per <= 0) return 1;
  // Held between 1 and 3, so a window narrower than one card still gets a column and callers can
  // divide by the result.
  return std::clamp(static_cast<int>(std::floor((width - 32.0 + spacing) / per)), 1, 3);
}

double profilesSpacing(ViewMode mode, double textScale) {
  const double base = mode == ViewMode::mobile ? 8.0 : mode == ViewMode::laptop ? 12.0 : 16.0;
  return orvia::mAp(base, textScale);
}

QString profileSubtitle(const Profile& profile, const AppLocalizations& l10n) {
  // Usage is upload plus download over the total: 1 GB up and 3 GB down of 10 GB read as 4 over
  // 10. A remote profile without usage data falls through to its type's label.
  if (profile.type == ProfileType::url && profile.subscriptionInfo && profile.subscriptionInfo->usage()) {
    const SubscriptionInfo& info = *profile.subscriptionInfo;
    return traffic(static_cast<double>(info.upload + info.download)).show() + QStringLiteral(" / ") +
           traffic(static_cast<double>(info.total)).show();
  }
  switch (profile.type) {
    case ProfileType::custom: return l10n.custom();
    case ProfileType::url: return l10n.remote();
    case ProfileType::file: return l10n.local();
  }
  return l10n.local();
}

// The order here is the order on screen. A remote profile gets edit, extend, sync, more and
// delete; a local file has no sync, and its submenu lacks the link and the QR code, which both
// need a url. A custom profile has a flat menu with rename and the runtime configuration.
std::vector<ProfileMenuEntry> profileMenuEntries(ProfileType type) {
  using A = ProfileMenuAction;
  std::vector<ProfileMenuEntry> out{{A::edit, {}}};
  if (type == ProfileType::custom) {
    out.push_back({A::rename, {}});
    out.push_back({A::runtimeConfig, {}});
  } else {
    out.push_back({A::extend, {}});
    if (type == ProfileType::url) out.push_back({A::sync, {}});
    ProfileMenuEntry more{A::more, {{A::runtimeConfig, {}}}};
    if (type == ProfileType::url) {
      more.children.push_back({A::copyLink, {}});
      more.children.push_back({A::qrcode, {}});
    }
    more.children.push_back({A::exportFile, {}});
    out.push_back(std::move(more));
  }
  out.push_back({A::remove, {}});
  return out;
}

// Only the wording depends on the users: when others use the profile the question names them, but
// it can still be confirmed.
QString profileDeleteMessage(const Profile& profile, const QList<Profile>& users, const AppLocalizations& l10n) {
  if (users.isEmpty()) return l10n.deleteTip(l10n.profile());
  QStringList names;
  for (const Profile& user : users) names << user.realLabel();
  return l10n.providerInUse(profile.realLabel(), names.join(QStringLiteral(", ")));
}

// ---- ProfilesView ----

ProfilesView::ProfilesView(state::Container& container, bool inSheet, QWidget* parent)
    : QWidget(parent), container_(container), inSheet_(inSheet) {
  setObjectName(QStringLiteral("profilesView"));
  setProperty(manager::kProfilesPageProperty, true);
  // Provided on the page, above the grid, which looks it up to keep its scroll offset.
  orvia::PageStorage::provide(this);
  const AppLocalizations t;
  // The handlers are copied into every card, so they hold a guarded pointer to the page.
  QPointer<ProfilesView> self = this;
  grid_ = new ProfilesGrid(container_, ProfileItem::Handlers{.onSelect = [self](qint64 id) {
                                                               if (self) self->select(id);
                                                             },
                                                             .onMenu = [self](const Profile& p, ProfileMenuAction a) {
                                                               if (self) self->runMenu(p, a);
                                                             }});
  auto* empty = new orvia::NullStatus(illustrationOf(NullStatusIllustration::profile));
  empty->setTitle(t.nullTip(t.profiles()));
  empty->setDescription(t.nullProfileDesc());
  // The menu passes in the callback that opens it and the host; this builder adds only the
  // button's look.
  QWidget* add = makeAddProfileMenu(container_, [](std::function<void()> open, QWidget* host) -> QWidget* {
    return new orvia::TonalButton(orvia::TonalButtonConfig{.size = orvia::TonalButtonSize::bar,
                                                           .glyph = AppGlyphs::plus(),
                                                           .label = AppLocalizations().addProfile(),
                                                           .onPressed = open},
                                  host);
  });
  empty->setAction(add);
  addButton_ = add;
  switcher_ = new orvia::NullStatusSwitcher({}, false, {.emptyState = empty, .content = grid_});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = switcher_, .title = t.profiles()}, this);
  // The three listeners ignore the values they are given and just call refresh(). They capture a
  // bare `this`, which is why the destructor ends them.
  lifetime_ += container_.listen(
      state::profilesStateProvider, [this](const std::optional<ProfilesState>&, const ProfilesState&) { refresh(); }, false);
  lifetime_ += container_.listen(
      state::loadingProvider(LoadingTag::profiles), [this](const std::optional<bool>&, const bool&) { refresh(); }, false);
  lifetime_ += container_.listen(
      state::viewModeProvider, [this](const std::optional<ViewMode>&, const ViewMode&) { refresh(); }, false);
  // The spacing between cards follows the text scale.
  theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
  });
  // Fills the page for the first time, without waiting for a change.
  refresh();
}

ProfilesView::~ProfilesView() { lifetime_.end(); }

void ProfilesView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

// Reads everything afresh, so it does not matter which listener called it or in what order changes
// arrive.
void ProfilesView::refresh() {
  const ProfilesState s = container_.read(state::profilesStateProvider);
  ScaffoldConfig config = scaffold_->config();
  const bool loading = container_.read(state::loadingProvider(LoadingTag::profiles));
  // The scaffold's configuration is set again only when the loading state differs, not on each
  // change of the profiles.
  if (config.isLoading != loading) {
    config.isLoading = loading;
    scaffold_->setConfig(config);
  }
  // The spacing goes first, so that the cards are placed once with the right gaps when both have
  // changed.
  grid_->setSpacing(profilesSpacing(container_.read(state::viewModeProvider), theme_->textScale()));
  grid_->setProfiles(s.profiles, s.currentProfileId);
  switcher_->setState(false, s.profiles.isEmpty(), false);
}

// Only writes the id. The tick follows when refresh() passes the current id from the profiles
// state to the grid.
void ProfilesView::select(qint64 id) {
  container_.notifier(state::currentProfileIdProvider).setState(id);
}

// The tasks are started and not awaited. The profile belongs to a card that may be gone when a
// task resumes, so the coroutines take it by value.
void ProfilesView::runMenu(const Profile& profile, ProfileMenuAction action) {
  switch (action) {
    case ProfileMenuAction::edit:
      if (profile.type == ProfileType::custom) {
        // The editor is a page of this page's navigator, not a sheet over the sheet.
        pushCustomProfileEditor(this, container_, profile.id);
      } else {
        openEditPage(profile);
      }
      break;
    case ProfileMenuAction::rename: (void)renameProfile(this, container_, profile); break;
    case ProfileMenuAction::runtimeConfig: showPreviewProfile(this, container_, profile); break;
    case ProfileMenuAction::extend:
      // Without a navigator around the page the choice does nothing.
      if (orvia::Navigator* navigator = orvia::Navigator::of(this)) {
        state::Container* c = &container_;
        const qint64 id = profile.id;
        navigator->push(std::make_unique<orvia::FadePageRoute>(
            [c, id](QWidget* parent) -> QWidget* { return new ExtendView(*c, id, parent); }));
      }
      break;
    case ProfileMenuAction::sync: (void)syncProfile(profile); break;
    case ProfileMenuAction::copyLink: copyLink(profile); break;
    case ProfileMenuAction::qrcode: (void)showQrCode(profile); break;
    case ProfileMenuAction::exportFile: (void)exportProfile(profile); break;
    case ProfileMenuAction::remove: (void)deleteProfile(profile); break;
    // The entry that opens the submenu has no handler, so its action does not arrive here from a
    // card.
    default: break;
  }
}

QCoro::Task<void> ProfilesView::syncProfile(Profile profile) {
  if (profile.type != ProfileType::url) co_return;
  state::Container* c = &container_;
  // Runs under the same loading tag that refresh() reads, so the page shows its loading state
  // during the update.
  co_await state::GlobalState::instance().loadingRun<bool>(
      [c, profile]() -> QCoro::Task<bool> {
        co_await c->notifier(actions::profilesActionProvider).updateProfile(profile, true);
        co_return true;
      },
      LoadingTag::profiles);
}

void ProfilesView::openEditPage(const Profile& profile) {
  // The builder keeps its own copy of the profile, as the caller's reference need not last as long
  // as the sheet.
  state::Container* c = &container_;
  (void)orvia::showExtend(this, [c, profile](QWidget* parent) -> QWidget* { return new EditProfileView(*c, profile, parent); },
                          orvia::ExtendProps{});
}

void ProfilesView::copyLink(const Profile& profile) {
  QApplication::clipboard()->setText(profile.url);
  manager::dialogs().showBanner(AppLocalizations().copySuccess(), manager::BannerLevel::success);
}

QCoro::Task<void> ProfilesView::showQrCode(Profile profile) {
  co_await manager::dialogs().showQrCode(profile.url, AppLocalizations().shareQrcodeTip(), profile.realLabel());
}

QCoro::Task<void> ProfilesView::exportProfile(Profile profile) {
  QPointer<ProfilesView> self = this;
  // Read before the first suspension, while the page is certain to exist; the steps below use only
  // this pointer and the copied profile.
  AppPath* paths = container_.read(actions::actionEnvProvider)->paths;
  const auto saved = co_await state::GlobalState::instance().safeRun<bool>(
      [profile, paths]() -> QCoro::Task<bool> {
        const QString path = co_await profileFile(profile.id, false, *paths);
        // The file is read whole on a worker, so a large or slow one does not hold up the
        // interface. A file that cannot be opened throws, which ends the export before the save
        // dialog.
        QByteArray bytes = co_await runInWorker([path] {
          QFile file(path);
          if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read the profile file"), path);
          return file.readAll();
        });
        const auto location = co_await manager::Picker::instance().saveFile(
            profileExportFileName(profile.id, profile.label, profile.url), std::move(bytes));
        // No location means that nothing was saved, so the result is false.
        co_return location.has_value();
      },
      AppLocalizations().tip());
  // Only a finished save shows the banner; a cancelled or failed one does not, and neither does
  // one whose page has been closed meanwhile.
  if (saved == true && self) manager::dialogs().showBanner(AppLocalizations().exportSuccess(), manager::BannerLevel::success);
}

QCoro::Task<void> ProfilesView::deleteProfile(Profile profile) {
  QPointer<ProfilesView> self = this;
  const AppLocalizations t;
  // Fetched before the question, because the message names the profiles that use this one.
  const QList<Profile> users = co_await container_.notifier(actions::profilesActionProvider).providerUsers(profile);
  // The page can be closed during any wait, and container_ is reached through it, so the pointer
  // is checked after each one.
  if (!self) co_return;
  manager::MessageOptions options;
  options.title = t.tip();
  options.destructive = true;
  options.confirmText = t.delete_();
  const auto answer = co_await manager::dialogs().showMessage(profileDeleteMessage(profile, users, t), options);
  // Only an explicit yes goes on; a dismissed dialog counts as a no.
  if (answer != true || !self) co_return;
  co_await container_.notifier(actions::profilesActionProvider).deleteProfile(profile.id);
}

}  // namespace veldra
