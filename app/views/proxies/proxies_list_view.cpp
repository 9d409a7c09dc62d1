/*
 * Draws the proxy groups as one scrolling surface with its own layout, hit testing, keyboard focus
 * and tooltips, without a child widget for each card or header. Provider listeners copy new values
 * into the fields, mark the layout stale where sizes may change and ask for a repaint; paintEvent
 * then runs relayout, which turns the groups into blocks_, and paints from those. Clicks, keys and
 * assistive presses end in a Hit given to activate, which sends actions to the container, and the
 * outcome returns through the listeners. Painting a card or header also subscribes to its live
 * values, and dropUnseenWatches ends the subscriptions of whatever the last paint passed over.
 */
#include "views/proxies/proxies_list_view.h"

#include <QKeyEvent>
#include <QPainterPath>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "actions/proxies_action.h"
#include "base/enum_table.h"
#include "components/app_glyphs.h"
#include "components/target_icon.h"
#include "enum/group_type.h"
#include "l10n/app_localizations.h"
#include "manager/text_input_limits.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/measure.h"
#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/page_storage.h"
#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/runtime/target_platform.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/frame_loop.h"
#include "state/providers/group_views.h"
#include "state/providers/navigation.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/proxies/proxy_selection.h"

namespace veldra {

namespace {

constexpr auto kUnfoldDuration = orvia::milliseconds(240);
constexpr auto kScrollDuration = orvia::milliseconds(300);

// Key of cardWatches_. Painting, hit testing and tooltips all build it here, so a change of format
// has to reach every place that looks a card up.
QString cardKey(const QString& group, const QString& proxy) { return group + QLatin1Char('.') + proxy; }

// Tells whether a proxy is itself a group, going by its type text. The comparison with the enum
// names is exact, so a different letter case does not count as a group.
bool isGroupTypeName(const QString& type) {
  for (auto t : {GroupType::Selector, GroupType::URLTest, GroupType::Fallback, GroupType::LoadBalance, GroupType::Relay}) {
    if (enumNameQ(t) == type) return true;
  }
  return false;
}

// For these types the user's stored pick is kept apart from the proxy in use: it shows as a pin on
// the card and as the preferred entry in the menu.
bool computedSelected(GroupType t) { return t == GroupType::URLTest || t == GroupType::Fallback; }

// Row i of count v slides from (i + 0.5) of its height above and fades in over [d/2, 0.5 + d/2].
std::pair<double, double> unfoldEntry(double t, int index, double count) {
  // Rows near the middle fade in first and the outer ones last. With count 4, row 1 has d 0.25 and
  // fades over 0.125 to 0.625, while row 0 has d 0.75 and fades over 0.375 to 0.875. At t 0.5 row
  // 0 thus has opacity 0.25 and sits a quarter of a row too high.
  const double half = count / 2;
  // The count may be fractional. With 4.1 visible rows, row 4 would get about 1.2, and the cap at
  // 1 keeps its fade ending at t 1 and not later.
  const double d = half > 0 ? std::min(1.0, std::abs(half - index - 0.5) / half) : 0;
  const double start = d / 2, end = 0.5 + d / 2;
  const double opacity = std::clamp((t - start) / (end - start), 0.0, 1.0);
  const double shift = -(index + 0.5) * (1 - t);
  return {shift, opacity};
}

}  // namespace

ProxiesListView::ProxiesListView(state::Container& container, Options options, QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
  setObjectName(QStringLiteral("proxiesListView"));
  setFocusPolicy(Qt::StrongFocus);
  ring_ = std::make_unique<orvia::FocusRingRule>(this);
  // Without tracking, Qt sends move events only while a button is held, and hover and tooltips
  // would not follow the pointer.
  setMouseTracking(true);
  // Qt no longer clears the widget before painting, so paintEvent has to cover the whole rect
  // itself; it starts by filling it with the page colour.
  setAttribute(Qt::WA_OpaquePaintEvent);
  theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
    // Dropping the style makes the next relayout measure the fonts again, and the row heights in
    // metrics_ with them.
    style_.reset();
    layoutStale_ = true;
    update();
  });
  // Has to exist before the wheel input and the scrollbar, which are both built on it.
  position_ = std::make_unique<orvia::ScrubbableScrollPosition>(orvia::FrameClock::of(this),
                                                                orvia::defaultScrollPhysics(orvia::hostTargetPlatform()));
  orvia::InitialPixelsInRange::mixInto(*position_);
  wheel_ = std::make_unique<orvia::WheelScrollInput>(*position_);
  bar_ = std::make_unique<orvia::ScrollBehaviorBar>(this, *position_, position_.get());
  kitSubs_.push_back(position_->listen([this] {
    // Nothing is written before restoreOffset has run; a position change during the first layouts
    // would otherwise overwrite the offset kept from the last visit.
    if (restored_ && options_.storageKey) {
      if (orvia::PageStorageBucket* bucket = orvia::PageStorage::of(this)) bucket->write(*options_.storageKey, position_->pixels());
    }
    repaintSoon();
  }));
  // paintEvent switches this loop on while something on screen is testing or fading, and off again
  // when a paint finds nothing that moves.
  spinner_ = std::make_unique<orvia::FrameLoop>(orvia::FrameClock::of(this), orvia::milliseconds(1000), [this] { repaintSoon(); });

  if (options_.singleGroup) {
    const QString name = *options_.singleGroup;
    lifetime_ += container_.listen(
        state::proxiesTabStateProvider,
        [this, name](const std::optional<ProxiesTabState>&, const ProxiesTabState& tab) {
          // Every page of the tab layout hears every change: look near the group's last place
          // first, and leave the page alone when its group did not change.
          ProxiesListState one;
          // The page gets a list state holding just its own group, marked as unfolded, so layout,
          // painting and hit testing can share the code of the full list. If the group is missing,
          // the state stays without groups and the page shows an empty background.
          one.proxyCardType = tab.proxyCardType;
          const qsizetype at = indexOfGroup(tab.groups, name, groupHint_);
          if (at >= 0) {
            groupHint_ = at;
            one.groups.append(tab.groups[at]);
          }
          one.currentUnfoldSet = {name};
          if (one != state_) applyState(one);
        },
        true);
  } else {
    lifetime_ += container_.listen(
        state::proxiesListStateProvider,
        [this](const std::optional<ProxiesListState>&, const ProxiesListState& next) { applyState(next); }, true);
  }
  lifetime_ += container_.listen(
      state::proxiesStyleSettingProvider,
      [this](const std::optional<ProxiesStyleProps>&, const ProxiesStyleProps& s) {
        layout_ = s.layout;
        iconStyle_ = s.iconStyle;
        // The column count and the card layout depend on this setting, so the blocks have to be
        // placed again.
        layoutStale_ = true;
        repaintSoon();
      },
      true);
  lifetime_ += container_.listen(
      state::viewModeProvider,
      [this](const std::optional<ViewMode>&, const ViewMode& mode) {
        viewMode_ = mode;
        layoutStale_ = true;
        repaintSoon();
      },
      true);
  lifetime_ += container_.listen(
      state::delayTestingGroupsProvider,
      [this](const std::optional<QSet<QString>>&, const QSet<QString>& groups) {
        // Only the look of the headers depends on this set, not their size, so the layout stays
        // valid.
        testingGroups_ = groups;
        repaintSoon();
      },
      true);
}

// The listeners capture this, so the subscriptions are let go here, while the members their
// callbacks write to still exist.
ProxiesListView::~ProxiesListView() {
  ring_.reset();
  lifetime_.end();
  cardWatches_.clear();
  groupWatches_.clear();
}

// Tries the hinted place and its two neighbours before scanning the whole list, and returns -1
// when the name is absent. With hint 5 and one earlier group gone, the second try at 4 finds it. A
// hint out of range costs nothing but the scan.
qsizetype ProxiesListView::indexOfGroup(const Groups& groups, const QString& name, qsizetype hint) {
  // A search that drops or brings back groups before this one moves it by a few places.
  for (qsizetype d : {0, -1, 1}) {
    const qsizetype i = hint + d;
    if (i >= 0 && i < groups.size() && groups[i].name == name) return i;
  }
  for (qsizetype i = 0; i < groups.size(); ++i) {
    if (groups[i].name == name) return i;
  }
  return -1;
}

// Takes over a new state and starts the fold animations it calls for. The old unfold set is copied
// before state_ is replaced, as handleUnfold needs both. Pruning comes first, so groups that have
// gone are not animated.
void ProxiesListView::applyState(const ProxiesListState& next) {
  const QSet<QString> previous = state_.currentUnfoldSet;
  // With no groups and no controllers there is nothing to animate from; relayout then creates the
  // controllers already at their end values.
  const bool first = state_.groups.isEmpty() && controllers_.isEmpty();
  state_ = next;
  layoutStale_ = true;
  pruneGroupState();
  if (!first) handleUnfold(previous, next.currentUnfoldSet);
  repaintSoon();
}

// Returns the unfold animation of a group, creating it at first use. A new one starts at 1 or 0
// according to the current unfold set, so a group that appears already open does not play its
// opening. The controller is held by a shared pointer, so the reference stays good when other
// groups are added to controllers_.
orvia::AnimationController& ProxiesListView::controllerOf(const QString& name) {
  auto it = controllers_.find(name);
  if (it == controllers_.end()) {
    auto controller = std::make_shared<orvia::AnimationController>(orvia::FrameClock::of(this),
                                                                    orvia::AnimationController::Options{});
    controller->setValue(state_.currentUnfoldSet.contains(name) ? 1 : 0);
    // Added after setValue, so the starting value does not ask for a repaint. The subscription is
    // stored in the same entry as the controller and goes with it when the group is pruned.
    auto repaint = std::make_shared<Subscription>(controller->listen([this] { repaintSoon(); }));
    it = controllers_.insert(name, UnfoldMotion{controller, std::move(repaint)});
  }
  return *it->controller;
}

// Forgets animations and icons that no present group uses. Icons are filed by the icon string and
// not by group, so one shared by two groups stays until both are gone. A group that comes back
// later gets a new controller at its end value.
void ProxiesListView::pruneGroupState() {
  QSet<QString> names, icons;
  for (const Group& g : state_.groups) {
    names.insert(g.name);
    icons.insert(g.icon);
  }
  for (auto it = controllers_.begin(); it != controllers_.end();) it = names.contains(it.key()) ? std::next(it) : controllers_.erase(it);
  for (auto it = icons_.begin(); it != icons_.end();) it = icons.contains(it.key()) ? std::next(it) : icons_.erase(it);
}

// Animates just the groups whose membership changed: from {A, B} to {B, C}, C runs forward, A runs
// in reverse and B is left alone. A group without a controller is skipped, because controllerOf
// will create it in the right end state.
void ProxiesListView::handleUnfold(const QSet<QString>& previous, const QSet<QString>& next) {
  const auto duration = orvia::motionDuration(*theme_, kUnfoldDuration);
  for (const QString& name : next) {
    if (previous.contains(name) || !controllers_.contains(name)) continue;
    auto& c = controllerOf(name);
    c.setDuration(duration);
    c.forward();
  }
  for (const QString& name : previous) {
    if (next.contains(name) || !controllers_.contains(name)) continue;
    auto& c = controllerOf(name);
    c.setDuration(duration);
    c.reverse();
  }
}

// Offset of the first block from the widget's top. Layout, painting, hit testing and focus all add
// it to the content positions, so they have to take it from here.
double ProxiesListView::topPadding() const {
  if (options_.topPadding) return *options_.topPadding;
  return options_.singleGroup ? 0 : orvia::contentTopPaddingOf(this);
}

// Takes off a margin of 16 on both sides, then shares the rest. At width 832 with two columns and
// spacing 16, 800 is usable and a column is 392 wide; columnX puts the second at 424, so it ends
// at 816, 16 short of the edge.
double ProxiesListView::columnWidth() const {
  const double usable = std::max(0.0, width() - 32.0);
  const int n = columns_.groupColumns;
  return std::max(0.0, (usable - (n - 1) * columns_.spacing) / n);
}

double ProxiesListView::columnX(int column) const { return 16 + column * (columnWidth() + columns_.spacing); }

// An unfold animation asks for a repaint without marking the layout stale, so between frames
// callers get the blocks as last painted. The size check catches a group list that no longer
// matches the blocks.
void ProxiesListView::ensureLayout() {
  if (layoutStale_ || blocks_.size() != static_cast<std::size_t>(state_.groups.size())) relayout();
}

// Rebuilds blocks_, the scroll range and, when dropped, the style. Fonts come first because the
// row extents depend on metrics_, and the columns come before the blocks because they decide the
// number of rows.
void ProxiesListView::relayout() {
  layoutStale_ = false;
  if (!style_) {
    // Fonts and line heights at the text scale above the list; a new theme or scale drops them.
    const orvia::ThemeDataPtr theme = orvia::Theme::of(*theme_);
    const double scale = theme_->textScale();
    orvia::Measure measure(scale, [theme](orvia::AppTextStyle s) { return orvia::themeTextStyle(*theme, s); });
    metrics_ = ProxiesMetrics(ProxiesLineHeights::of(measure));
    style_ = std::make_unique<ProxiesPaintStyle>(ProxiesPaintStyle::of(*theme, scale));
  }
  const double spacing = options_.singleGroup ? 8 : cardSpacingOf(this, viewMode_);
  if (options_.singleGroup) {
    columns_ = {1, tabColumnsOf(width(), layout_), spacing};
  } else {
    columns_ = listColumnsOf(width(), viewMode_, layout_, spacing);
  }
  const int n = columns_.groupColumns;
  // Holds the height filled so far in each column. Groups go to the columns in turn, whatever
  // their height: with two columns, groups 0 and 2 share the first, and the top of group 2 is the
  // height of group 0 plus the spacing.
  std::vector<double> running(static_cast<std::size_t>(n), 0.0);
  blocks_.clear();
  blocks_.reserve(static_cast<std::size_t>(state_.groups.size()));
  const double rowExtent = metrics_.getRowExtent(state_.proxyCardType);
  for (int i = 0; i < state_.groups.size(); ++i) {
    const Group& g = state_.groups[i];
    Block b;
    b.index = i;
    b.column = i % n;
    b.top = running[static_cast<std::size_t>(b.column)];
    b.rows = rowCountOf(g.all.size(), columns_.proxyColumns);
    if (options_.singleGroup) {
      b.unfold = 1;
    } else {
      auto& c = controllerOf(g.name);
      const double t = c.value();
      // When closing, t runs from 1 to 0, so the ease-in curve is walked backwards and the fold
      // also starts fast and ends slowly, like the opening.
      b.unfold = c.status() == orvia::AnimationStatus::reverse ? orvia::curves::easeInCubic().transform(t)
                                                                 : orvia::curves::easeOutCubic().transform(t);
    }
    // Four rows of extent 60 at half unfold take (240 + 2) * 0.5 = 121. A group without rows gets
    // 0, without the extra 2, so nothing opens under its header.
    b.rowsExtent = b.rows > 0 ? (b.rows * rowExtent + 2) * b.unfold : 0;
    running[static_cast<std::size_t>(b.column)] += headerHeight() + b.rowsExtent + (options_.singleGroup ? 0 : spacing);
    blocks_.push_back(b);
  }
  const double tallest = running.empty() ? 0 : *std::max_element(running.begin(), running.end());
  contentHeight_ = topPadding() + tallest + 16 + (options_.singleGroup ? 0 : 0);
  // The range is content minus viewport and at least 0: 900 of content in a height of 600 can
  // scroll 300. It has to be set before restoreOffset, whose jump is made within this range.
  position_->applyDimensions(height(), 0, std::max(0.0, contentHeight_ - height()), devicePixelRatioF());
  restoreOffset();
}

void ProxiesListView::restoreOffset() {
  // Once the groups are laid out, so that the kept offset is not clamped to an empty list.
  if (restored_ || state_.groups.isEmpty() || height() <= 0) return;
  // Set even when there is no key or no kept value, so this runs once in the widget's life. From
  // here on the position listener may write to the page storage.
  restored_ = true;
  if (!options_.storageKey) return;
  orvia::PageStorageBucket* bucket = orvia::PageStorage::of(this);
  const auto kept = bucket ? bucket->read(*options_.storageKey) : std::nullopt;
  if (!kept) return;
  position_->jumpWithin(*kept);
}

// Scroll offset of a group's header. It is worked out from the set of open groups and not from the
// animated blocks_, so during a fold it can differ from where the header is painted at that
// moment. When nothing can scroll the answer is 0.
double ProxiesListView::groupOffset(const QString& name) const {
  if (!position_->hasContentDimensions() || position_->metrics().maxScrollExtent == 0) return 0;
  const GroupOffsets offsets(state_.groups, state_.currentUnfoldSet, columns_.groupColumns, columns_.proxyColumns,
                             metrics_.listHeaderHeight(), metrics_.getRowExtent(state_.proxyCardType), columns_.spacing);
  return offsets.offsetOf(name);
}

// Moves to the offset after limiting it to the scroll range, so callers may pass a target beyond
// the end. When motion is off the duration comes out as 0 and the position jumps.
void ProxiesListView::animateScrollTo(double offset) {
  if (!position_->hasContentDimensions()) return;
  const auto& m = position_->metrics();
  const double target = std::clamp(offset, m.minScrollExtent, m.maxScrollExtent);
  const auto duration = orvia::motionDuration(*theme_, kScrollDuration);
  if (duration.count() == 0) {
    position_->jumpTo(target);
  } else {
    position_->animateTo(target, duration, orvia::curves::easeOutCubic());
  }
}

void ProxiesListView::scrollToGroupSelected(const QString& name) {
  const auto group = getGroup(state_.groups, name);
  if (!group) return;
  // Read from the container and not from groupWatches_, because a group scrolled out of view has
  // no watch.
  const auto selected = container_.read(state::selectedProxyNameProvider(name)).value_or(QString());
  const auto r = selectedRowOffset(columns_.proxyColumns, group->all, selected, metrics_.getRowExtent(state_.proxyCardType));
  if (!r) return;
  // The row offset counts from the group's own start, so in the full list the place of the group
  // is added.
  animateScrollTo((options_.singleGroup ? 0 : groupOffset(name)) + *r);
}

// Folds or unfolds a group. state_ is not touched here: the new set goes to the action, and the
// change comes back through applyState, which starts the animation.
void ProxiesListView::toggleGroup(const QString& name) {
  // Keep the header in view before the layout changes under it.
  if (position_->hasContentDimensions()) {
    // groupOffset counts from below the top padding, so the viewport height compared with it must
    // leave the padding out too.
    const double v = std::max(0.0, height() - topPadding());
    const double top = groupOffset(name);
    const double bottom = top + metrics_.listHeaderHeight();
    if (auto target = scrollToMakeVisibleWithPadding(top, bottom, position_->pixels(), v)) {
      position_->jumpWithin(*target);
    }
  }
  QSet<QString> next = container_.read(state::unfoldSetProvider);
  if (next.contains(name)) {
    next.remove(name);
  } else {
    next.insert(name);
  }
  container_.notifier(actions::proxiesActionProvider).updateCurrentUnfoldSet(next);
}

// Looks the group up by name. Returns nothing when the group is absent, folded or has no such
// card.
std::optional<QRectF> ProxiesListView::cardRect(const QString& group, int proxyIndex) {
  ensureLayout();
  for (const Block& b : blocks_) {
    if (state_.groups[b.index].name == group) return cardRectOf(b, proxyIndex);
  }
  return std::nullopt;
}

// Place of a card at rest, in widget coordinates; the slide of an opening row is not included.
// With 3 columns, index 7 is row 2, column 1. In a column 392 wide with 2 columns of cards, the
// inner width is 372, a cell (372 - 8) / 2 = 182 wide, and the second starts 190 after the first.
std::optional<QRectF> ProxiesListView::cardRectOf(const Block& b, int proxyIndex) const {
  {
    const Group& g = state_.groups[b.index];
    if (proxyIndex < 0 || proxyIndex >= static_cast<int>(g.all.size()) || b.unfold <= 0) return std::nullopt;
    const int c = columns_.proxyColumns;
    const double rowsTop = topPadding() + b.top + headerHeight() - position_->pixels();
    const double innerX = columnX(b.column) + 10;
    const double innerW = columnWidth() - 20;
    const double cellW = (innerW - (c - 1) * 8) / c;
    const int row = proxyIndex / c, col = proxyIndex % c;
    return QRectF(innerX + col * (cellW + 8), rowsTop + row * metrics_.getRowExtent(state_.proxyCardType), cellW,
                  metrics_.getItemHeight(state_.proxyCardType));
  }
}

std::optional<QRectF> ProxiesListView::headerRect(const QString& group) {
  if (options_.singleGroup) return std::nullopt;
  ensureLayout();
  for (const Block& b : blocks_) {
    if (state_.groups[b.index].name == group) return headerRectOf(b);
  }
  return std::nullopt;
}

// A pinned header slides down its group's rows while they scroll under it.
QRectF ProxiesListView::headerRectOf(const Block& b) const {
  // For a block at top 100 with 300 of rows, scroll 250 gives inside 150 and the header stays
  // exactly at the top padding. At scroll 450 inside stops at 300, and the header is pushed up by
  // 50 along with the last rows.
  const double scroll = position_->pixels();
  // Taken from the unfold set and not from the block's height, so a closing group is unpinned at
  // once although its rows still take up space.
  const double travel = state_.currentUnfoldSet.contains(state_.groups[b.index].name) ? b.rowsExtent : 0;
  const double inside = std::clamp(scroll - b.top, 0.0, travel);
  return QRectF(columnX(b.column), topPadding() + b.top - scroll + inside, columnWidth(), metrics_.listHeaderHeight());
}

// Returns the live values of a card, subscribing to them the first time the card is painted. Each
// call marks the entry as seen, which keeps it through the next dropUnseenWatches.
ProxiesListView::CardWatch& ProxiesListView::cardWatch(const Group& group, const Proxy& proxy) {
  const QString key = cardKey(group.name, proxy.name);
  auto it = cardWatches_.find(key);
  if (it == cardWatches_.end()) {
    // The entry goes in before the listeners are added, because their callbacks look it up by key.
    // They hold the key and no reference, so a callback after the entry was erased finds nothing
    // and does no harm.
    it = cardWatches_.try_emplace(key).first;
    CardWatch& w = it->second;
    const state::DelayKey delayKey{proxy.name, group.testUrl};
    w.delay = container_.listen(
        state::delayProvider(delayKey),
        [this, key](const std::optional<std::optional<qint64>>& before, const std::optional<qint64>& v) {
          if (auto it = cardWatches_.find(key); it != cardWatches_.end()) {
            const DelayFace was = DelayFace::of(it->second.delayValue, it->second.phaseValue);
            it->second.delayValue = v;
            // The first value has no earlier one, so a card that scrolls into view shows its delay
            // at once and does not fade.
            if (before) noteFaceChange(it->second, was);
          }
          repaintSoon();
        },
        true);
    w.phase = container_.listen(
        state::delayTestPhaseProvider(delayKey),
        [this, key](const std::optional<std::optional<DelayTestPhase>>& before, const std::optional<DelayTestPhase>& v) {
          if (auto it = cardWatches_.find(key); it != cardWatches_.end()) {
            const DelayFace was = DelayFace::of(it->second.delayValue, it->second.phaseValue);
            it->second.phaseValue = v;
            if (before) noteFaceChange(it->second, was);
          }
          repaintSoon();
        },
        true);
    // Only loose cards of proxies that are groups themselves follow the proxy picked inside them,
    // which spares the other cards a third subscription.
    if (state_.proxyCardType == ProxyCardType::loose && isGroupTypeName(proxy.type)) {
      const QString type = proxy.type, name = proxy.name;
      w.real = container_.listen(
          state::realSelectedProxyStateProvider(proxy.name),
          [this, key, type, name](const std::optional<SelectedProxyState>&, const SelectedProxyState& s) {
            if (auto it = cardWatches_.find(key); it != cardWatches_.end()) {
              // A Selector whose real pick is "x" reads "Selector(x)". When the pick is empty or
              // the proxy itself, the plain type stays.
              it->second.desc = s.proxyName != name && !s.proxyName.isEmpty() ? type + QStringLiteral("(") + s.proxyName + QStringLiteral(")") : type;
            }
            repaintSoon();
          },
          true);
    }
  }
  it->second.seen = true;
  return it->second;
}

// Prepares the fade between two delay faces. It compares the faces and not the raw values, so a
// change that leaves the face the same starts nothing. The caller has to take the old face before
// it stores the new value.
void ProxiesListView::noteFaceChange(CardWatch& watch, const DelayFace& before) {
  if (DelayFace::of(watch.delayValue, watch.phaseValue) == before) return;
  if (orvia::motionDuration(*theme_, orvia::milliseconds(kDelayFaceFadeMs)).count() == 0) {
    watch.previousFace.reset();
    return;
  }
  // The fade starts with the first frame that paints the new face.
  watch.previousFace = before;
  // A negative time marks a fade that has not started; paintEvent replaces it with the time of its
  // own frame.
  watch.changedAt = orvia::Duration(-1);
}

// Subscribes to both names of a group: selectedName, the proxy in use, and storedPick, the user's
// own choice. storedPick stays optional so that no choice is told apart from an empty name.
ProxiesListView::GroupWatch& ProxiesListView::groupWatch(const Group& group) {
  auto it = groupWatches_.find(group.name);
  if (it == groupWatches_.end()) {
    it = groupWatches_.try_emplace(group.name).first;
    const QString name = group.name;
    it->second.selected = container_.listen(
        state::selectedProxyNameProvider(name),
        [this, name](const std::optional<std::optional<QString>>&, const std::optional<QString>& v) {
          if (auto it = groupWatches_.find(name); it != groupWatches_.end()) it->second.selectedName = v.value_or(QString());
          repaintSoon();
        },
        true);
    it->second.stored = container_.listen(
        state::proxyNameProvider(name),
        [this, name](const std::optional<std::optional<QString>>&, const std::optional<QString>& v) {
          if (auto it = groupWatches_.find(name); it != groupWatches_.end()) it->second.storedPick = v;
          repaintSoon();
        },
        true);
  }
  it->second.seen = true;
  return it->second;
}

// Runs after each paint. Entries that were not asked for since the last run are erased, which ends
// their subscriptions; the rest lose their mark and have to be seen again. The number of listeners
// thus follows what is on screen and not the number of proxies.
void ProxiesListView::dropUnseenWatches() {
  for (auto it = cardWatches_.begin(); it != cardWatches_.end();) {
    if (!it->second.seen) {
      it = cardWatches_.erase(it);
    } else {
      it->second.seen = false;
      ++it;
    }
  }
  for (auto it = groupWatches_.begin(); it != groupWatches_.end();) {
    if (!it->second.seen) {
      it = groupWatches_.erase(it);
    } else {
      it->second.seen = false;
      ++it;
    }
  }
}

void ProxiesListView::repaintSoon() {
  // Painting itself triggers this, when relayout moves the scroll position or a new watch gets its
  // value. Such requests are dropped, or a paint could keep asking for another.
  if (!painting_) update();
}

// Lays out, paints the visible rows, then the headers over them, and last settles what should go
// on after the frame: the spinner, the watches and the first scroll to a group.
void ProxiesListView::paintEvent(QPaintEvent*) {
  painting_ = true;
  // Done on every paint and not through ensureLayout, because a running unfold animation changes
  // the block heights without marking the layout stale.
  relayout();
  QPainter painter(this);
  const ProxiesPaintStyle& style = *style_;
  painter.fillRect(rect(), style.page);
  const double pad = topPadding();
  const double scroll = position_->pixels();
  const double viewTop = pad, viewBottom = height();
  const int c = columns_.proxyColumns;
  const double rowExtent = metrics_.getRowExtent(state_.proxyCardType);
  const double itemHeight = metrics_.getItemHeight(state_.proxyCardType);
  const double colW = columnWidth();
  const double cellW = (colW - 20 - (c - 1) * 8) / c;
  const double a = style.adaptiveScale;
  const double spin = spinner_->value();
  const double H = headerHeight();
  bool running = false;
  paintedCards_ = 0;
  floating_.clear();
  const bool singleGroup = options_.singleGroup.has_value();

  // Rows first, then the pinned headers over them, column by column.
  for (const Block& b : blocks_) {
    const double blockY = pad + b.top - scroll;
    const double blockBottom = blockY + H + b.rowsExtent;
    if (blockBottom < viewTop - 24 || blockY > viewBottom) continue;
    const Group& g = state_.groups[b.index];
    const double x = columnX(b.column);
    if (b.rowsExtent > 0) {
      GroupWatch& gw = groupWatch(g);
      const double rowsTop = blockY + H;
      // The rows background, from under the header's rounded corners down to the rows' end.
      if (!singleGroup) {
        // A square strip laid over the top of the rounded rect leaves only the lower corners
        // round.
        QPainterPath bg;
        const double r = 24 * a;
        const QRectF area(x, rowsTop - r, colW, b.rowsExtent + r);
        bg.addRoundedRect(area, r, r);
        bg.addRect(QRectF(x, rowsTop - r, colW, r));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(QRectF(x, rowsTop - r, colW, b.rowsExtent + r));
        // The two shapes overlap and a painter path fills by the odd-even rule by default, so
        // without simplified() the shared strip would stay empty.
        painter.fillPath(bg.simplified(), style.card);
        painter.restore();
      }
      painter.save();
      // The height is the part unfolded so far, so rows drawn at full size appear to be uncovered
      // as the group opens.
      painter.setClipRect(QRectF(x, std::max(rowsTop, singleGroup ? -1e9 : 0.0), colW, b.rowsExtent));
      const bool animating = b.unfold < 1;
      // At most a viewport's worth of rows takes part in the animation: with 40 rows of 60 and a
      // height of 600 the count is 10, and drawing stops at row 10. A long group costs no more to
      // open than a short one.
      const double visibleRows = std::min<double>(b.rows, height() / rowExtent);
      const int firstRow = animating ? 0 : std::max(0, static_cast<int>(std::floor((viewTop - rowsTop) / rowExtent)));
      const int lastRow = animating ? std::min(b.rows - 1, static_cast<int>(visibleRows))
                                    : std::min(b.rows - 1, static_cast<int>(std::floor((viewBottom - rowsTop) / rowExtent)));
      for (int row = firstRow; row <= lastRow; ++row) {
        double y = rowsTop + row * rowExtent;
        double opacity = 1;
        if (animating) {
          auto [shift, alpha] = unfoldEntry(b.unfold, row, visibleRows);
          // The shift is counted in rows, so it is scaled to pixels here.
          y += shift * rowExtent;
          opacity = alpha;
        }
        painter.setOpacity(opacity);
        for (int col = 0; col < c; ++col) {
          const int index = row * c + col;
          // The last row may be partly filled: 7 proxies in 3 columns end at index 6, the first
          // cell of the third row.
          if (index >= static_cast<int>(g.all.size())) break;
          const Proxy& proxy = g.all[static_cast<std::size_t>(index)];
          CardWatch& w = cardWatch(g, proxy);
          ProxyCardLook look;
          look.name = proxy.name;
          look.type = proxy.type;
          look.desc = w.desc;
          look.selected = gw.selectedName == proxy.name;
          // A pin marks the stored pick, which need not be the proxy in use, so a card can be
          // pinned without being selected.
          look.pinned = computedSelected(g.type) && gw.storedPick == proxy.name;
          look.delay = w.delayValue;
          look.phase = w.phaseValue;
          // Pointing at the delay face also counts as pointing at the card, otherwise the hover
          // look would go out there.
          look.hovered = hovered_ == Hit{HitKind::card, b.index, index} || hovered_ == Hit{HitKind::cardDelay, b.index, index};
          look.pressed = pressed_.group == b.index && pressed_.proxy == index;
          const bool cardFocused = ring_->shown() && focus_ == std::make_pair(b.index, index);
          look.focused = cardFocused && focusPart_ == 0;
          look.focusedDelay = cardFocused && focusPart_ == 1;
          look.onRows = !singleGroup;
          if (w.previousFace) {
            const orvia::Duration now = orvia::FrameClock::of(this).currentFrameTime();
            // The fade clock starts at the frame that first shows the new face, so f is 0 there
            // and time spent waiting for that frame does not shorten the fade.
            if (w.changedAt.count() < 0) w.changedAt = now;
            const double f = double((now - w.changedAt).count()) / double(orvia::milliseconds(kDelayFaceFadeMs).count());
            if (f >= 1) {
              w.previousFace.reset();
            } else {
              look.previousFace = w.previousFace;
              look.faceFade = f;
              running = true;  // frames go on until the fade ends
            }
          }
          if (look.phase == DelayTestPhase::running) running = true;
          const QRectF cell(x + 10 + col * (cellW + 8), y, cellW, itemHeight);
          paintProxyCard(painter, cell, look, state_.proxyCardType, metrics_, style, spin);
          ++paintedCards_;
        }
      }
      painter.setOpacity(1);
      painter.restore();
    }
  }
  if (!singleGroup) {
    for (const Block& b : blocks_) {
      const double blockY = pad + b.top - scroll;
      const double extent = H + b.rowsExtent;
      if (blockY + extent < viewTop || blockY > viewBottom) continue;
      const Group& g = state_.groups[b.index];
      const bool unfolded = state_.currentUnfoldSet.contains(g.name);
      const double travel = unfolded ? b.rowsExtent : 0;
      const double inside = unfolded ? std::clamp(scroll - b.top, 0.0, std::max(0.0, travel)) : 0;
      const double bScroll = unfolded ? std::max(0.0, scroll - b.top) : 0;
      // Both values grow over the first 16 of scrolling into the group, but lift also falls again
      // over the last 16. With 300 of rows, bScroll 8 gives 0.5 for both; bScroll 296 gives
      // floating 1 and lift 4 / 16 = 0.25.
      const double floating = std::clamp(bScroll / 16, 0.0, 1.0);
      const double lift = std::clamp(std::min(bScroll, travel - bScroll) / 16, 0.0, 1.0);
      const QRectF header(columnX(b.column), blockY + inside, colW, H);
      floating_.insert(g.name, floating);
      if (inside > 0) {
        // Hides the rows that pass beneath the pinned header's rounded corners.
        painter.fillRect(QRectF(header.left(), header.top() - 1, header.width(), H / 2 + 1), style.page);
      }
      // Folded groups get here too, so their selected name is watched although none of their cards
      // is.
      GroupWatch& gw = groupWatch(g);
      GroupHeaderLook look;
      look.name = g.name;
      look.selected = gw.selectedName;
      look.typeName = enumNameQ(g.type);
      look.expanded = unfolded;
      look.testing = testingGroups_.contains(g.name);
      look.unfoldCompleted = b.unfold >= 1;
      look.floating = floating;
      look.lift = lift;
      look.hoveredFold = hovered_ == Hit{HitKind::fold, b.index, -1};
      const bool headerFocused = ring_->shown() && focus_ == std::make_pair(b.index, -1);
      look.focused = headerFocused && focusPart_ == 0;
      // A folded header has a single focus part, so a part number left from when it was open is
      // not drawn.
      if (headerFocused && unfolded && focusPart_ > 0) {
        look.focusedPart = focusPart_ == 1 ? GroupHeaderLook::Part::scrollToSelected : GroupHeaderLook::Part::delayTest;
      }
      look.iconStyle = iconStyle_;
      if (look.testing) running = true;
      // A reference into icons_, so the source made here is stored and later paints reuse it, also
      // for other groups with the same icon.
      std::shared_ptr<TargetIconSource>& icon = icons_[g.icon];
      if (!icon) icon = std::make_shared<TargetIconSource>(g.icon, [this] { repaintSoon(); });
      paintGroupHeader(painter, header, look, icon.get(), style, spin);
    }
  }
  // Cleared before the spinner is switched, so that a repaint asked for from here on is not
  // dropped.
  painting_ = false;
  anyRunning_ = running;
  spinner_->setRunning(running);
  dropUnseenWatches();
  if (!firstShown_ && options_.groupName && !state_.groups.isEmpty()) {
    firstShown_ = true;
    const QString name = *options_.groupName;
    // The jump waits until the frame is over, as it moves the position this paint was drawn from.
    // It also comes after restoreOffset, so the requested group wins over the kept offset. The
    // QPointer covers a list deleted before the callback runs.
    orvia::FrameClock::of(this).addPostFrameCallback([self = QPointer<ProxiesListView>(this), this, name] {
      if (!self || !position_->hasContentDimensions()) return;
      position_->jumpWithin(groupOffset(name));
    });
  }
}

void ProxiesListView::resizeEvent(QResizeEvent*) {
  // The blocks are placed by the next paint or hit test, so several resizes before it cost a
  // single layout.
  layoutStale_ = true;
  update();
}

void ProxiesListView::wheelEvent(QWheelEvent* e) {
  hideTooltip();
  // An event the list does not use is ignored, so Qt passes it on to the parent widget.
  wheel_->handle(*e) ? e->accept() : e->ignore();
}

// Over the layout of the last paint (what the user sees); laid out again only after a change.
ProxiesListView::Hit ProxiesListView::hitAt(QPointF point) {
  ensureLayout();
  const double pad = topPadding();
  const double scroll = position_->pixels();
  const double H = headerHeight();
  if (!options_.singleGroup) {
    // Headers first: pinned ones lie over rows. A header lies between its block's top and the
    // end of its rows (it slides down them when pinned): the blocks the point is outside of are
    // passed without looking their group up, so a move costs little among thousands of groups.
    const double columnW = columnWidth();
    const double headerExtent = metrics_.listHeaderHeight();
    for (const Block& b : blocks_) {
      const double left = columnX(b.column);
      const double top = pad + b.top - scroll;
      if (point.x() < left || point.x() > left + columnW || point.y() < top ||
          point.y() > top + std::max(0.0, b.rowsExtent) + headerExtent)
        continue;
      const Group& g = state_.groups[b.index];
      const std::optional<QRectF> header = headerRectOf(b);
      if (!header->contains(point)) continue;
      GroupHeaderLook look;
      look.expanded = state_.currentUnfoldSet.contains(g.name);
      const GroupHeaderHits hits = groupHeaderHits(*header, look);
      // The buttons lie inside the header, so they are tested first; the header as a whole is the
      // answer for the space around them.
      if (hits.fold.contains(point)) return {HitKind::fold, b.index, -1};
      if (hits.delayTest && hits.delayTest->contains(point)) return {HitKind::delayTest, b.index, -1};
      if (hits.scrollToSelected && hits.scrollToSelected->contains(point)) return {HitKind::scrollToSelected, b.index, -1};
      return {HitKind::header, b.index, -1};
    }
  }
  // Rows that have scrolled under the top padding are not to be hit. Headers were tested before
  // this, since they are not bound to it.
  if (point.y() < pad) return {};
  const int c = columns_.proxyColumns;
  const double rowExtent = metrics_.getRowExtent(state_.proxyCardType);
  const double cellW = (columnWidth() - 20 - (c - 1) * 8) / c;
  for (const Block& b : blocks_) {
    if (b.rowsExtent <= 0) continue;
    const double x = columnX(b.column);
    const double rowsTop = pad + b.top - scroll + H;
    if (point.x() < x || point.x() > x + columnWidth() || point.y() < rowsTop || point.y() > rowsTop + b.rowsExtent) continue;
    const int row = static_cast<int>((point.y() - rowsTop) / rowExtent);
    const double inRow = point.y() - rowsTop - row * rowExtent;
    // Falls in the gap under a card: with a row extent of 60 and cards 52 high, a point 115 down
    // is in row 1 at 55, past the card. The column test below does the same for the gap of 8
    // between cells.
    if (inRow > metrics_.getItemHeight(state_.proxyCardType)) return {};
    const int col = static_cast<int>((point.x() - x - 10) / (cellW + 8));
    if (col < 0 || col >= c || point.x() - x - 10 - col * (cellW + 8) > cellW) return {};
    const int index = row * c + col;
    const Group& g = state_.groups[b.index];
    if (index >= static_cast<int>(g.all.size())) return {};
    const auto rect = cardRectOf(b, index);
    const QString key = cardKey(g.name, g.all[static_cast<std::size_t>(index)].name);
    ProxyCardLook look;
    // The delay face is measured from what it shows, so the current delay and phase are needed to
    // know its place.
    if (auto it = cardWatches_.find(key); it != cardWatches_.end()) {
      look.delay = it->second.delayValue;
      look.phase = it->second.phaseValue;
    }
    // The target is 3 wider on both sides and 2 taller above and below than the face, which makes
    // it easier to hit.
    if (rect && delayFaceRect(*rect, state_.proxyCardType, metrics_, look, *style_).adjusted(-3, -2, 3, 2).contains(point)) {
      return {HitKind::cardDelay, b.index, index};
    }
    return {HitKind::card, b.index, index};
  }
  return {};
}

// Both indices must be valid for the current state_; activate has checked the group by then.
void ProxiesListView::select(int group, int proxy) {
  const Group& g = state_.groups[group];
  selectGroupProxy(container_, g.name, g.type, g.all[static_cast<std::size_t>(proxy)].name);
}

void ProxiesListView::testDelay(int group, int proxy) {
  const Group& g = state_.groups[group];
  const Proxy p = g.all[static_cast<std::size_t>(proxy)];
  const QString key = cardKey(g.name, p.name);
  // A card without a watch, such as a focused one scrolled out of view, passes this check and is
  // tested.
  if (auto it = cardWatches_.find(key); it != cardWatches_.end() && it->second.phaseValue) return;  // queued or running
  (void)container_.notifier(actions::proxiesActionProvider).proxyDelayTest(p, g.testUrl);
}

// The single place where a hit becomes an action, for mouse, keyboard and assistive input alike. A
// group index that no longer exists is ignored.
void ProxiesListView::activate(const Hit& hit) {
  if (hit.group < 0 || hit.group >= state_.groups.size()) return;
  // Copied, because the actions below can lead to applyState replacing state_ and the name with
  // it.
  const QString name = state_.groups[hit.group].name;
  switch (hit.kind) {
    case HitKind::none:
      return;
    case HitKind::header:
    case HitKind::fold:
      toggleGroup(name);
      return;
    case HitKind::scrollToSelected:
      scrollToGroupSelected(name);
      return;
    case HitKind::delayTest:
      // A second request is ignored while the group is still being tested.
      if (!testingGroups_.contains(name)) (void)container_.notifier(actions::proxiesActionProvider).delayTestPageGroup(name);
      return;
    case HitKind::card:
      select(hit.group, hit.proxy);
      return;
    case HitKind::cardDelay:
      testDelay(hit.group, hit.proxy);
      return;
  }
}

// Builds the context menu of a card. The callbacks hold copies of the group and proxy and a
// pointer to the container, not the list, so they stay correct if state_ changes while the menu is
// open. Groups that are neither Selector nor computed offer just the delay test.
std::vector<orvia::PopupMenuItemPtr> ProxiesListView::menuItemsFor(int group, int proxy) {
  const Group g = state_.groups[group];
  const Proxy p = g.all[static_cast<std::size_t>(proxy)];
  AppLocalizations l10n;
  std::vector<orvia::PopupMenuItemPtr> items;
  GroupWatch& gw = groupWatch(g);
  state::Container* c = &container_;
  auto choose = [c, g, p] { selectGroupProxy(*c, g.name, g.type, p.name); };
  if (g.type == GroupType::Selector) {
    items.push_back(orvia::PopupMenuItem::make(
        {.label = l10n.select(), .glyph = orvia::Glyphs::check(), .onSelected = choose, .checked = gw.selectedName == p.name}));
  } else if (computedSelected(g.type)) {
    items.push_back(orvia::PopupMenuItem::make(
        {.label = l10n.preferred(), .glyph = orvia::Glyphs::pin(), .onSelected = choose, .checked = gw.storedPick == p.name}));
  }
  items.push_back(orvia::PopupMenuItem::make({.label = l10n.delayTest(), .glyph = orvia::Glyphs::bolt(), .onSelected = [c, g, p] {
                                                (void)c->notifier(actions::proxiesActionProvider).proxyDelayTest(p, g.testUrl);
                                              }}));
  return items;
}

void ProxiesListView::mousePressEvent(QMouseEvent* e) {
  hideTooltip();  // a tap dismisses
  const Hit hit = hitAt(e->position());
  if (e->button() == Qt::RightButton) {
    if ((hit.kind == HitKind::card || hit.kind == HitKind::cardDelay) && onContextItems) {
      onContextItems(menuItemsFor(hit.group, hit.proxy));
    } else if (onContextItems) {
      // A right click elsewhere reports an empty list, so the receiver still learns of the click.
      onContextItems({});
    }
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  pressed_ = hit;
  if (hit.kind == HitKind::card || hit.kind == HitKind::cardDelay) {
    // A click also moves the keyboard focus, so the arrow keys go on from the clicked card.
    focus_ = {hit.group, hit.proxy};
    focusPart_ = 0;
  }
  update();
}

// Activates only if the button is released on the part where it was pressed. Pressing a card and
// releasing on its delay face gives two different hits, so nothing happens.
void ProxiesListView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const Hit hit = hitAt(e->position());
  const Hit pressed = pressed_;
  pressed_ = {};
  update();
  if (hit == pressed) activate(hit);
}

void ProxiesListView::mouseMoveEvent(QMouseEvent* e) {
  const Hit hit = hitAt(e->position());
  // Comes before the early return, because the tooltip for a cut type label depends on the exact
  // point, which can change while the hit stays the same.
  updateTooltip(hit, e->position());
  if (hit == hovered_) return;
  hovered_ = hit;
  setCursor(hit.kind == HitKind::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
}

// Finds the text and the place that fit the hit: a header button gets its name, an untested delay
// face the test label, and a type label too long for its card its full text. No text means the
// tooltip is hidden.
void ProxiesListView::updateTooltip(const Hit& hit, QPointF point) {
  AppLocalizations l10n;
  QString text;
  QRectF at;
  if (hit.kind == HitKind::fold || hit.kind == HitKind::delayTest || hit.kind == HitKind::scrollToSelected) {
    const Block* block = nullptr;
    for (const Block& b : blocks_) {
      if (b.index == hit.group) block = &b;
    }
    if (block) {
      GroupHeaderLook look;
      look.expanded = state_.currentUnfoldSet.contains(state_.groups[hit.group].name);
      const GroupHeaderHits hits = groupHeaderHits(headerRectOf(*block), look);
      if (hit.kind == HitKind::fold) {
        text = look.expanded ? l10n.showLess() : l10n.showMore();
        at = hits.fold;
      } else if (hit.kind == HitKind::delayTest && hits.delayTest) {
        text = l10n.delayTest();
        at = *hits.delayTest;
      } else if (hits.scrollToSelected) {
        text = l10n.scrollToSelected();
        at = *hits.scrollToSelected;
      }
    }
  } else if (hit.kind == HitKind::card || hit.kind == HitKind::cardDelay) {
    const Group& g = state_.groups[hit.group];
    const Proxy& p = g.all[static_cast<std::size_t>(hit.proxy)];
    std::optional<QRectF> rect;
    for (const Block& b : blocks_) {
      if (b.index == hit.group) rect = cardRectOf(b, hit.proxy);
    }
    ProxyCardLook look;
    look.type = p.type;
    if (auto it = cardWatches_.find(cardKey(g.name, p.name)); it != cardWatches_.end()) {
      look.delay = it->second.delayValue;
      look.phase = it->second.phaseValue;
    }
    if (rect && hit.kind == HitKind::cardDelay && !look.phase && !look.delay) {
      text = l10n.delayTest();  // the untested face only
      at = delayFaceRect(*rect, state_.proxyCardType, metrics_, look, *style_);
    } else if (rect && hit.kind == HitKind::card) {
      if (auto type = cutTypeRect(*rect, state_.proxyCardType, metrics_, look, *style_); type && type->contains(point)) {
        text = p.type;
        at = *type;
      }
    }
  }
  if (text.isEmpty()) {
    hideTooltip();
    return;
  }
  const QRect anchor = at.toAlignedRect();
  // Called on every mouse move, so a tooltip already showing the same text in the same place is
  // left alone. hideTooltip clears tipText_, which makes this test fail and lets the tooltip come
  // back.
  if (tip_ && text == tipText_ && tipAnchor_->geometry() == anchor) return;
  if (!tipAnchor_) {
    // The parts of the list are not widgets, so the tooltip is given an invisible child laid over
    // the part. Mouse events pass through it, or the list would lose its hover there.
    tipAnchor_ = new QWidget(this);
    tipAnchor_->setAttribute(Qt::WA_TransparentForMouseEvents);
    tipAnchor_->setFocusPolicy(Qt::NoFocus);
  }
  tipAnchor_->setGeometry(anchor);
  tipAnchor_->show();
  delete tip_;
  // Assistive technology reads the parts through the list's own items.
  tip_ = new orvia::Tooltip(tipAnchor_, text, true, true);
  tipText_ = text;
  tip_->show();
}

void ProxiesListView::hideTooltip() {
  // An empty tipText_ means the tooltip is already hidden, so repeated calls cost nothing. The
  // object itself is kept until updateTooltip replaces it.
  if (!tip_ || tipText_.isEmpty()) return;
  tipText_.clear();
  tip_->hide();
}

void ProxiesListView::leaveEvent(QEvent*) {
  hideTooltip();
  hovered_ = {};
  update();
}

// The second value is the proxy index, or -1 when the header has the focus. The group index is
// checked because the list may have shrunk since the focus was set.
std::optional<std::pair<QString, int>> ProxiesListView::focusedCard() const {
  if (!focus_ || focus_->first >= state_.groups.size()) return std::nullopt;
  return std::make_pair(state_.groups[focus_->first].name, focus_->second);
}

// Moves the focus by one step; a proxy index of -1 stands for the header. The first call just puts
// the focus on the first item, whatever the direction. Every later call returns to part 0 of the
// item, even if the item stays the same.
void ProxiesListView::moveFocus(int dx, int dy) {
  if (state_.groups.isEmpty()) return;
  if (!focus_) {
    focus_ = {0, options_.singleGroup ? 0 : -1};
    revealFocus();
    return;
  }
  auto [group, proxy] = *focus_;
  const int c = columns_.proxyColumns;
  const auto members = [&](int g) { return static_cast<int>(state_.groups[g].all.size()); };
  const auto open = [&](int g) { return options_.singleGroup || state_.currentUnfoldSet.contains(state_.groups[g].name); };
  if (dx != 0 && proxy >= 0) {
    // Steps over row ends, so Right on the last card of a row goes to the next row, but stays
    // within the group.
    proxy = std::clamp(proxy + dx, 0, members(group) - 1);
  } else if (dy > 0) {
    // With 3 columns and 7 cards, Down from card 4 would reach 7, past the end, so the focus goes
    // to the next group's header.
    if (proxy >= 0 && proxy + c < members(group)) {
      proxy += c;
    } else if (proxy < 0 && open(group) && members(group) > 0) {
      proxy = 0;
    } else if (group + 1 < state_.groups.size() && !options_.singleGroup) {
      group += 1;
      proxy = -1;
    }
  } else if (dy < 0) {
    if (proxy >= c) {
      proxy -= c;
    } else if (proxy >= 0 && !options_.singleGroup) {
      proxy = -1;
    } else if (group > 0 && !options_.singleGroup) {
      group -= 1;
      // Moving up from a header enters the group before at its last card if it is open, otherwise
      // at its header.
      proxy = open(group) && members(group) > 0 ? members(group) - 1 : -1;
    }
  }
  focus_ = {group, proxy};
  focusPart_ = 0;
  revealFocus();
}

// A card has two parts, itself and its delay face. An open header has three: itself, scroll to
// selected and delay test. A folded header has just itself.
int ProxiesListView::focusPartCount() const {
  if (!focus_ || focus_->first >= state_.groups.size()) return 1;
  if (focus_->second >= 0) return 2;
  return state_.currentUnfoldSet.contains(state_.groups[focus_->first].name) ? 3 : 1;
}

void ProxiesListView::revealFocus() {
  if (!focus_) return;
  const QString name = state_.groups[focus_->first].name;
  const double pad = topPadding();
  double top = 0, bottom = 0;
  if (focus_->second < 0) {
    top = groupOffset(name);
    bottom = top + metrics_.listHeaderHeight();
  } else {
    const double rowExtent = metrics_.getRowExtent(state_.proxyCardType);
    top = (options_.singleGroup ? 0 : groupOffset(name) + metrics_.listHeaderHeight()) +
          (focus_->second / columns_.proxyColumns) * rowExtent;
    bottom = top + rowExtent;
    // Below a pinned header the row must clear the header too.
    if (!options_.singleGroup) top -= metrics_.listHeaderHeight();
  }
  const double v = std::max(0.0, height() - pad);
  if (auto target = scrollToMakeVisibleWithPadding(top, bottom, position_->pixels(), v)) animateScrollTo(*target);
  update();
}

// Lets Tab walk through the parts of the focused item. False means the step would leave the item
// or the focus is elsewhere, and the move is left to the caller.
bool ProxiesListView::moveTabStop(QWidget* focused, bool forward) {
  if (focused != this || !focus_) return false;
  const int n = focusPartCount();
  if (focusPart_ >= n) focusPart_ = 0;  // the header folded since
  const int next = focusPart_ + (forward ? 1 : -1);
  if (next < 0 || next >= n) return false;
  focusPart_ = next;
  update();
  return true;
}

void ProxiesListView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Tab brings the keyboard onto an item at once (the first when none was focused yet); from
  // behind, onto the item's last part.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
    // Focus from a click or a window change keeps the item and part as they were and does not
    // scroll.
    update();
    return;
  }
  if (!focus_ && !state_.groups.isEmpty()) moveFocus(0, 0);
  // Has to follow moveFocus, since the number of parts depends on the focused item. Coming back
  // from behind into an open header starts at part 2, the delay test.
  focusPart_ = reason == Qt::BacktabFocusReason ? std::max(0, focusPartCount() - 1) : 0;
  revealFocus();
}

void ProxiesListView::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Left:
      moveFocus(-1, 0);
      return;
    case Qt::Key_Right:
      moveFocus(1, 0);
      return;
    case Qt::Key_Up:
      moveFocus(0, -1);
      return;
    case Qt::Key_Down:
      moveFocus(0, 1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (focus_) {
        if (focusPart_ >= focusPartCount()) focusPart_ = 0;  // the header folded since
        // The part number means different things on a header and on a card: part 1 is scroll to
        // selected on the one and the delay face on the other. Part 2 occurs only on an open
        // header, as the check above limits it.
        HitKind kind = focus_->second < 0 ? HitKind::header : HitKind::card;
        if (focusPart_ == 1) kind = focus_->second < 0 ? HitKind::scrollToSelected : HitKind::cardDelay;
        if (focusPart_ == 2) kind = HitKind::delayTest;
        activate(Hit{kind, focus_->first, focus_->second});
      }
      return;
    default:
      // The base class ignores keys it has no use for, so they reach the parent widget.
      QWidget::keyPressEvent(e);
  }
}

}  // namespace veldra
