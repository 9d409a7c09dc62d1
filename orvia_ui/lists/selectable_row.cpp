/*
 * Draws a check box and joins it to a decorated list row, so that the box and the row's card share
 * one stored config. Clicks, keys and accessibility actions on the box end in its onToggle, which
 * the row forwards to onSelect. Input does not change the checked state: whoever handles onSelect
 * passes the new state back through setSelectionConfig, and applySelection hands it to both box
 * and card.
 */
#include "orvia_ui/lists/selectable_row.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/card.h"

namespace orvia {

RowCheckBox::RowCheckBox(QWidget* parent) : QWidget(parent), theme_(this, [this]() { update(); }) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(48, 48);
  ring_ = std::make_unique<FocusRingRule>(this);
}

// Defined here because the header only forward-declares FocusRingRule, and unique_ptr needs the
// full type to delete it. The reset runs while the widget the rule was given is still whole.
RowCheckBox::~RowCheckBox() { ring_.reset(); }

void RowCheckBox::setChecked(bool checked) {
  // Does not call onToggle, so applySelection can set the state without raising another selection
  // request.
  if (checked_ == checked) return;
  checked_ = checked;
  update();
}

AccessibleNode RowCheckBox::accessibleNode() const {
  AccessibleNode node;
  node.role = QAccessible::CheckBox;
  node.focusable = true;
  node.checkable = true;
  node.checked = checked_;
  node.actions = {QAccessibleActionInterface::toggleAction()};
  return node;
}

void RowCheckBox::accessibleAction(const QString& action) {
  if (action == QAccessibleActionInterface::toggleAction() && onToggle) onToggle();
}

void RowCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Centred in the 48 × 48 area: (48 - 20) / 2 = 14 on each side.
  const QRectF box(14, 14, 20, 20);
  const ThemeDataPtr theme = Theme::of(theme_);
  const QColor ink = theme ? theme->colorScheme().onSurfaceVariant.toQColor() : palette().color(QPalette::WindowText);
  const QColor accent = theme ? theme->colorScheme().primary.toQColor() : palette().color(QPalette::Highlight);
  const QColor onAccent = theme ? theme->colorScheme().onPrimary.toQColor() : palette().color(QPalette::HighlightedText);
  if (checked_) {
    p.fillPath(AppShape::all(6).toPath(box), accent);
    QPen pen(onAccent, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({QPointF(19, 24), QPointF(22.5, 27.5), QPointF(29, 20.5)}));
  } else {
    p.setPen(QPen(ink, 2));
    // A 2-wide pen straddles its path, so the inset of 1 keeps the outline's outer edge on the
    // same 14 to 34 square that the checked fill covers.
    p.drawPath(AppShape::all(6).toPath(box.adjusted(1, 1, -1, -1)));
  }
  // Off the box's edge, so it shows beside a checked box's accent fill.
  if (ring_->shown() && theme) paintShapeSide(p, AppShape::all(6), box, focusRingSide(theme->colorScheme(), true));
}

// The press is taken here, so the card under the box does not see it as a tap on the row.
void RowCheckBox::mousePressEvent(QMouseEvent* e) { e->accept(); }

void RowCheckBox::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  // Sliding off the box before letting go cancels the toggle.
  if (rect().contains(e->position().toPoint()) && onToggle) onToggle();
}

void RowCheckBox::keyPressEvent(QKeyEvent* e) {
  // Holding the key down toggles once; its repeats go to the base class.
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
    if (onToggle) onToggle();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

SelectedDecorationListItem::SelectedDecorationListItem(QWidget* title, SelectedDecorationListItemConfig config,
                                                       QWidget* parent, QWidget* subtitle)
    : DecorationListItem(title, {}, parent), selection_(std::move(config)) {
  if (subtitle) row()->setSubtitle(subtitle);
  check_ = new RowCheckBox;
  // Reads selection_ at the time of the toggle, so a later config needs no rewiring here.
  check_->onToggle = [this]() {
    if (selection_.onSelect) selection_.onSelect();
  };
  row()->setTrailing(check_);
  // Must follow the creation of check_, which it dereferences.
  applySelection();
}

void SelectedDecorationListItem::setSelectionConfig(SelectedDecorationListItemConfig config) {
  selection_ = std::move(config);
  applySelection();
}

void SelectedDecorationListItem::applySelection() {
  check_->setChecked(selection_.selected);
  DecorationListItemConfig c;
  c.position = selection_.position;
  c.selected = selection_.selected;
  c.error = selection_.error;
  c.horizontalTitleGap = selection_.horizontalTitleGap;
  c.minVerticalPadding = selection_.minVerticalPadding;
  c.padding = QMarginsF(16, 0, 0, 0);
  c.onTap = [this]() {
    const auto& s = selection_;
    // With selecting false a card tap runs onTap, while the box still runs onSelect.
    if (selectableRowTap(s.selecting) == SelectableRowAction::select) {
      if (s.onSelect) s.onSelect();
    } else if (s.onTap) {
      s.onTap();
    }
  };
  setConfig(c);
}

}  // namespace orvia
