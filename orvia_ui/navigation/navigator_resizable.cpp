#include "orvia_ui/navigation/navigator_resizable.h"

#include <algorithm>
#include <cmath>

#include "orvia_ui/navigation/navigator.h"

namespace orvia {

NavigatorResizable::NavigatorResizable(QWidget* parent) : QWidget(parent), navigator_(new Navigator(this)) {
  ticker_ = std::make_unique<Ticker>(FrameClock::of(this), [this](Duration) { follow(); });
  subscriptions_.add(navigator_->listenRoutes([this]() { follow(); }));
  subscriptions_.add(navigator_->listenGesture([this]() { follow(); }));
}

NavigatorResizable::~NavigatorResizable() {
  subscriptions_.clear();
  ticker_.reset();
}

double NavigatorResizable::contentHeightOf(const Route* route) const {
  if (!route || !route->page()) return 0;
  const QWidget* page = route->page();
  const int forWidth = page->hasHeightForWidth() ? page->heightForWidth(width()) : -1;
  if (forWidth >= 0) return forWidth;
  const int hint = page->sizeHint().height();
  return hint >= 0 ? std::max(hint, page->minimumHeight()) : page->minimumHeight();
}

double NavigatorResizable::currentHeight() const {
  Route* top = navigator_->current();
  if (!top) return 0;
  const double topHeight = contentHeightOf(top);
  // A page leaving above: from its height down to the uncovered page's.
  for (int i = navigator_->leavingCount() - 1; i >= 0; --i) {
    Route* leaving = navigator_->leavingAt(i);
    if (leaving->animation().isDismissed()) continue;
    const double t = leaving->animation().value();
    return topHeight + (contentHeightOf(leaving) - topHeight) * t;
  }
  if (Route* below = navigator_->below(top); below && !top->animation().isCompleted()) {
    const double t = top->animation().value();
    const double from = contentHeightOf(below);
    return from + (topHeight - from) * t;
  }
  return topHeight;
}

QSize NavigatorResizable::sizeHint() const { return QSize(width() > 0 ? width() : 400, static_cast<int>(height_)); }

void NavigatorResizable::contentChanged() { follow(); }

void NavigatorResizable::follow() {
  const double h = currentHeight();
  if (h != height_) {
    height_ = h;
    updateGeometry();
    if (!parentWidget() || !parentWidget()->layout()) resize(width(), static_cast<int>(std::round(h)));
  }
  if (navigator_->isMoving()) {
    if (!ticker_->isActive()) ticker_->start();
  } else if (ticker_->isActive()) {
    ticker_->stop();
  }
  update();
}

void NavigatorResizable::resizeEvent(QResizeEvent*) {
  double tallest = height();
  for (int i = 0; i < navigator_->depth(); ++i) tallest = std::max(tallest, contentHeightOf(navigator_->routeAt(i)));
  navigator_->setGeometry(0, 0, width(), static_cast<int>(tallest));
}

}  // namespace orvia
