/*
 * Draws one line of text and cross-fades it to a new one while its width hint eases along. setText
 * records the current width as the starting point and starts the ticker; tick then turns elapsed
 * time into progress_, from which the opacities, the width and the painting are derived. At
 * progress_ 1 the ticker rests and the old text is no longer drawn.
 */
#include "orvia_ui/popups/popup_value_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {

PopupValueText::PopupValueText(QString text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), theme_(this),
      ticker_(FrameClock::of(parent), [this](Duration e) { tick(e); }) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

TextStyle PopupValueText::style() const {
  TextStyle s = themeTextStyle(*Theme::of(theme_), AppTextStyle::subheadline);
  s.color = colorSchemeOf(theme_).onSurfaceVariant.toQColor();
  return laidOutTextStyle(theme_, std::move(s));
}

double PopupValueText::widthOf(const QString& text) const {
  return std::ceil(QFontMetricsF(style().toFont()).horizontalAdvance(text));
}

void PopupValueText::setText(const QString& text) {
  if (text == text_) return;
  // Read before text_ and progress_ change, so a change that interrupts another starts from the
  // width shown at that moment instead of jumping.
  fromWidth_ = currentWidth();
  previous_ = text_;
  text_ = text;
  duration_ = motionDuration(theme_, kDuration);
  if (duration_ <= Duration::zero()) {
    progress_ = 1;
    ticker_.stop();
  } else {
    progress_ = 0;
    ticker_.start();
  }
  updateGeometry();
  update();
}

void PopupValueText::tick(Duration elapsed) {
  // duration_ is above zero here, since setText starts the ticker in no other case; 150 ms of 300
  // give 0.5.
  progress_ = std::min(1.0, std::chrono::duration<double>(elapsed).count() / std::chrono::duration<double>(duration_).count());
  if (progress_ >= 1) ticker_.stop();
  updateGeometry();
  update();
}

// Stays 0 for the first 30 % of the change; at progress_ 0.65 the curve's input is 0.5.
double PopupValueText::incomingOpacity() const { return curves::easeOut()(std::clamp((progress_ - 0.3) / 0.7, 0.0, 1.0)); }

double PopupValueText::outgoingOpacity() const {
  if (progress_ >= 1) return 0;
  // The outgoing text runs its interval backwards: gone once 40 % of the change has passed.
  return curves::easeIn()(std::clamp(((1 - progress_) - 0.6) / 0.4, 0.0, 1.0));
}

double PopupValueText::currentWidth() const {
  const double to = widthOf(text_);
  if (progress_ >= 1) return to;
  return fromWidth_ + (to - fromWidth_) * curves::easeOutCubic()(progress_);
}

QSize PopupValueText::sizeHint() const {
  return QSize(static_cast<int>(std::ceil(currentWidth())), static_cast<int>(std::ceil(style().lineHeight())));
}

void PopupValueText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TextStyle s = style();
  const QFontMetricsF fm(s.toFont());
  const double y = (height() - s.lineHeight()) / 2;
  auto paintAtEnd = [&](const QString& text, double opacity) {
    if (opacity <= 0) return;
    p.setOpacity(opacity);
    // The real width can be less than the hint, so the text is elided to it and then set flush
    // with the right edge.
    const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0, width()));
    drawTextLine(p, QPointF(width() - fm.horizontalAdvance(shown), y), shown, s);
  };
  paintAtEnd(previous_, outgoingOpacity());
  paintAtEnd(text_, progress_ >= 1 ? 1.0 : incomingOpacity());
}

}  // namespace orvia
