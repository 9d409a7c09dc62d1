#include "orvia_ui/frame/navigation_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {
const Curve& pillCurve() {
  static const Curve curve = Curve::cubic(0.2, 0.0, 0.0, 1.0);
  return curve;
}
}  // namespace

NavigationBar::NavigationBar(std::vector<NavigationDestination> destinations, int selectedIndex, QWidget* parent)
    : QWidget(parent), destinations_(std::move(destinations)), selected_(selectedIndex) {
  FrameClock& clock = FrameClock::of(this);
  for (std::size_t i = 0; i < destinations_.size(); ++i) {
    AnimationController::Options options;
    options.duration = kPillDuration;
    options.value = static_cast<int>(i) == selected_ ? 1.0 : 0.0;  // the first build shows the pill at once
    pills_.push_back(std::make_unique<AnimationController>(clock, options));
    subscriptions_.add(pills_.back()->listen([this]() { update(); }));
  }
}

NavigationBar::~NavigationBar() { subscriptions_.clear(); }

void NavigationBar::setSelectedIndex(int index) {
  if (index == selected_) return;
  selected_ = index;
  for (std::size_t i = 0; i < pills_.size(); ++i) {
    pills_[i]->animateTo(static_cast<int>(i) == selected_ ? 1.0 : 0.0, kPillDuration, pillCurve());
  }
  update();
}

void NavigationBar::setBottomPadding(int padding) {
  bottomPadding_ = padding;
  updateGeometry();
}

double NavigationBar::pillValue(int index) const { return pills_.at(static_cast<std::size_t>(index))->value(); }

QRectF NavigationBar::destinationRect(int index) const {
  const double w = destinations_.empty() ? width() : static_cast<double>(width()) / destinations_.size();
  return QRectF(index * w, 0, w, kBarHeight);
}

int NavigationBar::destinationAt(QPointF point) const {
  for (int i = 0; i < static_cast<int>(destinations_.size()); ++i) {
    if (destinationRect(i).contains(point)) return i;
  }
  return -1;
}

// Plain press handling, kept in these two handlers: a destination is chosen on a release over
// the destination that was pressed.
void NavigationBar::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? destinationAt(event->position()) : -1;
}

void NavigationBar::mouseReleaseEvent(QMouseEvent* event) {
  const int index = destinationAt(event->position());
  if (index >= 0 && index == pressed_ && onSelected_) onSelected_(index);
  pressed_ = -1;
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
  const ColorScheme& scheme = theme->colorScheme();
  const bool dark = scheme.brightness == Brightness::dark;
  p.fillRect(rect(), (dark ? scheme.surfaceContainerHigh : scheme.surfaceContainerLow).toQColor());
  const QColor pillColor = (dark ? scheme.surfaceContainerHighest : scheme.surfaceContainerHigh).toQColor();
  QFont font = this->font();
  font.setPointSizeF(font.pointSizeF() * 0.85);
  font.setWeight(QFont::DemiBold);
  const QFontMetricsF metrics(font);
  for (int i = 0; i < static_cast<int>(destinations_.size()); ++i) {
    const QRectF r = destinationRect(i);
    const bool selected = i == selected_;
    const double labelHeight = metrics.height();
    const double top = r.top() + (r.height() - 32 - 4 - labelHeight) / 2;
    const QRectF area(r.center().x() - 32, top, 64, 32);
    const double v = std::clamp(pills_[static_cast<std::size_t>(i)]->value(), 0.0, 1.0);
    if (v > 0) {
      const QRectF pill(area.center().x() - 32 * v, area.top(), 64 * v, 32);
      QColor c = pillColor;
      c.setAlphaF(static_cast<float>(c.alphaF() * v));
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawRoundedRect(pill, 16, 16);
    }
    if (destinations_[i].glyph) {
      const QColor color = (selected ? scheme.primary : scheme.onSurfaceVariant).toQColor();
      p.save();
      p.translate(area.center().x() - 12, area.center().y() - 12);
      paintGlyph(p, QSizeF(24, 24), *destinations_[i].glyph, selected ? 1.0 : 0.0, color);
      p.restore();
    }
    p.setFont(font);
    p.setPen((selected ? scheme.onSurface : scheme.onSurfaceVariant).toQColor());
    const QString label = metrics.elidedText(destinations_[i].label, Qt::ElideRight, r.width() - 8);
    p.drawText(QRectF(r.left(), area.bottom() + 4, r.width(), labelHeight), Qt::AlignHCenter | Qt::AlignTop, label);
  }
}

}  // namespace orvia
