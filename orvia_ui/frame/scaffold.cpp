#include "orvia_ui/frame/scaffold.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

AppBar::AppBar(QWidget* parent) : QWidget(parent) {
  view_ = ViewScope::watch(this, [this]() { place(); update(); }, kViewIsMobile);
}

void AppBar::setTitle(const QString& title) {
  title_ = title;
  update();
}

void AppBar::setLeading(QWidget* leading) {
  leading_ = leading;
  leading->setParent(this);
  leading->show();
  place();
}

void AppBar::addAction(QWidget* action) {
  actions_.push_back(action);
  action->setParent(this);
  action->show();
  place();
}

void AppBar::setCenterTitle(bool centre) {
  centerTitle_ = centre;
  update();
}

void AppBar::setCompact(bool compact) {
  compact_ = compact;
  updateGeometry();
  place();
}

int AppBar::edgeSpace() const { return compact_ || ViewScope::isMobileOf(this) ? 16 : 20; }

void AppBar::resizeEvent(QResizeEvent*) { place(); }

// The toolbar sits at the top; the scrim reaches 16 px below it.
void AppBar::place() {
  const int bar = toolbarHeight();
  if (leading_) leading_->setGeometry((leadingWidth() - 40) / 2, (bar - 40) / 2, 40, 40);
  int right = width() - edgeSpace();
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    right -= 40;
    (*it)->setGeometry(right, (bar - 40) / 2, 40, 40);
    right -= 8;
  }
}

QRect AppBar::titleRect() const {
  const int bar = toolbarHeight();
  const int actionsWidth = actions_.empty() ? 0 : static_cast<int>(actions_.size()) * 48 - 8 + edgeSpace();
  const int left = (leading_ ? leadingWidth() : 0) + 16;
  const int right = width() - actionsWidth - 16;
  if (centerTitle_) {
    const int side = std::max(left, width() - right);
    return QRect(side, 0, std::max(0, width() - 2 * side), bar);
  }
  return QRect(left, 0, std::max(0, right - left), bar);
}

void AppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
  if (!compact_) {
    QColor scrim = ThemeData::pageColorOf(theme->colorScheme()).toQColor();
    QLinearGradient gradient(0, 0, 0, height());
    scrim.setAlphaF(0.9f);
    gradient.setColorAt(0, scrim);
    // Eight even steps, eased in and out, down to nothing at the scrim's bottom.
    for (int i = 1; i <= 8; ++i) {
      const double t = i / 8.0;
      const double eased = t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
      scrim.setAlphaF(static_cast<float>(0.9 * (1 - eased)));
      gradient.setColorAt(t, scrim);
    }
    p.fillRect(rect(), gradient);
  }
  QFont font = this->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  p.setPen(theme->colorScheme().onSurface.toQColor());
  const QRect box = titleRect();
  const QString text = QFontMetrics(font).elidedText(title_, Qt::ElideRight, box.width());
  p.drawText(box, (centerTitle_ ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, text);
}

OrviaScaffold::OrviaScaffold(QWidget* parent) : QWidget(parent), bar_(new AppBar(this)) {
  Scope<TopInset>::provide(this, TopInset{AppBar::kHeight + 12.0});
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { handleFocusChange(now); });
}

void OrviaScaffold::handleFocusChange(QWidget* now) {
  if (!now || !body_ || (now != body_ && !body_->isAncestorOf(now))) return;
  QPointer<QWidget> target = now;
  QPointer<OrviaScaffold> self = this;
  FrameClock& clock = FrameClock::of(this);
  clock.addPostFrameCallback([self, target]() {
    if (self && target) self->reveal(target);
  });
  clock.scheduleFrame();
}

void OrviaScaffold::reveal(QWidget* target) {
  QAbstractScrollArea* scroller = nullptr;
  for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (area && area->verticalScrollBar()->maximum() > 0) {
      scroller = area;
      break;
    }
  }
  if (!scroller) return;
  const int barBottom = mapToGlobal(QPoint(0, 0)).y() + bar_->toolbarHeight();
  const int overlap = barBottom - target->mapToGlobal(QPoint(0, 0)).y();
  if (overlap <= 0) return;
  if (barBottom <= scroller->viewport()->mapToGlobal(QPoint(0, 0)).y()) return;
  QScrollBar* bar = scroller->verticalScrollBar();
  bar->setValue(std::clamp(bar->value() - overlap, bar->minimum(), bar->maximum()));
}

void OrviaScaffold::setBody(QWidget* body) {
  body_ = body;
  body->setParent(this);
  body->show();
  place();
}

void OrviaScaffold::setHeader(QWidget* header) {
  header_ = header;
  header->setParent(this);
  header->show();
  place();
}

void OrviaScaffold::setFoot(QWidget* foot) {
  foot_ = foot;
  foot->setParent(this);
  foot->show();
  place();
}

double OrviaScaffold::contentTopInset() const {
  return bar_->toolbarHeight() + 12.0 + (header_ ? std::max(header_->sizeHint().height(), header_->minimumHeight()) : 0);
}

void OrviaScaffold::resizeEvent(QResizeEvent*) { place(); }

void OrviaScaffold::place() {
  const int footHeight = foot_ ? std::max(foot_->sizeHint().height(), foot_->minimumHeight()) : 0;
  Scope<TopInset>::provide(this, TopInset{contentTopInset()});
  Scope<BottomInset>::provide(this, BottomInset{static_cast<double>(footHeight)});
  if (body_) {
    body_->setGeometry(rect());
    body_->lower();
  }
  if (header_) header_->setGeometry(0, bar_->toolbarHeight(), width(), std::max(header_->sizeHint().height(), header_->minimumHeight()));
  if (foot_) foot_->setGeometry(0, height() - footHeight, width(), footHeight);
  bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
  bar_->raise();
}

}  // namespace orvia
