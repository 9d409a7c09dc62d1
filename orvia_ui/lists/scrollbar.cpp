/*
 * Turns a position's metrics into a thumb rectangle, and turns presses and drags on that thumb
 * back into moves of the position. Input handlers change the position or the animation
 * controllers, whose listeners ask for the repaint. Two process-wide tables keyed by position
 * address, one for sheet links and one for own bars, announce their changes so that bars built
 * elsewhere can hide, appear or be deleted. ScrollBehaviorBar creates and deletes a Scrollbar to
 * suit its surroundings, ScrollAreaBar mirrors a Qt scroll area into a position for one, and
 * FloatingScrollbar wraps one and paints a label pill from its scrub reports.
 */
#include "orvia_ui/lists/scrollbar.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/typography.h"

namespace orvia {
namespace {


constexpr Duration kFade = milliseconds(250);
constexpr Duration kTimeToFade = milliseconds(1200);
constexpr double kCrossMargin = 2;

// Entries are keyed by address and stay until set() is called with no link, so a link has to be
// cleared before its position dies; a later position at the same address would otherwise find it.
struct SheetLinks {
  std::unordered_map<const ScrollPosition*, ScrollbarSheetLink> links;
  ChangeNotifier changed;
};

SheetLinks& sheetLinks() {
  static SheetLinks links;
  return links;
}

// Positions whose scroll view has an own bar, with how many such bars stand over each.
struct OwnBars {
  // An entry is erased when its count reaches zero, so the presence of the key alone answers
  // hasOwnBar().
  std::unordered_map<const ScrollPosition*, int> counts;
  ChangeNotifier changed;
};

OwnBars& ownBars() {
  static OwnBars bars;
  return bars;
}

QColor withAlpha(QColor c, double a) {
  c.setAlphaF(std::clamp(a, 0.0, 1.0));
  return c;
}

}  // namespace

ScrollbarThumb scrollbarThumb(const ScrollMetrics& m, double height, QMarginsF insets, bool upwards) {
  const double range = m.maxScrollExtent - m.minScrollExtent;
  // An empty range yields 0 instead of dividing by zero, and overscroll is held at the nearer end.
  double f = range > 0 ? std::clamp((m.pixels - m.minScrollExtent) / range, 0.0, 1.0) : 0.0;
  const double vertical = insets.top() + insets.bottom();
  const double content = m.maxScrollExtent + m.viewportDimension - vertical;
  // The part of the viewport inside the content (overscroll shrinks it).
  const double overscroll = std::max(0.0, m.minScrollExtent - m.pixels) + std::max(0.0, m.pixels - m.maxScrollExtent);
  const double inside = m.viewportDimension - overscroll;
  // With a range of 0 to 1500, a viewport and height of 500 and no insets, the content is 2000 and
  // the share 0.25, so the thumb is 125 long; at pixels 750 its top is 0.5 * (500 - 125) = 187.5.
  // Overscrolled by 100, the share drops to 400 / 2000 and the thumb to 100.
  const double share = content > 0 ? std::clamp((inside - vertical) / content, 0.0, 1.0) : 1.0;
  ScrollbarThumb t;
  t.track = std::max(0.0, height - vertical);
  // The minimum length gives way to a short track: on a track of 30 the thumb is 30 long, not 48,
  // and has no travel left.
  t.length = std::clamp(std::max(share * t.track, kScrollbarMinThumb), 0.0, t.track);
  if (upwards) f = 1 - f;
  t.top = insets.top() + f * (t.track - t.length);
  return t;
}

double scrollbarScrubRate(double d, TargetPlatform platform) {
  if (!isTouchPlatform(platform)) return 1;
  // A step's lower bound belongs to the slower rate: exactly 48 px away already gives 0.5.
  if (d < 48) return 1;
  if (d < 96) return 0.5;
  if (d < 144) return 0.25;
  return 0.125;
}

void ScrollbarSheetLink::set(const ScrollPosition* position, std::optional<ScrollbarSheetLink> link) {
  SheetLinks& all = sheetLinks();
  if (link) {
    all.links[position] = std::move(*link);
  } else if (all.links.erase(position) == 0) {
    // Clearing a link that was not there changes nothing, so the listeners are not woken.
    return;
  }
  all.changed.notify();
}

const ScrollbarSheetLink* ScrollbarSheetLink::of(const ScrollPosition* position) {
  const SheetLinks& all = sheetLinks();
  auto it = all.links.find(position);
  // Points into the table itself: it survives the insertion of other links, but dangles once this
  // position's link is cleared.
  return it == all.links.end() ? nullptr : &it->second;
}

Scrollbar::Scrollbar(ScrollPosition& position, QWidget* parent) : QWidget(parent), position_(position) {
  setMouseTracking(true);
  setAttribute(Qt::WA_TranslucentBackground);
  FrameClock& clock = FrameClock::of(this);
  emphasis_ = std::make_unique<AnimationController>(clock, milliseconds(120));
  AnimationController::Options fade;
  fade.duration = kFade;
  fade.value = 0.0;
  visible_ = std::make_unique<AnimationController>(clock, fade);
  // The ticker stops itself when the time is up, even if a drag keeps the thumb from fading;
  // release() starts it again, so the fade still comes after a long hold.
  idle_ = std::make_unique<Ticker>(clock, [this](Duration elapsed) {
    if (elapsed < kTimeToFade) return;
    idle_->stop();
    if (!alwaysShow_ && !dragging()) visible_->reverse();
  });
  AnimationController::Options presence;
  presence.duration = kFade;
  presence.value = 1.0;
  sheetPresence_ = std::make_unique<AnimationController>(clock, presence);
  // A bar that shows nothing stays out of the repaints of the rows under its strip (Qt paints a
  // see-through child again for each of them); it still takes the pointer.
  const auto syncDrawing = [this] {
    const auto shows = [](const AnimationController& a) { return a.value() > 0 || a.isAnimating(); };
    const bool on = shows(*visible_) && shows(*sheetPresence_);
    // WA_ForceUpdatesDisabled records this widget's own setting, whereas updatesEnabled() also
    // reflects a disabled parent. Equality here means that the setting is out of step with what
    // should show, so the switch is made only then.
    if (on == testAttribute(Qt::WA_ForceUpdatesDisabled)) setUpdatesEnabled(on);
  };
  lifetime_.add(sheetPresence_->listen([this, syncDrawing]() {
    // Asked for before drawing may be switched off, because update() has no effect once updates
    // are disabled.
    update();
    syncDrawing();
  }));
  sheetLinks_ = sheetLinks().changed.listen([this]() { watchSheet(); });
  // A link may have been set before this bar existed, so the current one is read besides listening
  // for changes.
  watchSheet();
  lifetime_.add(emphasis_->listen([this]() { update(); }));
  lifetime_.add(visible_->listen([this, syncDrawing]() {
    update();
    syncDrawing();
  }));
  syncDrawing();
  lifetime_.add(position_.listen([this]() {
    if (corrections_ == 0) showThumb();
    // A hidden thumb has nothing to redraw (its strip lies over the view's rows).
    if (visible_->value() > 0 || visible_->isAnimating()) update();
  }));
}

Scrollbar::~Scrollbar() {
  // A bar deleted in mid-drag gets no release, so the flag is lowered here. The scrubbable
  // position therefore has to outlive the bar.
  if (scrubbable_) scrubbable_->scrubbing = false;
  setOwnBar(false);
}

void Scrollbar::setOwnBar(bool on) {
  // Ignoring a repeated value keeps each bar's share of the count at one or none, which lets the
  // destructor withdraw it without checking.
  if (on == ownBar_) return;
  ownBar_ = on;
  OwnBars& all = ownBars();
  if (on) {
    ++all.counts[&position_];
  } else if (--all.counts[&position_] <= 0) {
    all.counts.erase(&position_);
  }
  // Comes after the count has changed, because ScrollBehaviorBar queries hasOwnBar() from inside
  // the notification.
  all.changed.notify();
}

bool Scrollbar::hasOwnBar(const ScrollPosition* position) { return ownBars().counts.count(position) > 0; }

// Keeps the bar along the view's trailing edge as the view resizes.
class ScrollBehaviorBar::Geometry : public QObject {
 public:
  explicit Geometry(ScrollBehaviorBar* owner) : owner_(owner) {}
  void place() {
    if (Scrollbar* bar = owner_->bar_) {
      const QWidget* view = owner_->view_;
      bar->setGeometry(view->width() - kStripWidth, 0, kStripWidth, view->height());
      bar->raise();
    }
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type t = event->type();
    // A new child is stacked above its siblings, so ChildAdded has to raise the bar again.
    // Returning false leaves the event to the view.
    if (t == QEvent::Resize || t == QEvent::Show || t == QEvent::ChildAdded) place();
    return false;
  }

 private:
  ScrollBehaviorBar* owner_;
};

ScrollBehaviorBar::ScrollBehaviorBar(QWidget* view, ScrollPosition& position, ScrubbableScrollPosition* scrubbable)
    : view_(view), position_(position), scrubbable_(scrubbable), geometry_(std::make_unique<Geometry>(this)) {
  theme_ = std::make_unique<WidgetThemeContext>(view, [this]() { sync(); });
  view_->installEventFilter(geometry_.get());
  behavior_ = Scope<ScrollBehavior>::watch(view, [this](const ScrollBehavior*, AspectMask) { sync(); });
  ownBars_ = ownBars().changed.listen([this]() { ownBarsChanged(); });
  // sync() reads *theme_ and ends in geometry_->place(), so both have to exist by now.
  sync();
}

void ScrollBehaviorBar::ownBarsChanged() {
  // Just the two mismatches need work: an own bar has arrived while this one stands, or the last
  // own bar has gone while this one is absent. The first is settled at once, so that two thumbs do
  // not overlap.
  const bool own = Scrollbar::hasOwnBar(&position_);
  if (own && bar_) {
    sync();
  } else if (!own && !bar_) {
    // An own bar mostly goes with its page, perhaps with the window this view stands in: the
    // bar comes back on the next turn of the event loop, when a dying view is gone.
    QMetaObject::invokeMethod(geometry_.get(), [this]() { sync(); }, Qt::QueuedConnection);
  }
}

ScrollBehaviorBar::~ScrollBehaviorBar() {
  // This object has to be destroyed while the view is still whole: the view is used here, and bar_
  // is a plain pointer that does not notice the view deleting its children.
  view_->removeEventFilter(geometry_.get());
  // The bar is the view's child; the view deletes it unless it goes first.
  delete bar_;
}

// Brings the bar in line with the behaviour, the theme and the own-bar table. It can be called
// repeatedly: a bar is created just when one is wanted and none stands, and the properties are set
// again either way.
void ScrollBehaviorBar::sync() {
  const ScrollBehavior behavior = Scope<ScrollBehavior>::of(view_, ScrollBehavior::base());
  const ThemeDataPtr theme = Theme::of(*theme_);
  const bool wanted =
      behavior.wantsScrollbar(AxisDirection::down, theme->platform()) && !Scrollbar::hasOwnBar(&position_);
  if (!wanted) {
    delete bar_;
    // Cleared because bar(), place() and ownBarsChanged() take a null pointer to mean that no bar
    // stands.
    bar_ = nullptr;
    return;
  }
  if (!bar_) {
    bar_ = new Scrollbar(position_, view_);
    bar_->setScrubbable(scrubbable_);
    // Qt leaves a child hidden when it is added to a parent that is already visible, until it is
    // shown explicitly.
    bar_->show();
  }
  bar_->setPlatform(theme->platform());
  bar_->setDark(theme->brightness() == Brightness::dark);
  bar_->setOnSurface(theme->colorScheme().onSurface.toQColor());
  bar_->setTrackPadding(behavior.padding);
  geometry_->place();
}

void Scrollbar::watchSheet() {
  const ScrollbarSheetLink* link = ScrollbarSheetLink::of(&position_);
  const void* sheet = link ? link->sheet : nullptr;
  // Compares the sheet's identity, not the link: setting a new link for the same sheet keeps the
  // existing subscription.
  if (sheet == sheet_) return;
  sheetOpen_.reset();
  sheet_ = sheet;
  if (link && link->listenOpen) sheetOpen_ = link->listenOpen([this]() { syncSheet(); });
  sheetHidden_ = sheetHides();
  // A newly found sheet sets the presence without a fade; later moves of that sheet fade through
  // syncSheet().
  sheetPresence_->setValue(sheetHidden_ ? 0.0 : 1.0);
}

// Hidden inside a sheet below its top stop, except while the thumb is held.
bool Scrollbar::sheetHides() const {
  if (dragging() || !sheet_) return false;
  // Looked up afresh, since the link may have been cleared or replaced after sheet_ was stored.
  const ScrollbarSheetLink* link = ScrollbarSheetLink::of(&position_);
  return link && link->isOpen && !link->isOpen();
}

void Scrollbar::syncSheet() {
  const bool hidden = sheetHides();
  // The sheet may report repeatedly without crossing its top stop; a fade starts just when the
  // answer changes.
  if (hidden == sheetHidden_) return;
  sheetHidden_ = hidden;
  if (hidden) {
    sheetPresence_->reverse();
  } else {
    sheetPresence_->forward();
  }
}

void Scrollbar::showEvent(QShowEvent*) { watchSheet(); }

void Scrollbar::setAlwaysShowThumb(bool on) {
  alwaysShow_ = on;
  // Turning the option off starts no fade by itself: the thumb goes when the idle ticker next runs
  // out.
  if (on) visible_->setValue(1);
  update();
}

void Scrollbar::showThumb() {
  // A fade-in under way is left alone, while a fade-out is turned round.
  if (visible_->value() < 1 && visible_->status() != AnimationStatus::forward) visible_->forward();
  idle_->start();
}

void FloatingBarScope::provide(QWidget* host, double inset) {
  Scope<std::optional<double>>::provide(host, inset);
}

std::optional<double> FloatingBarScope::of(const QWidget* widget) {
  return Scope<std::optional<double>>::of(widget, std::nullopt);
}

QMarginsF Scrollbar::insets() const {
  // The track keeps clear of a floating bar over the content.
  const double clearance = floatingBarClearance(FloatingBarScope::of(this).value_or(0), mediaTopPadding_);
  // The sum equals the larger of the padding and the bar's inset: padding 24 and inset 80 give 24
  // + 56 = 80, while padding 24 and inset 10 give 24 + 0.
  return trackPadding_ + QMarginsF(0, mediaTopPadding_ + clearance, 0, 0);
}

ScrollbarThumb Scrollbar::thumb() const { return scrollbarThumb(position_.metrics(), height(), insets()); }

// Grows from 6 px at rest to 10 px at full emphasis.
double Scrollbar::thickness() const { return 6 + 4 * curves::easeOut().transform(emphasis_->value()); }

QColor Scrollbar::thumbColour() const {
  const double e = curves::easeOut().transform(emphasis_->value());
  const double rest = dark_ ? 0.35 : 0.25;
  const double emphasised = dark_ ? 0.65 : 0.5;
  // The two fades multiply, so either one at 0 hides the thumb. In the light theme at rest, a
  // half-faded thumb has alpha 0.25 * 0.5 = 0.125.
  return withAlpha(onSurface_, (rest + (emphasised - rest) * e) * visible_->value() * sheetPresence_->value());
}

void Scrollbar::syncEmphasis() {
  if (hovering_ || dragging()) {
    emphasis_->forward();
  } else {
    emphasis_->reverse();
  }
}

bool Scrollbar::pressAt(QPointF p) {
  const ScrollbarThumb t = thumb();
  const ScrollMetrics& m = position_.metrics();
  // With nothing to scroll the press is refused, and mousePressEvent() then passes it on to the
  // view.
  if (m.maxScrollExtent <= m.minScrollExtent) return false;
  if (p.y() < t.top || p.y() > t.top + t.length) {
    // Track tap: one page toward the tap.
    const double page = m.viewportDimension * 0.8;
    // With a viewport of 500 a page is 400 px; from pixels 100, a tap above the thumb aims at -300
    // and is held at 0.
    const double target = std::clamp(m.pixels + (p.y() < t.top ? -page : page), m.minScrollExtent, m.maxScrollExtent);
    position_.animateTo(target, milliseconds(100));
    return true;
  }
  if (scrubbable_) scrubbable_->scrubbing = true;
  dragOrigin_ = p;
  // last_ follows the real pointer, while adjusted_ gathers its movement slowed by the scrub rate.
  last_ = adjusted_ = p;
  rate_ = 1;
  dragStartPixels_ = m.pixels;
  dragStartThumb_ = t.top;
  position_.goIdle();
  syncEmphasis();
  showThumb();
  if (onScrub) onScrub(1.0);
  return true;
}

void Scrollbar::dragTo(QPointF p) {
  if (!dragOrigin_) return;
  const double r = scrollbarScrubRate(std::abs(p.x() - dragOrigin_->x()), platform_);
  // Scaling each step, not the whole distance, keeps the thumb from jumping when the rate changes:
  // 40 px at rate 1 followed by 40 px at 0.25 moves it 50 px.
  adjusted_ = QPointF(p.x(), adjusted_.y() + (p.y() - last_.y()) * r);
  last_ = p;
  if (r != rate_) {
    rate_ = r;
    if (onScrub) onScrub(r);
  }
  const ScrollbarThumb t = thumb();
  const ScrollMetrics& m = position_.metrics();
  const double travel = t.track - t.length;
  // A thumb that fills its track cannot move, and the fraction below would divide by zero.
  if (travel <= 0) return;
  // Measured from the start of the drag, so rounding by a listener does not build up. A thumb
  // pressed at 100 and moved by 50, with a travel of 375 and no insets, gives f = 0.4, or 600 in a
  // range of 0 to 1500. adjusted_ is not clamped, so a pointer that overshoots the end has to come
  // back the same way before the thumb moves.
  const double thumbTop = std::clamp(dragStartThumb_ + adjusted_.y() - dragOrigin_->y(), insets().top(),
                                     insets().top() + travel);
  const double f = (thumbTop - insets().top()) / travel;
  position_.jumpTo(m.minScrollExtent + f * (m.maxScrollExtent - m.minScrollExtent));
  idle_->start();
}

void Scrollbar::release() {
  if (!dragOrigin_) return;
  // A drag never flings: the thumb stops where it was let go (fine scrubbing above all).
  dragOrigin_.reset();
  rate_ = 1;
  if (scrubbable_) scrubbable_->scrubbing = false;
  syncEmphasis();
  idle_->start();
  if (onScrub) onScrub(std::nullopt);
  // sheetHides() answers false during a drag, so a sheet that left its top stop meanwhile takes
  // effect here, once dragOrigin_ is cleared.
  syncSheet();
}

void Scrollbar::hoverAt(std::optional<QPointF> p) {
  // The bar can be as wide as the view, as in FloatingScrollbar, so just the rightmost 16 px count
  // as over it.
  const bool over = p && p->x() >= width() - 16 && thumb().track > 0;
  if (over == hovering_) return;
  hovering_ = over;
  if (over) showThumb();
  syncEmphasis();
}

void Scrollbar::paintEvent(QPaintEvent*) {
  const ScrollMetrics& m = position_.metrics();
  if (m.maxScrollExtent <= m.minScrollExtent || visible_->value() <= 0 || sheetPresence_->value() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ScrollbarThumb t = thumb();
  const double w = thickness();
  const QRectF r(width() - kCrossMargin - w, t.top, w, t.length);
  QPainterPath pill;
  pill.addRoundedRect(r, w / 2, w / 2);
  p.fillPath(pill, thumbColour());
}

void Scrollbar::mousePressEvent(QMouseEvent* e) {
  // An ignored press goes on to the parent widget, which keeps the area left of the strip usable.
  if (e->position().x() < width() - 16 || !pressAt(e->position())) e->ignore();
}

// Laid over a view, the bar takes only its own drag: other moves and releases (a press on a row
// under it) go on to the view.
void Scrollbar::mouseMoveEvent(QMouseEvent* e) {
  if (dragging()) {
    dragTo(e->position());
  } else {
    hoverAt(e->position());
    e->ignore();
  }
}

void Scrollbar::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging()) {
    e->ignore();
    return;
  }
  release();
}

void Scrollbar::leaveEvent(QEvent*) { hoverAt(std::nullopt); }

FloatingScrollbar::FloatingScrollbar(ScrollPosition& position, QWidget* parent)
    : QWidget(parent), position_(position) {
  setAttribute(Qt::WA_TranslucentBackground);
  bar_ = new Scrollbar(position, this);
  // Makes a ScrollBehaviorBar on the same position delete its bar.
  bar_->setOwnBar(true);
  bar_->onScrub = [this](std::optional<double> rate) { handleScrub(rate); };
  FrameClock& clock = FrameClock::of(this);
  pillOpacity_ = std::make_unique<AnimationController>(clock, milliseconds(150));
  hideDelay_ = std::make_unique<Ticker>(clock, [this](Duration elapsed) {
    if (elapsed < milliseconds(500)) return;
    hideDelay_->stop();
    // Cleared before the fade starts, so that the status listener may unmount the pill when the
    // fade ends.
    pillVisible_ = false;
    pillOpacity_->reverse();
  });
  lifetime_.add(pillOpacity_->listen([this]() { update(); }));
  lifetime_.add(pillOpacity_->listenStatus([this](AnimationStatus s) {
    // A new drag during the fade sets pillVisible_ again, and the pill then stays mounted.
    if (s == AnimationStatus::dismissed && !pillVisible_) {
      pillMounted_ = false;
      update();
    }
  }));
  lifetime_.add(position_.listen([this]() {
    if (pillMounted_) update();
  }));
}

FloatingScrollbar::~FloatingScrollbar() = default;

void FloatingScrollbar::setColours(QColor pill, QColor onSurface, QColor onSurfaceVariant, QColor shadow) {
  pillColour_ = pill;
  onSurface_ = onSurface;
  onSurfaceVariant_ = onSurfaceVariant;
  shadow_ = shadow;
  bar_->setOnSurface(onSurface);
  update();
}

void FloatingScrollbar::setPlatform(TargetPlatform platform) {
  platform_ = platform;
  bar_->setPlatform(platform);
}

void FloatingScrollbar::resizeEvent(QResizeEvent*) { bar_->setGeometry(rect()); }

void FloatingScrollbar::handleScrub(std::optional<double> rate) {
  // A new drag within the 500 ms wait keeps the pill from being hidden by the earlier one.
  hideDelay_->stop();
  if (!rate) {
    // The rate suffix disappears at once, while the pill itself stays for the wait and the fade.
    rate_.reset();
    hideDelay_->start();
    update();
    return;
  }
  rate_ = rate;
  pillVisible_ = true;
  pillMounted_ = true;
  pillOpacity_->forward();
  update();
}

std::optional<std::pair<double, QString>> FloatingScrollbar::pill() const {
  const ScrollMetrics& m = position_.metrics();
  if (!pillMounted_ || m.maxScrollExtent <= m.minScrollExtent || !labelBuilder) return std::nullopt;
  const double fraction = std::clamp((m.pixels - m.minScrollExtent) / (m.maxScrollExtent - m.minScrollExtent), 0.0, 1.0);
  const auto label = labelBuilder(fraction);
  if (!label) return std::nullopt;
  const double half = pillSize(*label).height() / 2;
  const double limit = std::max(0.0, height() - bottomInset_ - 8);
  const double centre = bar_->thumb().center();
  // At height 600 with a bottom inset of 80 the limit is 512, so a pill 30 px high keeps its
  // centre between 15 and 497. In a view too short for that, the upper bound rises to `half` to
  // keep the clamp valid.
  return std::make_pair(std::clamp(centre, half, std::max(half, limit - half)), *label);
}

QSizeF FloatingScrollbar::pillSize(const QString& label) const {
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  const QFontMetricsF fm(f);
  double w = fm.horizontalAdvance(label);
  if (rate_ && *rate_ < 1) w += 6 + fm.horizontalAdvance(QStringLiteral("%1×").arg(*rate_));
  // Room for 12 px at each side and 6 px above and below. paintEvent() places the text by the same
  // figures, including the 6 px before the rate, so they have to change together.
  return QSizeF(w + 24, fm.height() + 12);
}

void FloatingScrollbar::paintEvent(QPaintEvent*) {
  const auto shown = pill();
  if (!shown || pillOpacity_->value() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(pillOpacity_->value());
  const QSizeF size = pillSize(shown->second);
  const double side = isTouchPlatform(platform_) ? 40 : 20;
  const QRectF r(width() - side - size.width(), shown->first - size.height() / 2, size.width(), size.height());
  // One soft shadow (alpha 0.12, 4 px down, blur 16) as stacked rings, then the pill.
  for (int i = 8; i >= 1; --i) {
    QPainterPath s;
    s.addRoundedRect(r.adjusted(-i, -i + 4, i, i + 4), size.height() / 2 + i, size.height() / 2 + i);
    // The rings overlap, so the shadow is deepest at the pill, where eight layers of 0.015 add up
    // to about 0.11, and thins outwards. withAlpha() replaces the alpha of shadow_ itself.
    p.fillPath(s, withAlpha(shadow_, 0.12 / 8));
  }
  QPainterPath path;
  path.addRoundedRect(r, size.height() / 2, size.height() / 2);
  p.fillPath(path, pillColour_);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  const QFontMetricsF fm(f);
  p.setPen(onSurface_);
  const double baseline = r.top() + 6 + fm.ascent();
  drawTabularText(p, QPointF(r.left() + 12, baseline), shown->second, f);
  if (rate_ && *rate_ < 1) {
    p.setPen(onSurfaceVariant_);
    p.drawText(QPointF(r.left() + 12 + fm.horizontalAdvance(shown->second) + 6, baseline),
               QStringLiteral("%1×").arg(*rate_));
  }
}

}  // namespace orvia

namespace orvia {

// ---- ScrollAreaBar ----

ScrollAreaBar::ScrollAreaBar(QAbstractScrollArea* area) : area_(area) {
  // Qt's bar is just not drawn; its value and range still hold the area's scroll state and are
  // read and written below.
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  position_ = std::make_unique<ScrubbableScrollPosition>(FrameClock::of(area_), defaultScrollPhysics(hostTargetPlatform()));
  QScrollBar* own = area_->verticalScrollBar();
  connections_.push_back(QObject::connect(own, &QScrollBar::valueChanged, area_, [this] { pull(); }));
  connections_.push_back(QObject::connect(own, &QScrollBar::rangeChanged, area_, [this] { pull(); }));
  // A drag on the kit's thumb (or any move of the position) scrolls the area.
  following_ = position_->listen([this] {
    // Keeps a notification raised inside pull() from writing a half-updated position back to the
    // area.
    if (pulling_) return;
    QScrollBar* own = area_->verticalScrollBar();
    // Qt's bar holds whole numbers: 10.6 becomes 11, and the valueChanged signal then has pull()
    // set the position to 11 too. At 10.4 with the bar already at 10, nothing is written.
    const int value = int(std::lround(position_->pixels()));
    if (own->value() != value) own->setValue(value);
  });
  bar_ = std::make_unique<ScrollBehaviorBar>(area_, *position_, position_.get());
  // Takes over the value and range the area already has, for which no signal will come.
  pull();
}

ScrollAreaBar::~ScrollAreaBar() {
  // Signals and the listener are cut before the bar goes, so nothing calls pull() during the
  // teardown. The bar refers to position_ and therefore goes before it.
  for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  following_ = Subscription();
  bar_.reset();
}

Scrollbar* ScrollAreaBar::bar() const { return bar_ ? bar_->bar() : nullptr; }

void ScrollAreaBar::pull() {
  QScrollBar* own = area_->verticalScrollBar();
  pulling_ = true;
  position_->applyDimensions(area_->viewport()->height(), own->minimum(), own->maximum());
  position_->correctPixels(own->value());
  pulling_ = false;
  // The thumb follows the new place at once.
  if (Scrollbar* b = bar()) b->update();
}

}  // namespace orvia
