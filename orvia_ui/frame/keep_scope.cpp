#include "orvia_ui/frame/keep_scope.h"

#include <QLayout>
#include <QResizeEvent>

namespace orvia {

KeepScope::KeepScope(QWidget* child, bool active, QWidget* parent) : QWidget(parent), child_(child), active_(active) {
  if (child_) {
    child_->setParent(this);
    child_->setGeometry(rect());
    child_->setVisible(active_);
  }
  Scope<TickerMode>::provide(this, TickerMode{active_});
}

void KeepScope::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  Scope<TickerMode>::provide(this, TickerMode{active_});
  if (!child_) return;
  if (active_) child_->setGeometry(rect());
  child_->setVisible(active_);
}

namespace {
// A hidden subtree defers its layouts; an image of it needs them done now.
void activateLayouts(QWidget* widget) {
  if (QLayout* layout = widget->layout()) layout->activate();
  for (QObject* child : widget->children()) {
    if (child->isWidgetType()) activateLayouts(static_cast<QWidget*>(child));
  }
}
}  // namespace

QPixmap KeepScope::snapshot() const {
  if (!child_ || width() <= 0 || height() <= 0) return {};
  if (child_->size() != size()) child_->resize(size());
  activateLayouts(child_);
  // Rendering a hidden widget as the root of the render paints it and its own children.
  return child_->grab(QRect(QPoint(0, 0), size()));
}

QSize KeepScope::sizeHint() const { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }

void KeepScope::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

}  // namespace orvia
