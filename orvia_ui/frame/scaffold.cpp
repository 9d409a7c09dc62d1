#include "orvia_ui/frame/scaffold.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "orvia_ui/frame/view_scope.h"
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

void AppBar::setScrolledUnder(double amount) {
  amount = std::clamp(amount, 0.0, 1.0);
  if (amount == scrolledUnder_) return;
  scrolledUnder_ = amount;
  update();
}

bool AppBar::titleCentred() const { return !ViewScope::isMobileOf(this); }

void AppBar::resizeEvent(QResizeEvent*) { place(); }

void AppBar::place() {
  int x = 8;
  if (leading_) {
    leading_->setGeometry(x, (height() - 40) / 2, 40, 40);
    x += 48;
  }
  int right = width() - 8;
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    right -= 40;
    (*it)->setGeometry(right, (height() - 40) / 2, 40, 40);
    right -= 8;
  }
}

void AppBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ThemeDataPtr theme = Theme::of(WidgetThemeContext(this));
  QColor scrim = theme->colorScheme().surface.toQColor();
  // A scrim that holds 0.9 at the top and thins out below, stronger once content is under it.
  QLinearGradient gradient(0, 0, 0, height());
  scrim.setAlphaF(static_cast<float>(0.9 * scrolledUnder_));
  gradient.setColorAt(0, scrim);
  gradient.setColorAt(0.6, scrim);
  scrim.setAlphaF(0);
  gradient.setColorAt(1, scrim);
  p.fillRect(rect(), gradient);
  QFont font = this->font();
  font.setPointSizeF(font.pointSizeF() * 1.25);
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  p.setPen(theme->colorScheme().onSurface.toQColor());
  const int left = leading_ ? 56 : 16;
  const QRect textBox(left, 0, width() - left - 16 - static_cast<int>(actions_.size()) * 48, height());
  p.drawText(titleCentred() ? rect() : textBox, (titleCentred() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
             title_);
}

OrviaScaffold::OrviaScaffold(QWidget* parent) : QWidget(parent), bar_(new AppBar(this)) {
  Scope<TopInset>::provide(this, TopInset{AppBar::kHeight + 12.0});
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
  return AppBar::kHeight + 12.0 + (header_ ? std::max(header_->sizeHint().height(), header_->minimumHeight()) : 0);
}

void OrviaScaffold::followScroll(QAbstractScrollArea* area) {
  QScrollBar* bar = area->verticalScrollBar();
  QObject::connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
    bar_->setScrolledUnder(std::min(1.0, value / 12.0));
  });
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
  if (header_) header_->setGeometry(0, AppBar::kHeight, width(), std::max(header_->sizeHint().height(), header_->minimumHeight()));
  if (foot_) foot_->setGeometry(0, height() - footHeight, width(), footHeight);
  bar_->setGeometry(0, 0, width(), AppBar::kHeight);
  bar_->raise();
}

}  // namespace orvia
