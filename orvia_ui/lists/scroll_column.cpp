#include "orvia_ui/lists/scroll_column.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/runtime/scope.h"

namespace orvia {

ScrollColumn::ScrollColumn(Padding padding, QWidget* parent) : QScrollArea(parent), padding_(padding) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  column_ = new QWidget;
  auto* layout = new QVBoxLayout(column_);
  layout->setSpacing(0);
  layout->addStretch(1);
  setWidget(column_);
  // setWidget turns filling on; the page's surface below must show through.
  column_->setAutoFillBackground(false);
  watching_.add(Scope<BottomInset>::watch(this, [this](const BottomInset*, AspectMask) { applyPadding(); }));
  watching_.add(Scope<ViewPadding>::watch(this, [this](const ViewPadding*, AspectMask) { applyPadding(); }));
  // The floating bar's inset (FloatingBarScope's value).
  watching_.add(
      Scope<std::optional<double>>::watch(this, [this](const std::optional<double>*, AspectMask) { applyPadding(); }));
  applyPadding();
}

int ScrollColumn::count() const { return static_cast<QVBoxLayout*>(column_->layout())->count() - 1; }

void ScrollColumn::add(QWidget* entry, double gapAfter) {
  auto* layout = static_cast<QVBoxLayout*>(column_->layout());
  const int at = layout->count() - 1;  // before the stretch
  layout->insertWidget(at, entry);
  if (gapAfter > 0) layout->insertSpacing(at + 1, int(gapAfter));
}

void ScrollColumn::applyPadding() {
  const double top = padding_.top.value_or(appBarInsetOf(this));
  const double bottom = padding_.bottom + (padding_.clearsBottomInset ? bottomInsetWithPaddingOf(this) : 0.0);
  column_->layout()->setContentsMargins(int(padding_.sides), int(top), int(padding_.sides), int(bottom));
}

bool ScrollColumn::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) applyPadding();
  return QScrollArea::event(event);
}

}  // namespace orvia
