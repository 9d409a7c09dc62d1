#include "orvia_ui/lists/scroll_column.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// A column with no control in it is a Tab stop of its own, so keys can scroll it (a page of
// long announcements): while it holds the keyboard, the kit's ring goes round the band the
// content shows in, below the floating bar and above the bottom inset.
class ScrollColumn::Ring : public QWidget, public AccessibleSource {
 public:
  explicit Ring(ScrollColumn* column) : QWidget(column), column_(column) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }
  AccessibleNode accessibleNode() const override { return {.excluded = true}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double top = column_->padding_.top.value_or(appBarInsetOf(column_));
    const double bottom = column_->padding_.clearsBottomInset ? bottomInsetWithPaddingOf(column_) : 0.0;
    const QRectF band = QRectF(rect()).adjusted(column_->padding_.sides, top, -column_->padding_.sides, -bottom);
    if (band.width() <= 0 || band.height() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintShapeSide(p, AppShape::all(16), band, focusRingSide(colorSchemeOf(WidgetThemeContext(this))));
  }

 private:
  ScrollColumn* column_;
};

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
  ring_ = new Ring(this);
  rule_ = std::make_unique<FocusRingRule>(this, [this] {
    ring_->setGeometry(rect());
    ring_->setVisible(rule_->shown());
    ring_->raise();
    ring_->update();
  });
}

ScrollColumn::~ScrollColumn() { rule_.reset(); }

bool ScrollColumn::ringShown() const { return rule_ && rule_->shown(); }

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
  if (event->type() == QEvent::Resize && ring_) ring_->setGeometry(rect());
  return QScrollArea::event(event);
}

}  // namespace orvia
