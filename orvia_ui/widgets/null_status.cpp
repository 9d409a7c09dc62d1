/*
 * Lays out and animates a centred column of picture, title, description and action, and swaps
 * whole views as data loads. NullStatus measures the column in layout(); place() positions the
 * child widgets and paintEvent() draws the text from the same measurements, both shifted by the
 * scroll position and each element's entrance progress. Theme, scroll and animation callbacks lead
 * back to relayout(), which waits while the widget is hidden. Entrances are decided at the first
 * show. NullStatusSwitcher turns loading, empty and filtered flags into one slot and lets a fader
 * show its view.
 */
#include "orvia_ui/navigation/deferred_push.h"
#include "orvia_ui/widgets/null_status.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTextOption>
#include <QWheelEvent>

#include <cmath>

#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/scroll_physics.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/frame_loop.h"

namespace orvia {
namespace {

constexpr double kMaxColumnWidth = 320;
constexpr double kSidePadding = 32;
constexpr double kVerticalPadding = 24;
constexpr double kSlide = 12;

// Content that arrives with its page (or while animations are off) shows at rest, so it does not
// animate twice.
bool skipsEntrance(const QWidget* context) {
  return AnimationSwitch::animationsDisabled() || isRouteArriving(context);
}

TextStyle baseStyleOf(const BaseTextStyle& base) {
  TextStyle s;
  if (!base.fontFamily.isEmpty()) s.fontFamily = base.fontFamily;
  s.fontFamilyFallback = base.fontFamilyFallback;
  s.color = base.color.toQColor();
  return s;
}

}  // namespace

// ---- EmptyIllustration

EmptyIllustration::EmptyIllustration(Illustration illustration, double dimension, QWidget* parent)
    : QWidget(parent), illustration_(std::move(illustration)), dimension_(dimension), theme_(this, [this] { update(); }) {
  setAttribute(Qt::WA_TranslucentBackground);
  // At rest until the entrance is decided: a skipped entrance shows the final picture at once.
  controller_ = std::make_unique<AnimationController>(
      frameClockFor(parent), AnimationController::Options{.duration = kEntrance, .value = 1.0});
  listening_ = controller_->listen([this] { update(); });
  pick();
}

EmptyIllustration::~EmptyIllustration() {
  listening_ = {};
  controller_.reset();
}

void EmptyIllustration::pick() {
  QRandomGenerator* random = QRandomGenerator::global();
  shape_ = static_cast<int>(random->bounded(static_cast<quint32>(illustrationShapes().size())));
  accents_ = static_cast<int>(random->bounded(static_cast<quint32>(illustrationAccentSets().size())));
  // Only entrances whose underlying value is 0, 1 or 2 can be drawn; the bound has to grow with
  // the enum.
  entrance_ = static_cast<IllustrationEntrance>(random->bounded(3u));
}

void EmptyIllustration::setPicks(int shape, int accents, IllustrationEntrance entrance) {
  // paintEvent() indexes both tables with no check of its own, so out-of-range picks are pulled to
  // the nearest entry: -1 becomes 0.
  shape_ = std::clamp(shape, 0, static_cast<int>(illustrationShapes().size()) - 1);
  accents_ = std::clamp(accents, 0, static_cast<int>(illustrationAccentSets().size()) - 1);
  entrance_ = entrance;
  update();
}

void EmptyIllustration::setIllustration(Illustration illustration) {
  if (illustration == illustration_) return;
  illustration_ = std::move(illustration);
  pick();
  // Rest comes first, so a skipped entrance shows the new picture complete even if the old one was
  // still entering.
  controller_->setValue(1.0);
  if (!skipsEntrance(this)) controller_->forward(0.0);
  update();
}

void EmptyIllustration::showEvent(QShowEvent*) {
  if (entranceDecided_) return;
  entranceDecided_ = true;
  if (!skipsEntrance(this)) controller_->forward(0.0);
}

QColor EmptyIllustration::effectiveColor() const {
  const ColorScheme& scheme = Theme::of(theme_)->colorScheme();
  return (illustration_.isError ? scheme.error : scheme.primary).toQColor();
}

void EmptyIllustration::setEnterPose(double opacity, double offsetY) {
  if (opacity == enterOpacity_ && offsetY == enterOffset_) return;
  enterOpacity_ = opacity;
  enterOffset_ = offsetY;
  update();
}

QSize EmptyIllustration::sizeHint() const {
  const int edge = static_cast<int>(std::ceil(dimension_));
  return QSize(edge, edge);
}

void EmptyIllustration::paintEvent(QPaintEvent*) {
  if (!illustration_.glyph || enterOpacity_ <= 0.0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(enterOpacity_);
  // The square shrinks to the smaller side and is centred: dimension 160 in a 200 by 120 widget
  // gives an edge of 120, moved 40 to the right.
  const double edge = std::min<double>(dimension_, std::min(width(), height()));
  p.translate((width() - edge) / 2.0, (height() - edge) / 2.0 + enterOffset_);
  paintIllustration(p, QSizeF(edge, edge), illustrationShapes()[static_cast<std::size_t>(shape_)],
                    *illustration_.glyph, effectiveColor(),
                    illustrationAccentSets()[static_cast<std::size_t>(accents_)], entrance_, controller_->value());
}

// ---- NullStatus

struct NullStatus::Layout {
  // Rectangles are relative to the column's top-left corner, without scroll or slide; place() and
  // paintEvent() add those, so both must apply the same shifts.
  double columnWidth = 0;
  QRectF picture, title, description, action;
  double height = 0;
};

NullStatus::NullStatus(Illustration illustration, QWidget* parent)
    : QWidget(parent), theme_(this, [this] {
        // A new theme could sit at the old one's address, so comparing pointers is not enough to
        // refresh the fonts after a change.
        fontsOf_ = nullptr;
        relayout();
        update();
      }) {
  position_ = std::make_unique<ScrollPosition>(frameClockFor(parent), std::make_shared<ClampingScrollPhysics>());
  wheel_ = std::make_unique<WheelScrollInput>(*position_);
  scrolling_ = position_->listen([this] {
    relayout();
    update();
  });
  picture_ = new EmptyIllustration(std::move(illustration), illustrationDimensionOf(parent), this);
  controller_ = std::make_unique<AnimationController>(frameClockFor(parent), kEnterDuration);
  listening_ = controller_->listen([this] {
    relayout();
    update();
  });
  controller_->setValue(1.0);
}

NullStatus::~NullStatus() {
  // The sheet coupling was attached to position_, and the listeners call relayout(), which reads
  // the controller, so they go before it.
  scroll_.reset();
  scrolling_ = {};
  listening_ = {};
  controller_.reset();
}

AccessibleNode NullStatus::accessibleNode() const {
  return {.role = QAccessible::StaticText, .name = title_.value_or(QString()), .description = description_.value_or(QString())};
}

void NullStatus::setTitle(std::optional<QString> title) {
  title_ = std::move(title);
  relayout();
  updateGeometry();
  update();
}

void NullStatus::setDescription(std::optional<QString> description) {
  description_ = std::move(description);
  relayout();
  updateGeometry();
  update();
}

void NullStatus::setAction(QWidget* action) {
  // Deferred deletion lets an action be replaced from within its own signal. Passing the current
  // action again keeps it, and null removes it.
  if (action_ && action_ != action) action_->deleteLater();
  action_ = action;
  if (action_) {
    action_->setParent(this);
    action_->show();
  }
  relayout();
  updateGeometry();
}

// Delays follow the visual order. The last entry belongs to the action if there is one, which
// place() relies on, and it sets the length of the whole entrance in showEvent(). paintEvent()
// repeats 60 and 120 for the texts, so a change here must be made there too. With title and action
// but no description the list is 0, 60, 120.
std::vector<Duration> NullStatus::enterDelays() const {
  std::vector<Duration> delays{milliseconds(0)};
  if (title_) delays.push_back(milliseconds(60));
  if (description_) delays.push_back(milliseconds(120));
  if (action_) delays.push_back(description_ ? milliseconds(180) : milliseconds(120));
  return delays;
}

double NullStatus::titleGap() const {
  const QScreen* s = screen();
  return s && s->geometry().height() < 560 ? 12.0 : 16.0;
}

void NullStatus::resolveFonts() {
  const ThemeDataPtr theme = Theme::of(theme_);
  const double scale = theme_.textScale();
  if (fontsOf_ == theme.get() && fontsScale_ == scale) return;
  fontsOf_ = theme.get();
  fontsScale_ = scale;
  const TextStyle display = baseStyleOf(theme->displayTextStyle());
  const TextStyle body = baseStyleOf(theme->bodyTextStyle());
  titleFont_ = scaledTextStyle(appTextStyle(AppTextStyle::headline, display, body), scale).toFont();
  descriptionFont_ = scaledTextStyle(appTextStyle(AppTextStyle::subheadline, display, body), scale).toFont();
}

NullStatus::Layout NullStatus::layout() const {
  Layout l;
  // Callable from const methods such as sizeHint(), yet the font cache must be current before
  // anything is measured. paintEvent() also counts on this call before it uses the fonts.
  const_cast<NullStatus*>(this)->resolveFonts();
  // A width of 500 gives 320; 300 gives 300 - 64 = 236; 50 gives 0.
  l.columnWidth = std::min(kMaxColumnWidth, std::max(0.0, width() - 2 * kSidePadding));
  const QSizeF picture = picture_->sizeHint();
  // y runs down the column. With a picture 160 high, a 16 gap and a title 24 high, the title spans
  // 176 to 200; a description 40 high then starts at 208 and the action at 272.
  double y = 0;
  l.picture = QRectF((l.columnWidth - picture.width()) / 2, y, picture.width(), picture.height());
  y += picture.height();
  const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
  if (title_) {
    y += titleGap();
    // The huge height leaves wrapping free to take as many lines as the width needs; alignment and
    // word wrap match the QTextOption used for drawing.
    const QRectF r = QFontMetricsF(titleFont_).boundingRect(QRectF(0, 0, l.columnWidth, 1e6), flags, *title_);
    l.title = QRectF(0, y, l.columnWidth, r.height());
    y += r.height();
  }
  if (description_) {
    y += 8;
    const QRectF r =
        QFontMetricsF(descriptionFont_).boundingRect(QRectF(0, 0, l.columnWidth, 1e6), flags, *description_);
    l.description = QRectF(0, y, l.columnWidth, r.height());
    y += r.height();
  }
  if (action_) {
    y += 24;
    const QSizeF hint = action_->sizeHint();
    l.action = QRectF((l.columnWidth - hint.width()) / 2, y, hint.width(), hint.height());
    y += hint.height();
  }
  l.height = y;
  return l;
}

// The element entering after `delay`: 0 before it starts, 1 once in place.
double NullStatus::enterValue(Duration delay) const {
  const double total = toSeconds(controller_->duration());
  if (total <= 0) return 1.0;
  const double begin = toSeconds(delay) / total;
  const double t = controller_->value();
  // Testing this first also covers a delay as long as the whole run; past both tests begin is
  // below 1, so the division cannot hit zero.
  if (t >= 1.0) return 1.0;
  if (t <= begin) return 0.0;
  // With a total of 480 ms and a delay of 120, begin is 0.25; at t 0.625 the curve receives 0.375
  // / 0.75 = 0.5.
  return curves::easeOutCubic().transform((t - begin) / (1.0 - begin));
}

// The column sits at (0, -0.2) of the space (slightly above the centre), or scrolls when taller.
double NullStatus::columnTop(const Layout& l) const {
  // (1 - 0.2) / 2 gives the 0.4. A column 352 high in 600 leaves 200 free, so its top is 24 + 80 =
  // 104; a taller column has no free space and starts at the padding, less the scroll.
  const double free = std::max(0.0, height() - 2 * kVerticalPadding - l.height);
  return kVerticalPadding + free * 0.4 - position_->pixels();
}

void NullStatus::relayout() {
  if (!isVisible()) {
    placePending_ = true;
    return;
  }
  place();
}

void NullStatus::place() {
  placePending_ = false;
  const Layout l = layout();
  const double maxScroll = std::max(0.0, l.height + 2 * kVerticalPadding - height());
  if (height() != extentViewport_ || maxScroll != extentMax_) {
    // Stored before the call, so that if applyDimensions() notifies the scroll listener, the
    // nested place() finds the extents unchanged and does not call it again.
    extentViewport_ = height();
    extentMax_ = maxScroll;
    position_->applyDimensions(height(), 0, maxScroll);
  }
  const double left = (width() - l.columnWidth) / 2.0;
  const double top = columnTop(l);
  const std::vector<Duration> delays = enterDelays();
  const double e0 = enterValue(delays[0]);
  picture_->setGeometry(QRectF(l.picture.translated(left, top)).toAlignedRect());
  picture_->setEnterPose(e0, (1.0 - e0) * kSlide);
  if (action_) {
    const double e = enterValue(delays.back());
    action_->setGeometry(QRectF(l.action.translated(left, top + (1.0 - e) * kSlide)).toAlignedRect());
    // The effect exists only while the action is entering; at 1.0 it is removed, and Qt deletes
    // it, so a resting action is painted directly.
    if (e < 1.0) {
      auto* effect = qobject_cast<QGraphicsOpacityEffect*>(action_->graphicsEffect());
      if (!effect) {
        effect = new QGraphicsOpacityEffect(action_);
        action_->setGraphicsEffect(effect);
      }
      effect->setOpacity(e);
    } else if (action_->graphicsEffect()) {
      action_->setGraphicsEffect(nullptr);
    }
  }
}

QSize NullStatus::sizeHint() const {
  const Layout l = layout();
  return QSize(static_cast<int>(kMaxColumnWidth + 2 * kSidePadding),
               static_cast<int>(std::ceil(l.height + 2 * kVerticalPadding)));
}

void NullStatus::resizeEvent(QResizeEvent*) { relayout(); }

void NullStatus::wheelEvent(QWheelEvent* event) { wheel_->handle(*event) ? event->accept() : event->ignore(); }

void NullStatus::showEvent(QShowEvent*) {
  if (placePending_) place();
  if (!scroll_) {
    // Placed by now: inside a snap sheet this couples the column to the sheet.
    scroll_ = sheetScrollController(this);
    scroll_->attach(this, *position_);
  }
  if (entranceDecided_) return;
  entranceDecided_ = true;
  if (skipsEntrance(this)) return;
  const std::vector<Duration> delays = enterDelays();
  // The last delay is added so that the last element still gets the whole kEnterDuration.
  controller_->setDuration(delays.back() + kEnterDuration);
  controller_->forward(0.0);
  relayout();
}

void NullStatus::paintEvent(QPaintEvent*) {
  if (!title_ && !description_) return;
  const Layout l = layout();
  const ColorScheme& scheme = Theme::of(theme_)->colorScheme();
  const double left = (width() - l.columnWidth) / 2.0;
  const double top = columnTop(l);
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WordWrap);
  const auto draw = [&](const QRectF& r, const QString& text, const QFont& font, const QColor& color, Duration d) {
    const double e = enterValue(d);
    if (e <= 0) return;
    p.setOpacity(e);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r.translated(left, top + (1.0 - e) * kSlide), text, option);
  };
  if (title_) draw(l.title, *title_, titleFont_, scheme.onSurface.toQColor(), milliseconds(60));
  if (description_)
    draw(l.description, *description_, descriptionFont_, scheme.onSurfaceVariant.toQColor(), milliseconds(120));
}

// ---- NullStatusSwitcher

NullStatusSwitcher::NullStatusSwitcher(State state, bool holdsArrival, Views views, QWidget* parent)
    : QWidget(parent),
      isLoading_(state.isLoading),
      isEmpty_(state.isEmpty),
      isFiltered_(state.isFiltered),
      holdsArrival_(holdsArrival),
      loaded_(!state.isLoading),
      showsLoadingStatus_(!holdsArrival),
      views_(views) {
  fader_ = new FadeSwitcher(
      FadeSwitcher::Timing{kInDuration, kOutDuration, Curve::cubic(0.05, 0.7, 0.1, 1.0), curves::easeIn(), 0.92}, this);
  fader_->setExpandsChildren(true);
  for (QWidget* w : {views_.loadingState, views_.emptyState, views_.content}) {
    if (!w) continue;
    w->setParent(this);
    w->hide();
  }
  if (!loaded_ && !showsLoadingStatus_ && views_.loadingState) {
    // Held back so that a fast load never flashes the loading view.
    loadingTimer_ = std::make_unique<Ticker>(frameClockFor(parent), [this](Duration elapsed) {
      if (elapsed < kLoadingDelay) return;
      loadingTimer_->stop();
      showsLoadingStatus_ = true;
      apply();
    });
    loadingTimer_->start();
  }
  if (holdsArrival_) arrivalHold_ = new ArrivalHold(this, loaded_);
  apply();
}

NullStatusSwitcher::~NullStatusSwitcher() { loadingTimer_.reset(); }

Subscription NullStatusSwitcher::onLoaded(std::function<void()> callback) {
  return loadedListeners_.listen(std::move(callback));
}

void NullStatusSwitcher::setState(bool isLoading, bool isEmpty, bool isFiltered) {
  isLoading_ = isLoading;
  isEmpty_ = isEmpty;
  isFiltered_ = isFiltered;
  const bool wasLoaded = loaded_;
  // Loaded is a one-way state: a later call with isLoading true keeps the content, empty or
  // no-results view and does not bring the loading view back.
  loaded_ = loaded_ || !isLoading;
  if (loaded_ && loadingTimer_) loadingTimer_->stop();
  // The view is switched before the arrival hold is released and before callbacks run, so both
  // find the final view chosen. Callbacks run once, on the first load.
  apply();
  if (loaded_ && arrivalHold_) arrivalHold_->setReady(true);
  if (loaded_ && !wasLoaded) loadedListeners_.notify();
}

std::optional<NullStatusSlot> NullStatusSwitcher::chooseSlot() const {
  // Nothing is chosen only during the held-back start. An empty list counts as no results only
  // when a filter is on; a filter over a non-empty list still shows content.
  if (!loaded_ && !showsLoadingStatus_) return std::nullopt;
  if (!loaded_) return NullStatusSlot::loading;
  if (isEmpty_ && isFiltered_) return NullStatusSlot::noResults;
  if (isEmpty_) return NullStatusSlot::empty;
  return NullStatusSlot::content;
}

QWidget* NullStatusSwitcher::viewOf(NullStatusSlot slot) const {
  switch (slot) {
    case NullStatusSlot::loading: return views_.loadingState;
    case NullStatusSlot::empty: return views_.emptyState;
    case NullStatusSlot::noResults: return noResults_;
    case NullStatusSlot::content: return views_.content;
  }
  return nullptr;
}

void NullStatusSwitcher::apply() {
  const std::optional<NullStatusSlot> slot = chooseSlot();
  if (slot == shown_) return;
  if (slot == NullStatusSlot::noResults && !noResults_) {
    // Built at the first filtered-empty state and kept for later ones; hidden until the fader
    // shows it.
    noResults_ = new NullStatus(Illustration::search(), this);
    noResults_->hide();
    WidgetThemeContext context(this);
    noResults_->setTitle(UiLocalizations::of(context).noSearchResults());
  }
  shown_ = slot;
  // A missing view for the slot shows nothing rather than a substitute.
  if (slot) fader_->switchTo(viewOf(*slot));
}

void NullStatusSwitcher::setContent(QWidget* content) {
  QWidget* old = views_.content;
  views_.content = content;
  if (content && content->parentWidget() != this) {
    content->setParent(this);
    content->hide();
  }
  // Content on screen is exchanged in place, since apply() would return early for an unchanged
  // slot. The old widget is deleted only after the fader has its replacement.
  if (shown_ == NullStatusSlot::content) fader_->replaceCurrent(content);
  if (old && old != content) old->deleteLater();
}

void NullStatusSwitcher::resizeEvent(QResizeEvent*) { fader_->setGeometry(rect()); }

}  // namespace orvia
