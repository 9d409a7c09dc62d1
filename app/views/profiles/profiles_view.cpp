#include "views/profiles/profiles_view.h"
#include "views/profiles/custom_profile_sheet.h"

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
  const double per = 300.0 * adaptiveScale + spacing;
  if (per <= 0) return 1;
  return std::clamp(static_cast<int>(std::floor((width - 32.0 + spacing) / per)), 1, 3);
}

double profilesSpacing(ViewMode mode, double textScale) {
  const double base = mode == ViewMode::mobile ? 8.0 : mode == ViewMode::laptop ? 12.0 : 16.0;
  return orvia::mAp(base, textScale);
}

QString profileSubtitle(const Profile& profile, const AppLocalizations& l10n) {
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

QString profileDeleteMessage(const Profile& profile, const QList<Profile>& users, const AppLocalizations& l10n) {
  if (users.isEmpty()) return l10n.deleteTip(l10n.profile());
  QStringList names;
  for (const Profile& user : users) names << user.realLabel();
  return l10n.providerInUse(profile.realLabel(), names.join(QStringLiteral(", ")));
}

namespace {

QString menuLabel(ProfileMenuAction action, const AppLocalizations& t) {
  switch (action) {
    case ProfileMenuAction::edit: return t.edit();
    case ProfileMenuAction::rename: return t.rename();
    case ProfileMenuAction::runtimeConfig: return t.runtimeConfig();
    case ProfileMenuAction::extend: return t.extend();
    case ProfileMenuAction::sync: return t.sync();
    case ProfileMenuAction::more: return t.more();
    case ProfileMenuAction::copyLink: return t.copyLink();
    case ProfileMenuAction::qrcode: return t.qrcode();
    case ProfileMenuAction::exportFile: return t.exportFile();
    case ProfileMenuAction::remove: return t.delete_();
  }
  return {};
}

orvia::GlyphPtr menuGlyph(ProfileMenuAction action) {
  switch (action) {
    case ProfileMenuAction::edit: return AppGlyphs::pencil();
    case ProfileMenuAction::rename: return AppGlyphs::letterA();
    case ProfileMenuAction::runtimeConfig: return orvia::Glyphs::info();
    case ProfileMenuAction::extend: return AppGlyphs::layers();
    case ProfileMenuAction::sync: return AppGlyphs::refresh();
    case ProfileMenuAction::more: return AppGlyphs::more();
    case ProfileMenuAction::copyLink: return orvia::Glyphs::graph();
    case ProfileMenuAction::qrcode: return AppGlyphs::dotGrid();
    case ProfileMenuAction::exportFile: return AppGlyphs::arrowDown();
    case ProfileMenuAction::remove: return AppGlyphs::bin();
  }
  return {};
}

// Card height: headline line + 4 + footnote line + 20.
double itemHeightOf(const QWidget* context) {
  orvia::WidgetThemeContext scope(const_cast<QWidget*>(context));
  const orvia::ThemeDataPtr theme = orvia::Theme::of(scope);
  return orvia::themeTextStyle(*theme, orvia::AppTextStyle::headline).lineHeight() + 4 +
         orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote).lineHeight() + 20;
}

// One line of lighter footnote text, cut with an ellipsis.
class FootnoteLine : public QWidget {
 public:
  FootnoteLine(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)), theme_(this, [this] { update(); }) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text_);
  }
  const QString& text() const { return text_; }
  QSize sizeHint() const override {
    const orvia::TextStyle s = style();
    return QSize(static_cast<int>(std::ceil(orvia::textLineWidth(text_, s))), static_cast<int>(std::ceil(s.lineHeight())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const orvia::TextStyle s = style();
    p.setFont(s.toFont());
    const QString shown = QFontMetricsF(p.font()).elidedText(text_, Qt::ElideRight, width());
    orvia::drawTextLine(p, QPointF(0, 0), shown, s);
  }

 private:
  orvia::TextStyle style() const {
    const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
    orvia::TextStyle s = orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote);
    s.color = theme->colorScheme().onSurface.toQColor();
    return s.toLighter();
  }
  QString text_;
  orvia::WidgetThemeContext theme_;
};

// The row inside a card: title over subtitle on the left, the trailing part on the right.
class ProfileRow : public QWidget {
 public:
  ProfileRow(QWidget* title, QWidget* subtitle, QWidget* trailing, double height, QWidget* parent = nullptr)
      : QWidget(parent), title_(title), subtitle_(subtitle), trailing_(trailing), height_(height) {
    for (QWidget* w : {title_, subtitle_, trailing_})
      if (w) w->setParent(this);
    setMinimumHeight(static_cast<int>(height_));
  }
  void setTrailing(QWidget* trailing) {
    if (trailing_) trailing_->deleteLater();
    trailing_ = trailing;
    if (trailing_) {
      trailing_->setParent(this);
      trailing_->show();
    }
    place();
  }
  QSize sizeHint() const override { return QSize(300, static_cast<int>(height_)); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    constexpr int kPad = 16;
    constexpr int kGap = 10;
    int right = width() - kPad;
    if (trailing_) {
      const QSize s = trailing_->sizeHint();
      right -= s.width();
      trailing_->setGeometry(right, (height() - s.height()) / 2, s.width(), s.height());
      right -= kGap;
    }
    const int w = std::max(0, right - kPad);
    const int th = title_->sizeHint().height();
    const int sh = subtitle_->sizeHint().height();
    const int top = (height() - (th + 4 + sh)) / 2;
    title_->setGeometry(kPad, top, w, th);
    subtitle_->setGeometry(kPad, top + th + 4, w, sh);
  }
  QWidget* title_;
  QWidget* subtitle_;
  QWidget* trailing_;
  double height_;
};

// The trailing part: widgets side by side with a gap of 8, centred vertically.
class TrailingRow : public QWidget {
 public:
  explicit TrailingRow(std::vector<QWidget*> parts, QWidget* parent = nullptr) : QWidget(parent), parts_(std::move(parts)) {
    for (QWidget* w : parts_) w->setParent(this);
  }
  QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QWidget* part : parts_) {
      const QSize s = part->sizeHint();
      w += s.width() + (w > 0 ? 8 : 0);
      h = std::max(h, s.height());
    }
    return {w, h};
  }
  const std::vector<QWidget*>& parts() const { return parts_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    int x = 0;
    for (QWidget* part : parts_) {
      const QSize s = part->sizeHint();
      part->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
      x += s.width() + 8;
    }
  }

 private:
  std::vector<QWidget*> parts_;
};

}  // namespace

// ---- ProfileItem ----

ProfileItem::ProfileItem(state::Container& container, Profile profile, std::optional<qint64> currentId,
                         Handlers handlers, double height, QWidget* parent)
    : QWidget(parent), container_(container), profile_(std::move(profile)), handlers_(std::move(handlers)),
      height_(height) {
  setObjectName(QStringLiteral("profileItem-%1").arg(profile_.id));
  selected_ = currentId && *currentId == profile_.id;
  theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
    // After the change has reached every dependant, not inside its notification.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  });
  rebuild();
}

ProfileItem::~ProfileItem() {
  watches_.end();
  lifetime_.end();
}

void ProfileItem::rebuild() {
  watches_.end();
  const QString key = profileUpdatingKey(profile_.id);
  updating_ = container_.read(state::isUpdatingProvider(key));
  watches_ += container_.listen(state::isUpdatingProvider(key), [this](const std::optional<bool>&, const bool& on) {
    if (on == updating_) return;
    updating_ = on;
    rebuild();
  });
  if (profile_.type == ProfileType::custom) {
    watches_ += container_.listen(
        state::profileGroupsCountProvider(profile_.id),
        [this](const std::optional<state::AsyncValue<qint64>>&, const state::AsyncValue<qint64>& value) {
          const std::optional<int> count =
              value.valueOrNull() ? std::optional<int>(static_cast<int>(*value.valueOrNull())) : std::nullopt;
          if (count == groupsCount_) return;
          groupsCount_ = count;
          rebuild();
        },
        false);
    if (auto v = container_.read(state::profileGroupsCountProvider(profile_.id)).valueOrNull()) groupsCount_ = static_cast<int>(*v);
  }

  const AppLocalizations t;
  std::optional<QDateTime> expire;
  if (profile_.type == ProfileType::url && profile_.subscriptionInfo) expire = profile_.subscriptionInfo->expireDate();
  title_ = new ChipTitle(ChipTitleConfig{.title = profile_.realLabel(), .expire = expire});
  auto* subtitle = new FootnoteLine(profileSubtitle(profile_, t), nullptr);
  subtitle->setObjectName(QStringLiteral("profileSubtitle"));

  std::vector<QWidget*> parts;
  if (profile_.type == ProfileType::custom) {
    if (groupsCount_) {
      const orvia::ColorScheme& scheme = orvia::Theme::of(*theme_)->colorScheme();
      auto* chip = new orvia::TonalChip(orvia::TonalChipConfig{.label = compact(*groupsCount_),
                                                               .color = scheme.primary.withAlpha(0.15),
                                                               .textColor = scheme.primary});
      chip->setObjectName(QStringLiteral("groupsCountChip"));
      new orvia::Tooltip(chip, t.proxyGroupsCount(*groupsCount_, compact(*groupsCount_)));
      parts.push_back(chip);
    }
  } else if (updating_) {
    auto* spinner = new orvia::ActivityIndicator();
    spinner->setIndicatorSize(24);
    spinner->setObjectName(QStringLiteral("profileUpdating"));
    parts.push_back(spinner);
  } else {
    const orvia::ThemeDataPtr theme = orvia::Theme::of(*theme_);
    orvia::TextStyle style = orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote);
    style.color = theme->colorScheme().onSurface.toQColor();
    auto* time = new LastUpdateTimeText(
        LastUpdateTimeText::Config{.time = profile_.lastUpdateDate, .style = style.toLighter(), .compact = true});
    time->setObjectName(QStringLiteral("profileLastUpdate"));
    parts.push_back(time);
  }
  if (selected_) parts.push_back(new orvia::SelectionBadge(24, orvia::Glyphs::check(), false));
  auto* trailing = new TrailingRow(parts);
  trailing_ = trailing;

  auto* row = new ProfileRow(title_, subtitle, trailing, height_);
  QPointer<ProfileItem> self = this;
  auto* card = new orvia::Card(orvia::CardConfig{.selected = selected_,
                                                 .onPressed = [self] {
                                                   if (self) self->tap();
                                                 },
                                                 .padding = QMarginsF(0, 0, 0, 0),
                                                 .radius = 24.0,
                                                 .childFills = true},
                               row);
  card->setObjectName(QStringLiteral("profileCard"));
  card->setAccessibleName(profile_.realLabel());
  auto* region = new orvia::ContextMenuRegion(menuItems(), card, this);
  if (region_) region_->deleteLater();
  region_ = region;
  card_ = card;
  region_->setGeometry(rect());
  region_->show();
}

std::vector<orvia::PopupMenuItemPtr> ProfileItem::menuItems() const {
  if (updating_) return {};
  const AppLocalizations t;
  QPointer<const ProfileItem> self = this;
  std::function<orvia::PopupMenuItemPtr(const ProfileMenuEntry&)> make = [&](const ProfileMenuEntry& e) {
    orvia::PopupMenuItem item{.label = menuLabel(e.action, t), .glyph = menuGlyph(e.action)};
    item.destructive = e.action == ProfileMenuAction::remove;
    if (e.children.empty()) {
      const auto action = e.action;
      item.onSelected = [self, action] {
        if (self && self->handlers_.onMenu) self->handlers_.onMenu(self->profile_, action);
      };
    }
    for (const ProfileMenuEntry& child : e.children) item.children.push_back(make(child));
    return orvia::PopupMenuItem::make(std::move(item));
  };
  std::vector<orvia::PopupMenuItemPtr> out;
  for (const ProfileMenuEntry& e : profileMenuEntries(profile_.type)) out.push_back(make(e));
  return out;
}

QString ProfileItem::subtitle() const {
  auto* line = findChild<FootnoteLine*>(QStringLiteral("profileSubtitle"));
  return line ? line->text() : QString();
}

QString ProfileItem::trailingText() const {
  if (findChild<QWidget*>(QStringLiteral("profileUpdating"))) return QStringLiteral("updating");
  if (auto* time = dynamic_cast<LastUpdateTimeText*>(findChild<QWidget*>(QStringLiteral("profileLastUpdate"))))
    return time->text();
  if (auto* chip = findChild<QWidget*>(QStringLiteral("groupsCountChip"))) return chip->accessibleName();
  return {};
}

void ProfileItem::tap() {
  if (handlers_.onSelect) handlers_.onSelect(profile_.id);
}

void ProfileItem::setProfile(const Profile& profile, std::optional<qint64> currentId) {
  const bool selected = currentId && *currentId == profile.id;
  if (profile == profile_ && selected == selected_) return;
  profile_ = profile;
  selected_ = selected;
  rebuild();
}

void ProfileItem::resizeEvent(QResizeEvent*) {
  if (region_) region_->setGeometry(rect());
}

// ---- ProfilesGrid ----

class ProfilesGrid::Canvas : public QWidget {
 public:
  explicit Canvas(ProfilesGrid* grid) : grid_(grid) {}
  int contentHeight = 0;
  QSize sizeHint() const override { return QSize(100, contentHeight); }
  QSize minimumSizeHint() const override { return QSize(0, contentHeight); }

 protected:
  void resizeEvent(QResizeEvent*) override { grid_->placeVisible(); }

 private:
  ProfilesGrid* grid_;
};

ProfilesGrid::ProfilesGrid(state::Container& container, ProfileItem::Handlers handlers, QWidget* parent)
    : QWidget(parent), container_(container), handlers_(std::move(handlers)) {
  setObjectName(QStringLiteral("profilesGrid"));
  scroll_ = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.top = std::nullopt, .bottom = 16, .sides = 16}, this);
  // The column starts at the bar's inset; the grid starts at the content's top padding below it.
  topGap_ = new QWidget;
  scroll_->add(topGap_);
  canvas_ = new Canvas(this);
  scroll_->add(canvas_);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeVisible(); });
  itemHeight_ = itemHeightOf(this);
}

ProfilesGrid::~ProfilesGrid() = default;

void ProfilesGrid::setProfiles(QList<Profile> profiles, std::optional<qint64> currentId) {
  profiles_ = std::move(profiles);
  currentId_ = currentId;
  QSet<qint64> ids;
  for (const Profile& p : profiles_) ids.insert(p.id);
  for (auto it = built_.begin(); it != built_.end();) {
    if (!ids.contains(it.key())) {
      it.value()->deleteLater();
      it = built_.erase(it);
    } else {
      ++it;
    }
  }
  relayout();
}

void ProfilesGrid::setSpacing(double spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  relayout();
}

void ProfilesGrid::resizeEvent(QResizeEvent*) {
  scroll_->setGeometry(rect());
  topGap_->setFixedHeight(std::max(0, int(std::lround(orvia::contentTopPaddingOf(this) - orvia::appBarInsetOf(this)))));
  relayout();
}

void ProfilesGrid::relayout() {
  itemHeight_ = itemHeightOf(this);
  columns_ = profilesColumnsFor(width(), spacing_, orvia::adaptiveScale(orvia::textScaleOf(this)));
  const int rows = (static_cast<int>(profiles_.size()) + columns_ - 1) / columns_;
  const double height = rows > 0 ? rows * itemHeight_ + (rows - 1) * spacing_ : 0;
  canvas_->contentHeight = static_cast<int>(std::ceil(height));
  canvas_->setMinimumHeight(canvas_->contentHeight);
  canvas_->updateGeometry();
  placeVisible();
}

void ProfilesGrid::placeVisible() {
  const int count = static_cast<int>(profiles_.size());
  const double cellW = (canvas_->width() - (columns_ - 1) * spacing_) / columns_;
  const double rowStep = itemHeight_ + spacing_;
  // The canvas's visible band, one row more on each side.
  const int top = scroll_->verticalScrollBar()->value() - canvas_->y();
  const int bottom = top + scroll_->viewport()->height();
  const int firstRow = std::max(0, static_cast<int>(std::floor(top / rowStep)) - 1);
  const int lastRow = static_cast<int>(std::floor(bottom / rowStep)) + 1;
  QSet<qint64> keep;
  for (int index = firstRow * columns_; index < count && index < (lastRow + 1) * columns_; ++index) {
    const Profile& p = profiles_[index];
    keep.insert(p.id);
    ProfileItem* item = built_.value(p.id);
    if (!item) {
      item = new ProfileItem(container_, p, currentId_, handlers_, itemHeight_, canvas_);
      built_.insert(p.id, item);
    } else {
      item->setProfile(p, currentId_);
    }
    const int row = index / columns_;
    const int column = index % columns_;
    item->setGeometry(QRectF(column * (cellW + spacing_), row * rowStep, cellW, itemHeight_).toRect());
    if (!item->isVisible()) item->show();
  }
  // Cards out of view are hidden, not destroyed: scrolling back costs no rebuild.
  for (auto it = built_.begin(); it != built_.end(); ++it)
    if (!keep.contains(it.key())) it.value()->hide();
  schedulePrebuild();
}

void ProfilesGrid::schedulePrebuild() {
  if (prebuildQueued_ || built_.size() >= profiles_.size()) return;
  prebuildQueued_ = true;
  QPointer<ProfilesGrid> self = this;
  // A few cards per turn of the event loop once the page is shown, so that scrolling later
  // finds them built.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->prebuildQueued_ = false;
    int made = 0;
    for (const Profile& p : self->profiles_) {
      if (made >= 6) break;
      if (self->built_.contains(p.id)) continue;
      auto* item = new ProfileItem(self->container_, p, self->currentId_, self->handlers_, self->itemHeight_, self->canvas_);
      item->hide();
      self->built_.insert(p.id, item);
      ++made;
    }
    if (made > 0) self->schedulePrebuild();
  });
}

std::vector<ProfileItem*> ProfilesGrid::builtItems() const {
  std::vector<ProfileItem*> out;
  for (const Profile& p : profiles_)
    if (ProfileItem* item = built_.value(p.id); item && !item->isHidden()) out.push_back(item);
  return out;
}

ProfileItem* ProfilesGrid::itemFor(qint64 id) const { return built_.value(id); }

void ProfilesGrid::reveal(qint64 id) {
  for (int i = 0; i < profiles_.size(); ++i) {
    if (profiles_[i].id != id) continue;
    const int y = static_cast<int>((i / columns_) * (itemHeight_ + spacing_)) + canvas_->y();
    scroll_->ensureVisible(0, y + static_cast<int>(itemHeight_ / 2), 0, static_cast<int>(itemHeight_));
    placeVisible();
    return;
  }
}

// ---- ProfilesView ----

ProfilesView::ProfilesView(state::Container& container, bool inSheet, QWidget* parent)
    : QWidget(parent), container_(container), inSheet_(inSheet) {
  setObjectName(QStringLiteral("profilesView"));
  setProperty(manager::kProfilesPageProperty, true);
  const AppLocalizations t;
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
  lifetime_ += container_.listen(
      state::profilesStateProvider, [this](const std::optional<ProfilesState>&, const ProfilesState&) { refresh(); }, false);
  lifetime_ += container_.listen(
      state::loadingProvider(LoadingTag::profiles), [this](const std::optional<bool>&, const bool&) { refresh(); }, false);
  lifetime_ += container_.listen(
      state::viewModeProvider, [this](const std::optional<ViewMode>&, const ViewMode&) { refresh(); }, false);
  refresh();
}

ProfilesView::~ProfilesView() { lifetime_.end(); }

void ProfilesView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void ProfilesView::refresh() {
  const ProfilesState s = container_.read(state::profilesStateProvider);
  ScaffoldConfig config = scaffold_->config();
  const bool loading = container_.read(state::loadingProvider(LoadingTag::profiles));
  if (config.isLoading != loading) {
    config.isLoading = loading;
    scaffold_->setConfig(config);
  }
  grid_->setSpacing(profilesSpacing(container_.read(state::viewModeProvider), orvia::textScaleOf(this)));
  grid_->setProfiles(s.profiles, s.currentProfileId);
  switcher_->setState(false, s.profiles.isEmpty(), false);
}

void ProfilesView::select(qint64 id) {
  container_.notifier(state::currentProfileIdProvider).setState(id);
}

void ProfilesView::runMenu(const Profile& profile, ProfileMenuAction action) {
  switch (action) {
    case ProfileMenuAction::edit:
      if (profile.type == ProfileType::custom) showCustomProfileSheet(this, container_, profile.id);
      else openEditPage(profile);
      break;
    case ProfileMenuAction::rename: (void)renameProfile(this, container_, profile); break;
    case ProfileMenuAction::runtimeConfig: showPreviewProfile(this, container_, profile); break;
    case ProfileMenuAction::extend:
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
    default: break;
  }
}

QCoro::Task<void> ProfilesView::syncProfile(Profile profile) {
  if (profile.type != ProfileType::url) co_return;
  state::Container* c = &container_;
  co_await state::GlobalState::instance().loadingRun<bool>(
      [c, profile]() -> QCoro::Task<bool> {
        co_await c->notifier(actions::profilesActionProvider).updateProfile(profile, true);
        co_return true;
      },
      LoadingTag::profiles);
}

void ProfilesView::openEditPage(const Profile& profile) {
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
  AppPath* paths = container_.read(actions::actionEnvProvider)->paths;
  const auto saved = co_await state::GlobalState::instance().safeRun<bool>(
      [profile, paths]() -> QCoro::Task<bool> {
        const QString path = co_await profileFile(profile.id, false, *paths);
        QByteArray bytes = co_await runInWorker([path] {
          QFile file(path);
          if (!file.open(QIODevice::ReadOnly)) throw FileSystemException(QStringLiteral("Cannot read the profile file"), path);
          return file.readAll();
        });
        const auto location = co_await manager::Picker::instance().saveFile(
            profileExportFileName(profile.id, profile.label, profile.url), std::move(bytes));
        co_return location.has_value();
      },
      AppLocalizations().tip());
  if (saved == true && self) manager::dialogs().showBanner(AppLocalizations().exportSuccess(), manager::BannerLevel::success);
}

QCoro::Task<void> ProfilesView::deleteProfile(Profile profile) {
  QPointer<ProfilesView> self = this;
  const AppLocalizations t;
  const QList<Profile> users = co_await container_.notifier(actions::profilesActionProvider).providerUsers(profile);
  if (!self) co_return;
  manager::MessageOptions options;
  options.title = t.tip();
  options.destructive = true;
  options.confirmText = t.delete_();
  const auto answer = co_await manager::dialogs().showMessage(profileDeleteMessage(profile, users, t), options);
  if (answer != true || !self) co_return;
  co_await container_.notifier(actions::profilesActionProvider).deleteProfile(profile.id);
}

}  // namespace veldra
