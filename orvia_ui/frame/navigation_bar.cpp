#include "orvia_ui/frame/navigation_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

NavigationBar::NavigationBar(std::vector<NavigationBarItem> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {}

void NavigationBar::setSelectedIndex(int index) {
  if (index == selected_) return;
  selected_ = index;
  update();
}

QRectF NavigationBar::itemRect(int index) const {
  const double w = items_.empty() ? width() : static_cast<double>(width()) / items_.size();
  return QRectF(index * w, 0, w, height());
}

int NavigationBar::itemAt(QPointF point) const {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    if (itemRect(i).contains(point)) return i;
  }
  return -1;
}

// Plain press handling, kept here alone: items choose on release over the pressed item.
void NavigationBar::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? itemAt(event->position()) : -1;
}

void NavigationBar::mouseReleaseEvent(QMouseEvent* event) {
  const int item = itemAt(event->position());
  if (item >= 0 && item == pressed_) {
    setSelectedIndex(item);
    if (onSelected_) onSelected_(item);
  }
  pressed_ = -1;
}

void NavigationBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
  const ColorScheme& scheme = theme->colorScheme();
  p.fillRect(rect(), scheme.surfaceContainer.toQColor());
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const QRectF r = itemRect(i);
    const bool selected = i == selected_;
    const QRectF pill(r.center().x() - 28, 8, 56, 28);
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(scheme.secondaryContainer.toQColor());
      p.drawRoundedRect(pill, 14, 14);
    }
    const QColor color = (selected ? scheme.onSurface : scheme.onSurfaceVariant).toQColor();
    if (items_[i].glyph) {
      p.save();
      p.translate(pill.center().x() - 12, pill.center().y() - 12);
      paintGlyph(p, QSizeF(24, 24), *items_[i].glyph, selected ? 1.0 : 0.0, color);
      p.restore();
    }
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(r.left(), 38, r.width(), 20), Qt::AlignHCenter | Qt::AlignTop, items_[i].label);
  }
}

}  // namespace orvia
