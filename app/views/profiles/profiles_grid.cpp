// The profiles page's cards and their grid: a unit apart from the page and its menu flows,
// as the two together were over a unit's worth of compile time.
#include "views/profiles/profiles_view.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "orvia_ui/runtime/page_storage.h"
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "actions/action_env.h"
#include "base/async.h"
#include "components/active_polling.h"
#include "components/app_glyphs.h"
#include "components/chip_title.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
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

namespace veldra {

namespace {

// There is no default case, so a compiler can warn when a new action lacks a label. The return
// after the switch serves only a value outside the enumeration.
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

// Must be extended together with menuLabel(): an action missing here would show its label beside
// an empty glyph.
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

// Card height: headline line + 4 + footnote line + 20, at the context's text scale.
double itemHeightOf(const orvia::ThemeContext& context) {
  // With a headline line of 22 and a footnote line of 16 the height is 22 + 4 + 16 + 20 = 62.
  // ProfileRow centres the same two lines with the same gap of 4, so the 20 ends up as about 10
  // above and 10 below; change the two together.
  const orvia::ThemeDataPtr theme = orvia::Theme::of(context);
  return orvia::laidOutTextStyle(context, orvia::themeTextStyle(*theme, orvia::AppTextStyle::headline)).lineHeight() + 4 +
         orvia::laidOutTextStyle(context, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote)).lineHeight() + 20;
}

// One line of lighter footnote text, cut with an ellipsis.
class FootnoteLine : public QWidget {
 public:
  FootnoteLine(QString text, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), theme_(this, [this] {
          // The size hint depends on the scaled text style, so a theme change needs a new layout
          // as well as a repaint.
          updateGeometry();
          update();
        }) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The accessible name holds the full text, also when the painted line is cut.
    setAccessibleName(text_);
  }
  const QString& text() const { return text_; }
  QSize sizeHint() const override {
    // Rounded up, so that a fractional width or line height never clips the last pixel. ProfileRow
    // takes only the height from this hint and gives the line whatever width is left.
    const orvia::TextStyle s = style();
    return QSize(static_cast<int>(std::ceil(orvia::textLineWidth(text_, s))), static_cast<int>(std::ceil(s.lineHeight())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const orvia::TextStyle s = style();
    p.setFont(s.toFont());
    // Cut at paint time against the current width, so a resize needs no stored state and a wider
    // card shows more of the text again.
    const QString shown = QFontMetricsF(p.font()).elidedText(text_, Qt::ElideRight, width());
    orvia::drawTextLine(p, QPointF(0, 0), shown, s);
  }

 private:
  // Worked out on each call from the current theme and text scale. Nothing is cached, so the theme
  // callback has nothing to refresh before it repaints.
  orvia::TextStyle style() const {
    const orvia::ThemeDataPtr theme = orvia::Theme::of(theme_);
    orvia::TextStyle s = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote));
    s.color = theme->colorScheme().onSurface.toQColor();
    return s.toLighter();
  }
  QString text_;
  orvia::WidgetThemeContext theme_;
};

// The row inside a card: title over subtitle on the left, the trailing part on the right.
class ProfileRow : public QWidget {
 public:
  // Takes the three widgets over as children. The trailing one may be null; title and subtitle
  // must not be, as place() reads their size hints unchecked.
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
  // Lays out from the right edge inwards. In a row 300 wide with a trailing part of 40, the right
  // limit goes 284, 244, 234, and the text gets 234 - 16 = 218. An empty trailing row has a width
  // of 0 but still costs the gap of 10, which leaves 258.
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
    // A card narrower than its trailing part and paddings gives the text a width of 0 instead of a
    // negative one.
    const int w = std::max(0, right - kPad);
    const int th = title_->sizeHint().height();
    const int sh = subtitle_->sizeHint().height();
    // Title, gap and subtitle are centred as one block, so a row taller than its text keeps equal
    // space above and below.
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
  // Becomes the parent of the parts, which callers create without one. An empty list is allowed
  // and gives a size of 0 by 0.
  explicit TrailingRow(std::vector<QWidget*> parts, QWidget* parent = nullptr) : QWidget(parent), parts_(std::move(parts)) {
    for (QWidget* w : parts_) w->setParent(this);
  }
  QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QWidget* part : parts_) {
      const QSize s = part->sizeHint();
      // The gap goes before each part but the first: widths of 30 and 24 give 30 + 8 + 24 = 62.
      // resizeEvent() steps by the same 8, so the hint and the placement have to change together.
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
  // With no current profile the optional is empty and no card is selected.
  selected_ = currentId && *currentId == profile_.id;
  theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
    // After the change has reached every dependant, not inside its notification.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  });
  rebuild();
}

// The container's listeners capture a bare `this`, so they are ended before the members they use
// are destroyed.
ProfileItem::~ProfileItem() {
  watches_.end();
  lifetime_.end();
}

// Builds the whole card anew from profile_, selected_, updating_, groupsCount_ and height_, then
// swaps it for the old one. Whatever changes one of these calls this instead of patching widgets
// in place. The old listeners are ended first, so a card rebuilt many times still has one set of
// them.
void ProfileItem::rebuild() {
  watches_.end();
  const QString key = profileUpdatingKey(profile_.id);
  updating_ = container_.read(state::isUpdatingProvider(key));
  watches_ += container_.listen(state::isUpdatingProvider(key), [this](const std::optional<bool>&, const bool& on) {
    // Stops a notification that carries the value just read from starting another rebuild, which
    // would listen again and could go round without end.
    if (on == updating_) return;
    updating_ = on;
    rebuild();
  });
  // Only custom profiles show a number of groups, so the other types do not listen for it.
  if (profile_.type == ProfileType::custom) {
    watches_ += container_.listen(
        state::profileGroupsCountProvider(profile_.id),
        [this](const std::optional<state::AsyncValue<qint64>>&, const state::AsyncValue<qint64>& value) {
          // While there is no value the count is empty and the chip is left out, rather than
          // showing a zero.
          const std::optional<int> count =
              value.valueOrNull() ? std::optional<int>(static_cast<int>(*value.valueOrNull())) : std::nullopt;
          if (count == groupsCount_) return;
          groupsCount_ = count;
          rebuild();
        },
        false);
    // Picks up a count that is already there, so the first build can show the chip at once. If
    // there is none yet, the last known count stays until the listener reports.
    if (auto v = container_.read(state::profileGroupsCountProvider(profile_.id)).valueOrNull()) groupsCount_ = static_cast<int>(*v);
  }

  const AppLocalizations t;
  std::optional<QDateTime> expire;
  // Only a remote profile with subscription data can pass an expiry date to the title.
  if (profile_.type == ProfileType::url && profile_.subscriptionInfo) expire = profile_.subscriptionInfo->expireDate();
  title_ = new ChipTitle(ChipTitleConfig{.title = profile_.realLabel(), .expire = expire});
  auto* subtitle = new FootnoteLine(profileSubtitle(profile_, t), nullptr);
  subtitle->setObjectName(QStringLiteral("profileSubtitle"));

  std::vector<QWidget*> parts;
  // Chooses what stands at the right. A custom profile shows its group count, or nothing until
  // that is known, and never the spinner. The others show the spinner during an update and the
  // time of the last update otherwise. A selected card gets the tick after it, in every case.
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
    // This object name and those of the time and the chip are what trailingText() looks up, so
    // rename them on both sides.
    spinner->setObjectName(QStringLiteral("profileUpdating"));
    parts.push_back(spinner);
  } else {
    const orvia::ThemeDataPtr theme = orvia::Theme::of(*theme_);
    // The time text paints its style as given: laid out here, and built again on a change.
    orvia::TextStyle style = orvia::laidOutTextStyle(*theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote));
    // The colour is fixed into the style here. The theme callback's rebuild is what gives the text
    // a new colour after a theme change.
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
  // The press handler is held by the card, so it checks a guarded pointer before it calls back
  // into the item.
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
  // Deleted from the event loop and not at once, because a press on the old card can lead here
  // through the selection, and that card must outlive its own handler.
  if (region_) region_->deleteLater();
  region_ = region;
  card_ = card;
  // The item may have its final size already and then gets no further resize event, so the new
  // region is sized here. It must also be shown explicitly, as a child added to a visible parent
  // starts hidden.
  region_->setGeometry(rect());
  region_->show();
}

// Turns the entries for this profile type into popup items. During an update the list is empty, so
// that no action can be started on a profile that is being replaced. The list is fixed when the
// card is built; the rebuild on an updating change keeps it current.
std::vector<orvia::PopupMenuItemPtr> ProfileItem::menuItems() const {
  if (updating_) return {};
  const AppLocalizations t;
  QPointer<const ProfileItem> self = this;
  // A std::function and not a plain lambda, because it calls itself for the children. It captures
  // locals by reference, which holds only because it does not leave this call.
  std::function<orvia::PopupMenuItemPtr(const ProfileMenuEntry&)> make = [&](const ProfileMenuEntry& e) {
    orvia::PopupMenuItem item{.label = menuLabel(e.action, t), .glyph = menuGlyph(e.action)};
    item.destructive = e.action == ProfileMenuAction::remove;
    // Only an entry without children gets a handler; one with children just opens its submenu.
    if (e.children.empty()) {
      // Copied out of the entry: the entry list is a temporary that is gone by the time the user
      // picks something.
      const auto action = e.action;
      item.onSelected = [self, action] {
        // Passes the item's profile as it is at the moment of the choice, not a copy made with the
        // menu.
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

// Reports what the right side shows, looked up by object name in the order spinner, time, chip.
// With none of them, as for a custom profile whose count is unknown, the result is empty.
QString ProfileItem::trailingText() const {
  if (findChild<QWidget*>(QStringLiteral("profileUpdating"))) return QStringLiteral("updating");
  if (auto* time = dynamic_cast<LastUpdateTimeText*>(findChild<QWidget*>(QStringLiteral("profileLastUpdate"))))
    return time->text();
  if (auto* chip = findChild<QWidget*>(QStringLiteral("groupsCountChip"))) return chip->accessibleName();
  return {};
}

// Leaves selected_ alone. The tick moves when the grid passes the new current id back through
// setProfile().
void ProfileItem::tap() {
  if (handlers_.onSelect) handlers_.onSelect(profile_.id);
}

// Called for each placed card on every scroll step, so the comparison matters: without it,
// scrolling would rebuild all cards in view. The profile's id should stay the same, since the grid
// files the card under it and the object name is set once.
void ProfileItem::setProfile(const Profile& profile, std::optional<qint64> currentId) {
  const bool selected = currentId && *currentId == profile.id;
  if (profile == profile_ && selected == selected_) return;
  profile_ = profile;
  selected_ = selected;
  rebuild();
}

// Returns early for the same reason as setProfile(). The height goes into the row when it is
// built, so a new one needs a rebuild.
void ProfileItem::setItemHeight(double height) {
  if (height == height_) return;
  height_ = height;
  rebuild();
}

void ProfileItem::resizeEvent(QResizeEvent*) {
  if (region_) region_->setGeometry(rect());
}

// ---- ProfilesGrid ----

class ProfilesGrid::Canvas : public QWidget {
 public:
  explicit Canvas(ProfilesGrid* grid) : grid_(grid) {}
  // Set by ProfilesGrid::relayout() for all rows, including those whose cards are not built yet,
  // so the scroll bar has its full range from the start.
  int contentHeight = 0;
  QSize sizeHint() const override { return QSize(100, contentHeight); }
  QSize minimumSizeHint() const override { return QSize(0, contentHeight); }

 protected:
  // The cell width comes from the canvas's width, so a new width moves the cards even when the
  // number of columns stays the same.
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
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Until restoreOffset() has run, changes are not written: the bar's early positions would
  // otherwise overwrite the kept offset before it is read.
  connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
    // The page keeps the offset: a grid built again within it starts where this one stood.
    if (restored_) {
      if (orvia::PageStorageBucket* bucket = orvia::PageStorage::of(this)) bucket->write(kStorageKey, value);
    }
    placeVisible();
  });
  // The range is known only after the column is laid out, which can come later than relayout(), so
  // each change of range tries the restore again.
  connect(bar, &QScrollBar::rangeChanged, this, [this] { restoreOffset(); });
  // The cards' height and the columns follow the text scale.
  theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
    QMetaObject::invokeMethod(this, [this] { relayout(); }, Qt::QueuedConnection);
  });
  // Measured here too, since cards may be placed before the first relayout().
  itemHeight_ = itemHeightOf(*theme_);
}

void ProfilesGrid::restoreOffset() {
  // Once the cards are laid out, so that the kept offset is not clamped to an empty grid.
  QScrollBar* bar = scroll_->verticalScrollBar();
  // Waits until there are profiles and something to scroll; a short list that fits the viewport
  // stays unrestored, and so writes nothing.
  if (restored_ || profiles_.isEmpty() || bar->maximum() <= 0) return;
  // Set before the value is moved, so a nested range change cannot restore twice and the move
  // itself is written back. It is set also when no offset was kept, so that writing starts from
  // here on.
  restored_ = true;
  const orvia::PageStorageBucket* bucket = orvia::PageStorage::of(this);
  if (const auto kept = bucket ? bucket->read(kStorageKey) : std::nullopt) bar->setValue(int(std::lround(*kept)));
}

ProfilesGrid::~ProfilesGrid() = default;

// Cards are filed by profile id, so a reordered list keeps its cards and only moves them. Cards
// whose id is gone are removed; the rest take their new data in placeVisible(), the hidden ones
// not before they come into view.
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
  // The column already starts below the bar, so only the difference is added: a content padding of
  // 72 over a bar inset of 56 gives a gap of 16. It never goes below 0.
  topGap_->setFixedHeight(std::max(0, int(std::lround(orvia::contentTopPaddingOf(this) - orvia::appBarInsetOf(this)))));
  relayout();
}

// Works out height, columns and canvas size in that order, as each needs the one before, and then
// places the cards. Anything that changes the profiles, the spacing, the width or the text scale
// has to end here.
void ProfilesGrid::relayout() {
  itemHeight_ = itemHeightOf(*theme_);
  columns_ = profilesColumnsFor(width(), spacing_, orvia::adaptiveScale(theme_->textScale()));
  // Division rounded up: 7 profiles in 3 columns make (7 + 2) / 3 = 3 rows. With a card height of
  // 62 and a spacing of 16 that is 3 * 62 + 2 * 16 = 218.
  const int rows = (static_cast<int>(profiles_.size()) + columns_ - 1) / columns_;
  const double height = rows > 0 ? rows * itemHeight_ + (rows - 1) * spacing_ : 0;
  canvas_->contentHeight = static_cast<int>(std::ceil(height));
  canvas_->setMinimumHeight(canvas_->contentHeight);
  canvas_->updateGeometry();
  placeVisible();
  restoreOffset();
}

// Builds or updates the cards near the visible band, hides the others and asks for the rest to be
// built later. It runs on every scroll step, so the work for an unchanged card must stay small.
void ProfilesGrid::placeVisible() {
  const int count = static_cast<int>(profiles_.size());
  // The gaps are taken off before dividing: a canvas 968 wide with 3 columns and a spacing of 16
  // gives (968 - 32) / 3 = 312.
  const double cellW = (canvas_->width() - (columns_ - 1) * spacing_) / columns_;
  const double rowStep = itemHeight_ + spacing_;
  // The canvas's visible band, one row more on each side.
  const int top = scroll_->verticalScrollBar()->value() - canvas_->y();
  const int bottom = top + scroll_->viewport()->height();
  // With a row step of 78, a top of 160 and a bottom of 760, the band covers rows 2 to 9, and the
  // loop goes over rows 1 to 10. Above the canvas the top is negative, so the first row is held at
  // 0.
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
      item->setItemHeight(itemHeight_);
      item->setProfile(p, currentId_);
    }
    const int row = index / columns_;
    const int column = index % columns_;
    // Each position is computed from the fractional cell size and rounded last, so rounding errors
    // do not add up across columns or rows.
    item->setGeometry(QRectF(column * (cellW + spacing_), row * rowStep, cellW, itemHeight_).toRect());
    if (!item->isVisible()) item->show();
  }
  // Cards out of view are hidden, not destroyed: scrolling back costs no rebuild.
  for (auto it = built_.begin(); it != built_.end(); ++it)
    if (!keep.contains(it.key())) it.value()->hide();
  schedulePrebuild();
}

void ProfilesGrid::schedulePrebuild() {
  // At most one timer is pending, and none is started once there are as many cards as profiles.
  if (prebuildQueued_ || built_.size() >= profiles_.size()) return;
  prebuildQueued_ = true;
  QPointer<ProfilesGrid> self = this;
  // A few cards per turn of the event loop once the page is shown, so that scrolling later
  // finds them built.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared first, so that the call at the end can queue the next turn.
    self->prebuildQueued_ = false;
    int made = 0;
    for (const Profile& p : self->profiles_) {
      // With 20 profiles and 4 cards built, the remaining 16 are made in turns of 6, 6 and 4.
      if (made >= 6) break;
      if (self->built_.contains(p.id)) continue;
      auto* item = new ProfileItem(self->container_, p, self->currentId_, self->handlers_, self->itemHeight_, self->canvas_);
      // Stays hidden and without a position until placeVisible() reaches its row.
      item->hide();
      self->built_.insert(p.id, item);
      ++made;
    }
    // A turn that made nothing ends the chain. Two profiles with one id share a card, so the count
    // of cards would stay below that of profiles and the timer would otherwise repeat for ever.
    if (made > 0) self->schedulePrebuild();
  });
}

// Follows the order of the profiles, not that of the map. It tests isHidden() and not isVisible(),
// so the cards count even while the page itself is not shown; the extra rows around the visible
// band are included.
std::vector<ProfileItem*> ProfilesGrid::builtItems() const {
  std::vector<ProfileItem*> out;
  for (const Profile& p : profiles_)
    if (ProfileItem* item = built_.value(p.id); item && !item->isHidden()) out.push_back(item);
  return out;
}

// Null when the card is not built yet; a card that is returned may be hidden.
ProfileItem* ProfilesGrid::itemFor(qint64 id) const { return built_.value(id); }

void ProfilesGrid::reveal(qint64 id) {
  for (int i = 0; i < profiles_.size(); ++i) {
    if (profiles_[i].id != id) continue;
    // The integer division gives the row: index 7 in 3 columns is row 2, so with a step of 78 the
    // card starts 156 below the canvas's top.
    const int y = static_cast<int>((i / columns_) * (itemHeight_ + spacing_)) + canvas_->y();
    // Aims at the card's middle with a margin of one card height, so the whole card comes into
    // view with some space around it.
    scroll_->ensureVisible(0, y + static_cast<int>(itemHeight_ / 2), 0, static_cast<int>(itemHeight_));
    // If the card was in view already the bar does not move and sends no signal, so the cards are
    // placed here as well.
    placeVisible();
    return;
  }
}

}  // namespace veldra
