/*
 * Shifts a child widget up by the overhang of the sheet around it, and stacks the column over a
 * sheet's page. The lift finds its model through the enclosing scope, and each overhang notice,
 * resize or new child ends in place(). The column is laid out once, at construction.
 */
#include "orvia_ui/sheets/sheet_tool_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/sheets/sheet_navigator.h"
#include "orvia_ui/sheets/snap_sheet_model.h"

namespace orvia {

SheetOverhangLift::SheetOverhangLift(QWidget* parent) : QWidget(parent) {
  scope_ = Scope<SheetOverhangScope>::watch(this, [this](const SheetOverhangScope* scope, AspectMask) {
    follow(scope ? scope->model : nullptr);
  });
  // Takes the starting model directly; follow() ignores a model it already holds, so hearing of
  // the same one twice is harmless.
  follow(SheetOverhangScope::of(this));
}

void SheetOverhangLift::setChild(QWidget* child) {
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->show();
  }
  updateGeometry();
  place();
}

double SheetOverhangLift::lift() const { return model_ ? model_->overhang() : 0.0; }

QSize SheetOverhangLift::sizeHint() const { return child_ ? child_->sizeHint() : QWidget::sizeHint(); }

void SheetOverhangLift::follow(const SheetModel* model) {
  if (model == model_) return;
  model_ = model;
  overhang_ = model_ ? model_->listenOverhang([this] { place(); }) : Subscription();
  place();
}

void SheetOverhangLift::place() {
  // The child keeps this widget's full size and only its origin moves: an overhang of 12.6 puts it
  // at y = -13.
  if (child_) child_->setGeometry(rect().translated(0, -static_cast<int>(std::lround(lift()))));
}

void SheetOverhangLift::resizeEvent(QResizeEvent*) { place(); }

bool SheetOverhangLift::event(QEvent* event) {
  // Moved under another sheet (or out of one): follow that sheet's overhang.
  if (event->type() == QEvent::ParentChange) follow(SheetOverhangScope::of(this));
  return QWidget::event(event);
}

SheetToolBar::SheetToolBar(QWidget* bar, bool inBottomSheet, QWidget* parent) : QWidget(parent), bar_(bar) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setSizeConstraint(QLayout::SetMinimumSize);
  // The handle needs both conditions: a bottom sheet, and a parent that is not itself a sheet
  // page.
  if (!inBottomSheet || isSheetPage(parent)) {
    column->addSpacing(10);
  } else {
    handle_ = new SheetDragHandle(this);
    column->addWidget(handle_);
  }
  if (bar_) column->addWidget(bar_);
  column->addSpacing(10);
}

}  // namespace orvia
