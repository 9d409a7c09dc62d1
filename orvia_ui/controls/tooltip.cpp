/*
 * Shows a message bubble driven by the target's own events: an event filter turns enter, leave,
 * press and release into show() and hide(), at once or after a FrameDelay. show() places a Bubble
 * in the target's window and runs the fade forward; hide() only runs it back, and the fade's
 * listener takes the widget off screen at zero. HoverTooltip puts off building a Tooltip until the
 * first enter, and TooltipLabel has one only while its painted text is cut.
 */
#include "orvia_ui/controls/tooltip.h"

#include <algorithm>
#include <utility>

#include <QEnterEvent>
#include <QEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QFontMetricsF>
#include <QPainter>

#include "orvia_ui/controls/long_press_feedback.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

TooltipPlacement placeTooltip(QPointF c, QSizeF bubble, QSizeF overlay, bool preferBelow) {
  constexpr double kOffset = 24, kMargin = 10;
  const double w = bubble.width(), h = bubble.height(), W = overlay.width(), H = overlay.height();
  const bool fitsBelow = c.y() + kOffset + h <= H - kMargin;
  const bool fitsAbove = c.y() - kOffset - h >= kMargin;
  bool below = preferBelow;
  // A side that alone has room beats the preference; with room on both or neither, the preference
  // stands. A 24 high bubble for a centre at y 20 would start at -28 above, so it goes below, at
  // 44.
  if (fitsBelow && !fitsAbove) below = true;
  if (fitsAbove && !fitsBelow) below = false;
  const double top = below ? std::min(c.y() + kOffset, H - kMargin) : std::max(c.y() - kOffset - h, kMargin);
  double left;
  // Too wide for both margins, the bubble is centred; std::clamp would otherwise get a lower bound
  // above its upper one. With room, a 100 wide bubble for a centre at x 30 wants -20 and is held
  // at 10.
  if (W - w <= 2 * kMargin) {
    left = (W - w) / 2;
  } else {
    left = std::clamp(c.x() - w / 2, kMargin, W - w - kMargin);
  }
  return {QPointF(left, top), below};
}

TooltipLook tooltipLook(Brightness brightness) {
  if (brightness == Brightness::dark) return {Color::fromArgb(0xE6FFFFFF), Color::fromArgb(0xFF000000)};
  return {Color::fromArgb(0xE6616161), Color::fromArgb(0xFFFFFFFF)};
}

// A child of the target's window, so it can reach past the target's edges. It lets mouse events
// through, or appearing under the pointer would send the target a leave and start hiding it.
class Tooltip::Bubble : public QWidget, public AccessibleSource {
 public:
  // The target carries the message; the bubble is what sighted users get.
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }
  Bubble(Tooltip* owner, QWidget* overlay) : QWidget(overlay), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  TextStyle textStyle() const {
    WidgetThemeContext theme(const_cast<Bubble*>(this));
    TextStyle s = themeTextStyle(*Theme::of(theme), AppTextStyle::subheadline);
    s.fontSize = 12;
    s.color = tooltipLook(Theme::of(theme)->brightness()).text.toQColor();
    // The bubble stands outside the frame: it takes its target's text scale.
    return scaledTextStyle(std::move(s), owner_->target() ? textScaleOf(owner_->target()) : 1.0);
  }
  QSize sizeHint() const override {
    const TextStyle s = textStyle();
    // The 16 is 8 on each side, matching the x where paintEvent starts the text; rounding up keeps
    // the last glyph from being clipped.
    const double w = QFontMetricsF(s.toFont()).horizontalAdvance(owner_->message_) + 16;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(std::max(24.0, s.lineHeight() + 8))));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    WidgetThemeContext theme(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(owner_->opacity());
    p.fillPath(AppShape::all(4).toPath(QRectF(rect())), tooltipLook(Theme::of(theme)->brightness()).fill.toQColor());
    const TextStyle s = textStyle();
    drawTextLine(p, QPointF(8, (height() - s.lineHeight()) / 2), owner_->message_, s);
  }

 private:
  Tooltip* owner_;
};

Tooltip::Tooltip(QWidget* target, QString message, bool preferBelow, bool excludeFromSemantics)
    : QObject(target), target_(target), message_(std::move(message)), preferBelow_(preferBelow),
      exclude_(excludeFromSemantics) {
  if (message_.isEmpty()) return;
  target->installEventFilter(this);
  // A description the target already has is kept; the destructor clears one only if it still
  // equals the message.
  if (!exclude_ && target->accessibleDescription().isEmpty()) target->setAccessibleDescription(message_);
}

namespace {

bool fromTouch(const QMouseEvent* event) {
  const QPointingDevice* device = event->pointingDevice();
  return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

}  // namespace

Tooltip::~Tooltip() {
  longPress_.reset();
  if (target_ && !exclude_ && !message_.isEmpty() && target_->accessibleDescription() == message_) {
    target_->setAccessibleDescription(QString());
  }
  exit_.reset();
  fadeWatch_.reset();
  fade_.reset();
  // The bubble's parent is the window, so it would outlive the tooltip if not deleted here; the
  // QPointer is null if the window went first.
  if (bubble_) delete bubble_.data();
}

bool Tooltip::showing() const { return bubble_ && bubble_->isVisible() && opacity() > 0.0; }

void Tooltip::show() {
  if (!target_ || message_.isEmpty()) return;
  // A pointer that comes back within the exit delay keeps the bubble: the pending hide is dropped
  // here.
  exit_.reset();
  QWidget* overlay = target_->window();
  if (!bubble_) bubble_ = new Bubble(this, overlay);
  if (!fade_) {
    fade_ = std::make_unique<AnimationController>(FrameClock::of(target_), kFadeIn);
    fadeWatch_ = fade_->listen([this] {
      if (!bubble_) return;
      bubble_->update();
      // By the value: with animations off the value lands before the status turns; but not
      // while it fades in from nothing.
      if (fade_->value() <= 0.0 && fade_->status() != AnimationStatus::forward) bubble_->hide();
    });
  }
  const QSize size = bubble_->sizeHint();
  const QPointF centre = target_->mapTo(overlay, QPointF(target_->width() / 2.0, target_->height() / 2.0));
  const TooltipPlacement at = placeTooltip(centre, QSizeF(size), QSizeF(overlay->size()), preferBelow_);
  bubble_->setGeometry(QRect(at.topLeft.toPoint(), size));
  bubble_->show();
  bubble_->raise();
  fade_->setDuration(kFadeIn);
  fade_->forward();
  // A target carried away under a still pointer (a list that shifts) gets no leave: its
  // bubble goes when it or a box it sits in moves or hides.
  for (QWidget* w = target_; w && w != overlay; w = w->parentWidget()) {
    // The target has had this filter since construction and must keep it after hide(), which
    // strips the listed widgets. The window is left out because the bubble moves with it.
    if (w == target_ || std::find(watchedAncestors_.begin(), watchedAncestors_.end(), w) != watchedAncestors_.end()) continue;
    w->installEventFilter(this);
    watchedAncestors_.push_back(w);
  }
}

void Tooltip::hide() {
  exit_.reset();
  touchShown_ = false;
  for (const QPointer<QWidget>& w : std::exchange(watchedAncestors_, {})) {
    if (w) w->removeEventFilter(this);
  }
  if (!fade_) return;
  fade_->setReverseDuration(kFadeOut);
  fade_->reverse();
}

// Every path returns false: the filter only watches, and the target still handles its events. A
// watched object other than the target is an ancestor added by show().
bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
  const bool carried = event->type() == QEvent::Move || event->type() == QEvent::Hide;
  if (watched != target_) {
    if (carried && showing()) hide();
    return false;
  }
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Hide:
      if (showing()) hide();
      break;
    case QEvent::Enter: {
      // A finger's enter is no hover: touch shows only after a long press.
      const QPointingDevice* device = static_cast<QEnterEvent*>(event)->pointingDevice();
      if (!device || device->type() != QInputDevice::DeviceType::TouchScreen) show();
      break;
    }
    case QEvent::Leave:
      // After a long press the bubble keeps its own 1.5 s, whatever the finger's leave says.
      if (target_ && !touchShown_) {
        exit_ = std::make_unique<FrameDelay>(FrameClock::of(target_), kExitDelay, [this] { hide(); });
      }
      break;
    case QEvent::MouseButtonPress: {
      hide();  // a tap dismisses
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (fromTouch(mouse) && target_) {
        longPressed_ = false;
        touchDownAt_ = mouse->position();
        // A release or a move past the slop before 500 ms resets this delay. Once it has run,
        // longPressed_ tells the release to start the 1.5 s countdown.
        longPress_ = std::make_unique<FrameDelay>(FrameClock::of(target_), kLongPress, [this] {
          longPressed_ = true;
          LongPressFeedback::forLongPress(target_);
          show();
          touchShown_ = true;
        });
      }
      break;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // The slop is straight-line distance from the press: 12 across and 16 down is 20, over 18,
      // so the long press is off.
      if (longPress_ && fromTouch(mouse) && QLineF(touchDownAt_, mouse->position()).length() > kTouchSlop) {
        longPress_.reset();
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      longPress_.reset();
      if (longPressed_ && target_) {
        longPressed_ = false;
        exit_ = std::make_unique<FrameDelay>(FrameClock::of(target_), kTouchShowDuration, [this] { hide(); });
      }
      break;
    }
    default:
      break;
  }
  return false;
}

HoverTooltip::HoverTooltip(QWidget* target, QString message)
    : QObject(target), target_(target), message_(std::move(message)) {
  // Cleared so that Qt's own tooltip does not appear beside this one.
  target->setToolTip(QString());
  target->setAccessibleDescription(message_);
  target->installEventFilter(this);
}

bool HoverTooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_ && event->type() == QEvent::Enter && !tooltip_) {
    // This filter's work ends with the first enter. The new Tooltip installs its own, but this
    // enter is already being delivered, so show() is called directly.
    target_->removeEventFilter(this);
    tooltip_ = new Tooltip(target_, message_, true, false);
    tooltip_->show();
  }
  return false;
}

// ---- TooltipLabel ----

TooltipLabel::TooltipLabel(QString text, std::optional<TextStyle> style, int maxLines, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)), maxLines_(std::max(maxLines, 1)) {}

TooltipLabel::~TooltipLabel() {
  // The callback captures this label, so it must not run after the label is gone.
  if (pendingId_) FrameClock::of(this).cancelPostFrameCallback(pendingId_);
}

TextStyle TooltipLabel::style() const {
  WidgetThemeContext theme(const_cast<TooltipLabel*>(this));
  TextStyle s = DefaultTextStyle::of(this).value_or(themeTextStyle(*Theme::of(theme), AppTextStyle::body));
  if (style_) {
    if (style_->fontSize) s.fontSize = style_->fontSize;
    if (style_->fontWeight) s.fontWeight = style_->fontWeight;
    if (style_->color) s.color = style_->color;
    if (style_->height) s.height = style_->height;
  }
  return scaledTextStyle(std::move(s), textScaleOf(this));
}

QSize TooltipLabel::sizeHint() const {
  const TextStyle s = style();
  return QSize(static_cast<int>(std::ceil(QFontMetricsF(s.toFont()).horizontalAdvance(text_))),
               static_cast<int>(std::ceil(s.lineHeight() * maxLines_)));
}

void TooltipLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TextStyle s = style();
  const QFont font = s.toFont();
  const QFontMetricsF metrics(font);
  // Lines are broken at words; the last line that fits is ellipsised.
  QStringList lines;
  QString rest = text_;
  bool cut = false;
  for (int line = 0; line < maxLines_ && !rest.isEmpty(); ++line) {
    // The last allowed line takes all that is left; elidedText returns it unchanged if it fits, so
    // a difference means it was cut.
    if (line == maxLines_ - 1 || metrics.horizontalAdvance(rest) <= width()) {
      const QString shown = metrics.elidedText(rest, Qt::ElideRight, width());
      cut = shown != rest;
      lines << shown;
      rest.clear();
      break;
    }
    int take = rest.size();
    // Backs up to the previous space until the piece fits, or by one character where there is no
    // space. If "open file" is too wide, take goes from 9 to 4, leaving "open" and then "file".
    while (take > 0 && metrics.horizontalAdvance(rest.left(take)) > width()) {
      const int space = rest.lastIndexOf(QLatin1Char(' '), take - 1);
      take = space > 0 ? space : take - 1;
    }
    // Even a width below one character must use one up, or the lines would be filled with empty
    // text.
    if (take <= 0) take = 1;
    lines << rest.left(take);
    rest = rest.mid(take).trimmed();
  }
  for (int i = 0; i < lines.size(); ++i) drawTextLine(p, QPointF(0, i * s.lineHeight()), lines[i], s);
  handleCut(cut);
}

void TooltipLabel::handleCut(bool cut) {
  const bool wasPending = pending_.has_value();
  pending_ = cut;
  // Several paints before the callback share it: only the last value is read, so cut then uncut in
  // one frame changes nothing.
  if (wasPending) return;
  FrameClock& clock = FrameClock::of(this);
  pendingId_ = clock.addPostFrameCallback([this] {
    pendingId_ = 0;
    const bool report = *pending_;
    pending_.reset();
    if (report == cut_) return;
    cut_ = report;
    delete tooltip_;
    tooltip_ = cut_ ? new Tooltip(this, text_, false, false) : nullptr;
  });
  clock.scheduleFrame();
}

}  // namespace orvia
