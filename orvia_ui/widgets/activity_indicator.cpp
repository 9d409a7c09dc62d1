/*
 * Implements the animated waiting and progress widgets, the skeleton placeholders and a line
 * chart. Animation callbacks mostly just request an update; paintEvent then reads the current loop
 * value, size and colours and, except in the skeletons, hands them to a separate paint function.
 * Show and hide events start and stop the frames. Skeleton pills use no loop: they schedule a
 * wake-up for the moment their stepped opacity next changes. Explicit colours win over the theme,
 * which is read at paint time.
 */
#include "orvia_ui/widgets/activity_indicator.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "orvia_ui/indicators/indicator_painters.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/shapes/app_shape.h"

namespace orvia {
namespace {

constexpr Duration kLoadingBarLoop = milliseconds(1800);
constexpr Duration kLoadingBarGrow = milliseconds(240);
constexpr Duration kLoadingBarShrink = milliseconds(200);
constexpr Duration kLinearProgressLoop = milliseconds(1800);

}  // namespace

double illustrationDimensionOf(const QWidget* widget) {
  const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  // Measures the whole screen, not the window. With no screen at all the assumed height of 800
  // selects 160, and a height of exactly 560 does too.
  const int height = screen ? screen->geometry().height() : 800;
  return height >= 560 ? 160.0 : 120.0;
}

// ---- ActivityIndicator

ActivityIndicator::ActivityIndicator(bool relay, QWidget* parent)
    : QWidget(parent), relay_(relay), theme_(this, [this] { update(); }) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The period stays as created: a live switch of `relay` is not offered.
  // With animations disabled the calm forms pulse in place, so the loop keeps running.
  loop_ = std::make_unique<FrameLoop>(frameClockFor(parent), relay ? kRelayPeriod : kArcPeriod, [this] { onTick(); },
                                      true);
  // The icon theme can change the effective size, so the layout is told as well. Presence only
  // affects the drawing and needs just a repaint.
  watching_.add(Scope<IconThemeData>::watch(this, [this](const IconThemeData*, AspectMask) {
    updateGeometry();
    update();
  }));
  watching_.add(Scope<ActivityPresence>::watch(this, [this](const ActivityPresence*, AspectMask) { update(); }));
}

ActivityIndicator::~ActivityIndicator() {
  // The watches end before the loop goes, so their callbacks cannot reach a widget that is being
  // torn down.
  watching_.end();
  loop_.reset();
}

void ActivityIndicator::setIndicatorSize(std::optional<double> size) {
  size_ = size;
  updateGeometry();
  update();
}

void ActivityIndicator::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

double ActivityIndicator::effectiveSize() const {
  // A relay ignores both the set size and the icon theme: on a screen 1080 high it measures 0.8 x
  // 160 = 128. The other form takes the set size, then the icon theme's size, then 24.
  if (relay_) return 0.8 * illustrationDimensionOf(this);
  if (size_) return *size_;
  if (const IconThemeData* icons = Scope<IconThemeData>::find(this); icons && icons->size) return *icons->size;
  return 24.0;
}

QColor ActivityIndicator::effectiveColor() const {
  return color_ ? *color_ : Theme::of(theme_)->colorScheme().primary.toQColor();
}

double ActivityIndicator::rise() const {
  if (AnimationSwitch::animationsDisabled() || riseDone_) return 1.0;
  // Before the first paint there is no start time, so the relay has not risen at all.
  if (!riseStart_) return 0.0;
  // From the clock, so a relay painted from a render (a fading slot) keeps rising.
  const Duration e = loop_->clock().currentFrameTime() - *riseStart_;
  if (e >= kRiseDuration) return 1.0;
  // The lower bound keeps the curve's input at 0 if the frame time lies before the recorded start.
  return curves::easeOutCubic().transform(std::max(0.0, toSeconds(e) / toSeconds(kRiseDuration)));
}

std::optional<double> ActivityIndicator::presence() const {
  const ActivityPresence* presence = ActivityPresence::maybeOf(this);
  // A scope that is there but holds no function counts as no presence at all.
  if (!presence || !presence->presence) return std::nullopt;
  return presence->presence();
}

QSize ActivityIndicator::sizeHint() const {
  const int edge = static_cast<int>(std::ceil(effectiveSize()));
  return QSize(edge, edge);
}

void ActivityIndicator::showEvent(QShowEvent*) { loop_->setRunning(true); }
void ActivityIndicator::hideEvent(QHideEvent*) { loop_->setRunning(false); }

void ActivityIndicator::onTick() {
  if (relay_ && !riseDone_ && riseStart_ &&
      loop_->clock().currentFrameTime() - *riseStart_ >= kRiseDuration) {
    // Latched with the same clock and limit as rise(), which from here on answers 1 without
    // reading the clock. Hiding and showing do not reset it, so the relay does not rise a second
    // time.
    riseDone_ = true;
  }
  update();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool calm = AnimationSwitch::animationsDisabled();
  const double edge = effectiveSize();
  // Centres the square. In a widget smaller than the indicator the offset is negative, so both
  // sides are cut equally: width 20 and edge 24 give -2.
  p.translate((width() - edge) / 2.0, (height() - edge) / 2.0);
  if (!relay_) {
    paintArcIndicator(p, QSizeF(edge, edge), loop_->value(), effectiveColor(), calm);
    return;
  }
  // The rise starts on the first paint of the relay.
  if (!riseStart_) riseStart_ = loop_->clock().currentFrameTime();
  paintRelayIndicator(p, QSizeF(edge, edge), loop_->value(), rise(), presence(), effectiveColor(), calm);
}

// ---- LoadingBar

LoadingBar::LoadingBar(bool active, QWidget* parent)
    : QWidget(parent), active_(active), theme_(this, [this] { update(); }) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FrameClock& clock = frameClockFor(parent);
  // A bar created active starts at full height, so it appears without growing.
  presence_ = std::make_unique<AnimationController>(
      clock, AnimationController::Options{.duration = kLoadingBarGrow,
                                          .reverseDuration = kLoadingBarShrink,
                                          .value = active ? 1.0 : 0.0});
  loop_ = std::make_unique<FrameLoop>(clock, kLoadingBarLoop, [this] { update(); }, true);
  loopWanted_ = active;
  listening_.add(presence_->listen([this] { update(); }));
  // The loop stops when the shrink has finished, not when it begins, so the bar keeps moving while
  // it gets thinner.
  listening_.add(presence_->listenStatus([this](AnimationStatus status) {
    if (status == AnimationStatus::dismissed) {
      loopWanted_ = false;
      syncLoop();
      update();
    }
  }));
}

LoadingBar::~LoadingBar() {
  // The listeners end before the controller they are attached to is destroyed.
  listening_.end();
  loop_.reset();
  presence_.reset();
}

void LoadingBar::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active) {
    loopWanted_ = true;
    presence_->forward();  // from the current height: a bar switched back grows from where it is
  } else {
    presence_->reverse();
    // Covers a reverse that is over at once, for instance from height 0, so that stopping the loop
    // does not rest on the status listener alone.
    if (presence_->isDismissed()) loopWanted_ = false;
  }
  syncLoop();
  update();
}

// The loop moves only while wanted and on screen: a hidden bar asks for no frames.
void LoadingBar::syncLoop() { loop_->setRunning(loopWanted_ && isVisible()); }
void LoadingBar::showEvent(QShowEvent*) { syncLoop(); }
void LoadingBar::hideEvent(QHideEvent*) { syncLoop(); }

double LoadingBar::heightFactor() const {
  const double v = presence_->value();
  // The curve follows the direction: shrinking eases in and out, while growing or resting uses the
  // ease-out curve.
  return presence_->status() == AnimationStatus::reverse ? curves::easeInOut().transform(v)
                                                         : curves::easeOutCubic().transform(v);
}

void LoadingBar::paintEvent(QPaintEvent*) {
  if (isHiddenBar()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The drawing area is 3 high whatever the widget's height; the animated height goes in
  // separately as a factor.
  paintLoadingBar(p, QSizeF(width(), 3), heightFactor(), loop_->value(),
                  Theme::of(theme_)->colorScheme().primary.toQColor(), AnimationSwitch::animationsDisabled());
}

// ---- LinearProgressIndicator

LinearProgressIndicator::LinearProgressIndicator(std::optional<double> value, QWidget* parent)
    : QWidget(parent), value_(value), theme_(this, [this] { update(); }) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  loop_ = std::make_unique<FrameLoop>(frameClockFor(parent), kLinearProgressLoop, [this] { update(); });
}

// The sweep moves only without a value and on screen: a hidden bar asks for no frames.
void LinearProgressIndicator::syncLoop() { loop_->setRunning(!value_ && isVisible()); }
void LinearProgressIndicator::showEvent(QShowEvent*) { syncLoop(); }
void LinearProgressIndicator::hideEvent(QHideEvent*) { syncLoop(); }

LinearProgressIndicator::~LinearProgressIndicator() { loop_.reset(); }

void LinearProgressIndicator::setValue(std::optional<double> value) {
  value_ = value;
  // The sweep stops where it is for a value and resumes with none.
  syncLoop();
  update();
}

void LinearProgressIndicator::setBackgroundColor(std::optional<QColor> color) {
  background_ = color;
  update();
}

void LinearProgressIndicator::setMinHeight(double height) {
  minHeight_ = height;
  updateGeometry();
}

AccessibleNode ActivityIndicator::accessibleNode() const {
  return {.role = QAccessible::ProgressBar, .busy = true};
}

AccessibleNode LinearProgressIndicator::accessibleNode() const {
  return {.role = QAccessible::ProgressBar, .value = semanticsValue(), .busy = !value_.has_value()};
}

QString LinearProgressIndicator::semanticsValue() const {
  // Without a value the text is empty and the accessible node reports busy instead. A value of
  // 0.256 reads as 26%.
  if (!value_) return {};
  return QString::number(static_cast<long long>(std::round(*value_ * 100.0))) + QLatin1Char('%');
}

// The width hint is 0 because the expanding size policy takes the width from the layout. A
// fractional height rounds up, so 2.5 asks for 3.
QSize LinearProgressIndicator::sizeHint() const { return QSize(0, static_cast<int>(std::ceil(minHeight_))); }

void LinearProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& scheme = Theme::of(theme_)->colorScheme();
  const QSizeF size(width(), std::max<double>(height(), minHeight_));
  // Only the sweep is clipped to the pill outline; with a value the painter stays unclipped.
  if (!value_) p.setClipPath(AppShape::pill().toPath(QRectF(QPointF(0, 0), size)));
  std::optional<double> clamped;
  // Values outside 0..1 draw as an empty or a full bar. An absent value stays absent, which
  // selects the sweep.
  if (value_) clamped = std::clamp(*value_, 0.0, 1.0);
  paintLinearProgress(p, size, background_.value_or(scheme.secondaryContainer.toQColor()), scheme.primary.toQColor(),
                      clamped, loop_->value(), layoutDirection() == Qt::RightToLeft);
}

// ---- Skeletons

SkeletonPill::SkeletonPill(double width, double height, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), clock_(&frameClockFor(parent)), theme_(this, [this] { update(); }) {
  setAttribute(Qt::WA_TranslucentBackground);
  switch_ = AnimationSwitch::listen([this](bool) {
    // setRunning(false) overwrites running_, so the wanted state is saved first. The off and on
    // pair drops the pending wake-up and schedules a new one only if animations are now allowed.
    const bool running = running_;
    setRunning(false);
    setRunning(running);
    update(box().toAlignedRect());
  });
}

// The pending frame callback captures this widget, so it must not outlive it.
SkeletonPill::~SkeletonPill() { cancelWake(); }

// Phase from the clock's time, so every pill pulses in step.
double SkeletonPill::opacity() const {
  if (AnimationSwitch::animationsDisabled()) return 1.0;
  const auto p = std::chrono::duration_cast<Duration>(kPeriod).count();
  const auto now = clock_->currentFrameTime().count();
  // The double modulo keeps the phase from 0 up to 1 even for a negative time: with a period of
  // 1000, -200 becomes 800 and the phase 0.8.
  return skeletonPulse(double(((now % p) + p) % p) / double(p));
}

// Answers the first time strictly after the given one at which the drawn step changes, so the pill
// needs no frames in between. The edges within one cycle are worked out once and shared by all
// pills.
Duration SkeletonPill::nextStepChange(Duration time) {
  // The drawn step is round(kSteps × sin²(πt)); it changes where that crosses k + ½, twice a cycle.
  static const std::vector<long long> edges = [] {
    const auto p = std::chrono::duration_cast<Duration>(kPeriod).count();
    std::vector<long long> out;
    for (int k = 0; k < kSteps; ++k) {
      // Solves kSteps x sin²(πt) = k + ½ for t; the curve is symmetric, so 1 - t is the second
      // crossing. If kSteps were 4, k = 0 would give t = 0.115 and 0.885.
      const double t = std::asin(std::sqrt((k + 0.5) / kSteps)) / M_PI;
      // Rounding down and adding one lands on the first whole tick past the crossing, so the woken
      // frame already sees the new step.
      out.push_back((long long)std::floor(t * double(p)) + 1);
      out.push_back((long long)std::floor((1.0 - t) * double(p)) + 1);
    }
    std::sort(out.begin(), out.end());
    // The first edge of the next cycle closes the list, so the search below finds an entry even
    // after the last edge of this cycle.
    out.push_back(out.front() + p);
    return out;
  }();
  const auto p = std::chrono::duration_cast<Duration>(kPeriod).count();
  const long long into = ((time.count() % p) + p) % p;
  // upper_bound skips an edge equal to the current position; otherwise a wake-up exactly on an
  // edge would schedule itself for the same time again.
  const long long edge = *std::upper_bound(edges.begin(), edges.end(), into);
  // With a period of 1000 and a first edge at 116, time 2950 is 950 into its cycle, past the last
  // edge at 885, so the closing entry 1116 gives 3116.
  return Duration(time.count() - into + edge);
}

void SkeletonPill::wake(Duration frameTime) {
  // This callback has fired, so its handle is spent; 0 stands for none pending.
  wake_ = 0;
  // Repaints only when the step differs from the one last painted, and only the pill's own area.
  // The next wake-up is scheduled either way.
  if (step() != stepShown_) update(box().toAlignedRect());
  wake_ = clock_->scheduleFrameCallbackAt(nextStepChange(frameTime), [this](Duration t) { wake(t); });
}

void SkeletonPill::cancelWake() {
  if (wake_ != 0) clock_->cancelFrameCallback(wake_);
  wake_ = 0;
}

void SkeletonPill::setRunning(bool running) {
  running_ = running;
  // Dropping the old wake-up first keeps at most one pending. running_ is stored even when
  // animations are disabled, so the switch listener can resume the pulse later.
  cancelWake();
  // A fresh frame first: the clock's last frame time may be long past.
  if (running && !AnimationSwitch::animationsDisabled())
    wake_ = clock_->scheduleFrameCallback([this](Duration t) { wake(t); });
}

// Maps opacity 1 to step 0 and opacity 0.5 to kSteps. With 4 steps an opacity of 0.8 gives 1.6, so
// step 2, which drawnOpacity() turns into 0.75.
int SkeletonPill::step() const { return int(std::lround((1.0 - opacity()) / 0.5 * kSteps)); }

double SkeletonPill::drawnOpacity() const { return 1.0 - 0.5 * std::clamp(step(), 0, kSteps) / kSteps; }

void SkeletonPill::setPillHeight(double height) {
  if (height == height_) return;
  height_ = height;
  updateGeometry();
  update();
}

QRectF SkeletonPill::box() const {
  // A widget narrower than the pill narrows the pill too, while the height is kept as set. In a
  // widget 100 wide a pill of 60 starts at 20.
  const double w = std::min<double>(width_, width());
  return QRectF((width() - w) / 2.0, (height() - height_) / 2.0, w, height_);
}

QSize SkeletonPill::sizeHint() const {
  return QSize(static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(height_)));
}

void SkeletonPill::showEvent(QShowEvent*) { setRunning(true); }
void SkeletonPill::hideEvent(QHideEvent*) { setRunning(false); }

void SkeletonPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Recorded at paint time, so a repaint for another reason also counts and wake() does not ask
  // for the same step twice.
  stepShown_ = step();
  p.setOpacity(drawnOpacity());
  p.fillPath(AppShape::pill().toPath(box()), Theme::of(theme_)->colorScheme().surfaceContainerHighest.toQColor());
}

SkeletonText::SkeletonText(double width, std::optional<QFont> font, double textScale, QWidget* parent)
    : QWidget(parent), width_(width), font_(font.value_or(this->font())), textScale_(textScale), theme_(this, [this] {
        measure();
        updateGeometry();
      }) {
  // The first measure() creates the pill and sets the line height, so it must come before the
  // geometry call.
  measure();
  pill_->setGeometry(0, 0, static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(lineHeight_)));
}

void SkeletonText::measure() {
  // The widget's own scale multiplies the theme's: a 16 pixel font with scales 1 and 1.5 gives a
  // pill 24 high.
  const double factor = textScale_ * theme_.textScale();
  const QFont& f = font_;
  // Qt answers -1 for the pixel size of a font set in points, so the point size is tried next, and
  // 14 is used if neither is positive.
  const double fontSize = f.pixelSize() > 0 ? f.pixelSize() : (f.pointSizeF() > 0 ? f.pointSizeF() : 14.0);
  pillHeight_ = fontSize * factor;
  QFont scaled = f;
  // The scaled size is set in the unit the font already uses. Pixel sizes are whole numbers in Qt,
  // hence the rounding.
  if (f.pixelSize() > 0) scaled.setPixelSize(static_cast<int>(std::round(f.pixelSize() * factor)));
  else scaled.setPointSizeF(fontSize * factor);
  // The line is at least as high as the pill, so the pill fits even when the font's metrics are
  // smaller.
  lineHeight_ = std::max<double>(QFontMetricsF(scaled).height(), pillHeight_);
  // Later calls, such as after a text scale change, resize the same pill. As a child widget it is
  // deleted with this one.
  if (pill_) pill_->setPillHeight(pillHeight_);
  else pill_ = new SkeletonPill(width_, pillHeight_, this);
}

QSize SkeletonText::sizeHint() const {
  return QSize(static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(lineHeight_)));
}

void SkeletonText::resizeEvent(QResizeEvent*) { pill_->setGeometry(rect()); }

// ---- LineChart

LineChart::LineChart(int capacity, QWidget* parent)
    : QWidget(parent), capacity_(std::max(2, capacity)), theme_(this, [this] { update(); }) {
  model_.update({}, 0, capacity_);
}

void LineChart::setValues(const std::vector<double>& values, long long version) {
  // A different series object after the update is taken as the sign of a change; if it is the same
  // one, the repaint is skipped.
  const LineSeries* before = model_.series().get();
  model_.update(values, version, capacity_);
  // Values and version are kept so setCapacity() can run the model again without the caller
  // supplying them.
  version_ = version;
  values_ = values;
  if (model_.series().get() != before) update();
}

void LineChart::setCapacity(int capacity) {
  // The limit is applied before the comparison, so asking for 1 when the capacity is already 2
  // changes nothing.
  capacity = std::max(2, capacity);
  if (capacity == capacity_) return;
  capacity_ = capacity;
  model_.update(values_, version_, capacity_);
  update();
}

void LineChart::setColor(const QColor& color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

void LineChart::paintEvent(QPaintEvent*) {
  // Without a series there is nothing to draw, and the dereference below needs one.
  if (!model_.series()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintLineChart(p, QSizeF(size()), *model_.series(), capacity_,
                 color_.value_or(Theme::of(theme_)->colorScheme().primary.toQColor()), floor_);
}

}  // namespace orvia
