#include "orvia_ui/controls/tooltip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

TooltipPlacement placeTooltip(QPointF c, QSizeF bubble, QSizeF overlay, bool preferBelow) {
  constexpr double kOffset = 24, kMargin = 10;
  const double w = bubble.width(), h = bubble.height(), W = overlay.width(), H = overlay.height();
  const bool fitsBelow = c.y() + kOffset + h <= H - kMargin;
  const bool fitsAbove = c.y() - kOffset - h >= kMargin;
  bool below = preferBelow;
  if (fitsBelow && !fitsAbove) below = true;
  if (fitsAbove && !fitsBelow) below = false;
  const double top = below ? std::min(c.y() + kOffset, H - kMargin) : std::max(c.y() - kOffset - h, kMargin);
  double left;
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

class Tooltip::Bubble : public QWidget {
 public:
  Bubble(Tooltip* owner, QWidget* overlay) : QWidget(overlay), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  TextStyle textStyle() const {
    WidgetThemeContext theme(const_cast<Bubble*>(this));
    TextStyle s = themeTextStyle(*Theme::of(theme), AppTextStyle::subheadline);
    s.fontSize = 12;
    s.color = tooltipLook(Theme::of(theme)->brightness()).text.toQColor();
    return s;
  }
  QSize sizeHint() const override {
    const TextStyle s = textStyle();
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
  if (!message_.isEmpty()) target->installEventFilter(this);
}

Tooltip::~Tooltip() {
  exit_.reset();
  fadeWatch_.cancel();
  fade_.reset();
  if (bubble_) delete bubble_.data();
}

bool Tooltip::showing() const { return bubble_ && bubble_->isVisible() && opacity() > 0.0; }

void Tooltip::show() {
  if (!target_ || message_.isEmpty()) return;
  exit_.reset();
  QWidget* overlay = target_->window();
  if (!bubble_) bubble_ = new Bubble(this, overlay);
  if (!fade_) {
    fade_ = std::make_unique<AnimationController>(FrameClock::of(target_), kFadeIn);
    fadeWatch_ = fade_->listen([this] {
      if (!bubble_) return;
      bubble_->update();
      if (fade_->isDismissed()) bubble_->hide();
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
}

void Tooltip::hide() {
  exit_.reset();
  if (!fade_) return;
  fade_->setReverseDuration(kFadeOut);
  fade_->reverse();
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  switch (event->type()) {
    case QEvent::Enter:
      show();
      break;
    case QEvent::Leave:
      if (target_) exit_ = std::make_unique<FrameDelay>(FrameClock::of(target_), kExitDelay, [this] { hide(); });
      break;
    case QEvent::MouseButtonPress:
      hide();
      break;
    default:
      break;
  }
  return false;
}

HoverTooltip::HoverTooltip(QWidget* target, QString message)
    : QObject(target), target_(target), message_(std::move(message)) {
  target->setToolTip(QString());
  target->setAccessibleDescription(message_);
  target->installEventFilter(this);
}

bool HoverTooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_ && event->type() == QEvent::Enter && !tooltip_) {
    target_->removeEventFilter(this);
    tooltip_ = new Tooltip(target_, message_, true, false);
    tooltip_->show();
  }
  return false;
}

}  // namespace orvia
