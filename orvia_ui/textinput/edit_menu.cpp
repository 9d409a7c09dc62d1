/*
 * Draws a floating bar of text actions next to a selection, unfolds it into a card of rows when
 * the items do not all fit, and deletes itself once it has faded out. The layout computed from the
 * label widths gives both boxes; one animation controller drives opening and closing, a second
 * moves the geometry from bar to card. Each unfold tick places the widget and rebuilds its
 * accessibility cells, while painting and pointer hits work from the same layout. Mouse releases
 * and accessible presses end in the same two calls, one to run an item and one to unfold.
 */
#include "orvia_ui/textinput/edit_menu.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/runtime/curves.h"
#include "orvia_ui/runtime/physics.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia {

namespace {

// Paints nothing and takes no pointer or focus (the menu never takes keyboard focus): it
// only gives a painted item a place in the accessibility tree.
class EditMenuCell : public QWidget, public AccessibleSource {
 public:
  EditMenuCell(QWidget* menu, QString name, std::function<void()> press)
      : QWidget(menu), name_(std::move(name)), press_(std::move(press)) {
    // Mouse events pass through to the menu, whose own handlers decide by position what was hit.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  AccessibleNode accessibleNode() const override {
    return {.role = QAccessible::Button, .name = name_, .actions = {QAccessibleActionInterface::pressAction()}};
  }
  void accessibleAction(const QString& action) override {
    if (action == QAccessibleActionInterface::pressAction() && press_) press_();
  }

 private:
  QString name_;
  std::function<void()> press_;
};

}  // namespace

namespace {
const Curve& openCurve() {
  static const Curve curve = Curve::spring(SpringDescription{1, 522.9, 38.87}, 0.405);
  return curve;
}
const Curve& unfoldCurve() {
  static const Curve curve = Curve::spring(SpringDescription{1, 300, 30}, 0.45);
  return curve;
}
double lerpValue(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

EditMenu::EditMenu(QWidget* window, std::vector<TextMenuItem> items, QRectF selection)
    : QWidget(window), theme_(this, [this] { update(); }), window_(window), items_(std::move(items)), selection_(selection) {
  setFocusPolicy(Qt::NoFocus);  // the menu never takes keyboard focus
  qApp->installEventFilter(this);
  FrameClock& clock = FrameClock::of(window);
  open_ = std::make_unique<AnimationController>(
      clock, AnimationController::Options{.duration = kOpenDuration, .reverseDuration = kCloseDuration});
  unfold_ = std::make_unique<AnimationController>(clock, AnimationController::Options{.duration = kUnfoldDuration});
  // Opening changes only scale and opacity, so a repaint is enough; unfolding changes the widget's
  // rectangle and so has to go through place().
  openWatch_ = open_->listen([this] { update(); });
  unfoldWatch_ = unfold_->listen([this] { place(); });
  openStatus_ = open_->listenStatus([this](AnimationStatus status) {
    if (closing_ && status == AnimationStatus::dismissed) deleteLater();
  });
  relayout();
  show();
  raise();
  open_->forward();
  if (open_->isCompleted()) update();
}

EditMenu::~EditMenu() {
  qApp->removeEventFilter(this);
  // The callbacks capture this, so they are dropped here, before the controllers and the other
  // members are torn down.
  openStatus_.reset();
  openWatch_.reset();
  unfoldWatch_.reset();
}

double EditMenu::openValue() const {
  const double v = open_->value();
  // In on the open spring; out along the ease-in curve.
  return closing_ ? curves::easeIn().transform(v) : openCurve().transform(v);
}

double EditMenu::unfoldValue() const { return unfoldCurve().transform(unfold_->value()); }

// Safe to call repeatedly: only the first call starts the fade. closing_ is set before reverse()
// because the status listener deletes the menu only when it is set. If the controller is already
// at its start after reverse(), the menu is deleted from here. Deletion is deferred, so a caller
// may still use the menu after this returns.
void EditMenu::close() {
  if (closing_) return;
  closing_ = true;
  open_->reverse();
  if (open_->isDismissed()) deleteLater();
}

// Widths in the bar's font, with 16 on each side of the centred label: an advance of 40.2 gives 41
// + 32 = 73. itemRects() and paintBar() both step through these widths, so the font here must stay
// the one paintBar() sets.
std::vector<double> EditMenu::cellWidths() const {
  const QFontMetricsF fm(laidOutTextStyle(theme_, themeTextStyle(*Theme::of(theme_), AppTextStyle::subheadline)).toFont());
  std::vector<double> widths;
  for (const TextMenuItem& item : items_) widths.push_back(std::ceil(fm.horizontalAdvance(item.label)) + 32.0);
  return widths;
}

void EditMenu::relayout() {
  layout_ = editMenuLayout(cellWidths(), QSizeF(window_->size()), 0.0, 0.0, 0.0, selection_);
  place();
}

// The box at unfold progress u, in the window's coordinates: a bar 200 wide and a card 250 wide
// give 225 at u = 0.5. When everything fits there is no card to go to, so the bar is returned for
// any u.
QRectF EditMenu::boxAt(double u) const {
  const QRectF& a = layout_.bar;
  const QRectF& b = layout_.card;
  if (layout_.allFit || u <= 0) return a;
  return QRectF(lerpValue(a.left(), b.left(), u), lerpValue(a.top(), b.top(), u), lerpValue(a.width(), b.width(), u),
                lerpValue(a.height(), b.height(), u));
}

void EditMenu::place() {
  // The geometry comes first, because the cells' rectangles are computed from width().
  setGeometry(boxAt(unfoldValue()).toAlignedRect());
  rebuildCells();
  update();
}

void EditMenu::rebuildCells() {
  for (QWidget* cell : cells_) delete cell;
  cells_.clear();
  const std::vector<QRectF> rects = itemRects();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // Queued: the press may close the menu, which must not go while its cell is answering.
    auto* cell = new EditMenuCell(this, items_[i].label, [this, i] {
      QMetaObject::invokeMethod(this, [this, i] { activate(i); }, Qt::QueuedConnection);
    });
    cell->setGeometry(rects[i].toAlignedRect());
    cell->show();
    cells_.push_back(cell);
  }
  const QRectF more = moreButtonRect();
  if (!more.isEmpty()) {
    auto* cell = new EditMenuCell(this, uiLocalizationsOrFallback(this).more(), [this] {
      // unfold() places the menu at once, which deletes this very cell, so the call has to wait
      // until the cell has answered.
      QMetaObject::invokeMethod(this, [this] { unfold(); }, Qt::QueuedConnection);
    });
    cell->setGeometry(more.toAlignedRect());
    cell->show();
    cells_.push_back(cell);
  }
}

void EditMenu::activate(std::size_t index) {
  // A queued press can arrive after the items have changed, and in the bar only the fitting items
  // count, so an index past the current rectangles is ignored.
  if (index >= itemRects().size()) return;
  // Copied, so that the action stays alive if it replaces the items while it runs.
  auto action = items_[index].action;
  close();
  if (action) action();
}

void EditMenu::unfold() {
  if (layout_.allFit || unfolded_) return;
  unfolded_ = true;
  unfold_->animateTo(1.0, motionDuration(theme_, kUnfoldDuration));
  // The box may still have the bar's size here, but unfolded_ already makes the cells and hit
  // areas card rows.
  place();
}

void EditMenu::setItems(std::vector<TextMenuItem> items) {
  if (items.empty()) {
    close();
    return;
  }
  items_ = std::move(items);
  // Back to the bar at once.
  unfolded_ = false;
  // Set before relayout(), so that the new layout is placed as its bar and not partway to its
  // card.
  unfold_->setValue(0.0);
  relayout();
}

std::vector<QRectF> EditMenu::itemRects() const {
  std::vector<QRectF> rects;
  if (unfolded_) {
    // Rows follow the box's current width while it grows; the third one starts at 8 + 2 × 42 = 92.
    for (size_t i = 0; i < items_.size(); ++i) rects.emplace_back(8.0, 8.0 + 42.0 * double(i), width() - 16.0, 42.0);
    return rects;
  }
  const std::vector<double> widths = cellWidths();
  double x = 4.0;
  // The second bound matters while layout_ still holds the count of an earlier, longer list: with
  // 4 fitting then and 2 items now, the loop stops at 2.
  for (int i = 0; i < layout_.fittingCount && i < int(widths.size()); ++i) {
    rects.emplace_back(x, 0.0, widths[size_t(i)], 44.0);
    x += widths[size_t(i)];
  }
  return rects;
}

// Empty when there is nothing to unfold, which both skips its cell and makes every hit test on it
// fail. In a bar 200 wide it spans 160 to 196.
QRectF EditMenu::moreButtonRect() const {
  if (unfolded_ || layout_.allFit) return {};
  return QRectF(width() - 4.0 - 36.0, 4.0, 36.0, 36.0);
}

void EditMenu::paintEvent(QPaintEvent*) {
  const ThemeData& theme = *Theme::of(theme_);
  const ColorScheme& scheme = theme.colorScheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Opacity needs a value within 0 and 1; the scale below takes the unclamped spring value, so an
  // overshoot would show as size.
  const double o = std::clamp(openValue(), 0.0, 1.0);
  const double u = std::clamp(unfoldValue(), 0.0, 1.0);
  if (o <= 0) return;
  // Grown from a fifth of its size about the edge nearest the selection, fading in with it.
  const double s = 0.2 + 0.8 * openValue();
  const QPointF origin(width() / 2.0, layout_.above ? height() : 0.0);
  p.translate(origin);
  p.scale(s, s);
  p.translate(-origin);
  p.setOpacity(o);
  const double radius = 22.0 + 2.0 * u;
  QPainterPath pane;
  // Inset by half the pen's width, so the one pixel outline lies inside the widget and is not cut
  // at its edge.
  pane.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  const SurfaceLevel level = scheme.brightness == Brightness::dark ? SurfaceLevel::block : SurfaceLevel::card;
  p.fillPath(pane, colorOf(level, scheme).toQColor());
  p.setPen(QPen(scheme.shadow.withAlpha(0.12).toQColor(), 1.0));
  p.drawPath(pane);
  p.setClipPath(pane);
  // Both forms at their own sizes from the box's corner, cross-fading: nothing reflows.
  if (u < 1) {
    p.setOpacity(o * (1 - u));
    paintBar(p, theme);
  }
  if (u > 0) {
    p.setOpacity(o * u);
    paintCard(p, theme);
  }
}

void EditMenu::paintBar(QPainter& p, const ThemeData& theme) {
  const ColorScheme& scheme = theme.colorScheme();
  const std::vector<double> widths = cellWidths();
  p.setPen(scheme.onSurface.toQColor());
  p.setFont(laidOutTextStyle(theme_, themeTextStyle(theme, AppTextStyle::subheadline)).toFont());
  double x = 4.0;
  for (int i = 0; i < layout_.fittingCount && i < int(widths.size()); ++i) {
    const QRectF cell(x, 0.0, widths[size_t(i)], 44.0);
    // Separators stand between cells, so the first has none; 18 high from 13, they are centred in
    // the 44 high row.
    if (i > 0) p.fillRect(QRectF(cell.left() - 0.5, 13.0, 1.0, 18.0), scheme.onSurface.withAlpha(0.14).toQColor());
    p.drawText(cell, Qt::AlignCenter, items_[size_t(i)].label);
    x += widths[size_t(i)];
  }
  if (layout_.allFit) return;
  // Taken from the layout's bar and not from width(), so the button stays in place and fades there
  // while the box grows.
  const QRectF more(layout_.bar.width() - 4.0 - 36.0, 4.0, 36.0, 36.0);
  p.setPen(Qt::NoPen);
  p.setBrush(scheme.onSurface.withAlpha(0.05).toQColor());
  p.drawEllipse(more);
  QPainterPath chevron;
  const QPointF o = more.center() - QPointF(9, 9);
  // The chevron's points lie on a 24 unit grid drawn at 18, centred in the circle: its tip at
  // (15.25, 12) lands at (11.44, 9), halfway down.
  const double k = 18.0 / 24.0;
  chevron.moveTo(o + QPointF(8.75, 5.5) * k);
  chevron.lineTo(o + QPointF(15.25, 12.0) * k);
  chevron.lineTo(o + QPointF(8.75, 18.5) * k);
  p.setPen(QPen(scheme.onSurface.toQColor(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(chevron);
}

void EditMenu::paintCard(QPainter& p, const ThemeData& theme) {
  const ColorScheme& scheme = theme.colorScheme();
  p.setPen(scheme.onSurface.toQColor());
  p.setFont(laidOutTextStyle(theme_, themeTextStyle(theme, AppTextStyle::body)).toFont());
  const QFontMetricsF fm(p.font());
  for (size_t i = 0; i < items_.size(); ++i) {
    // The card's final width is used from the first frame, so labels are not elided differently as
    // the box grows.
    QRectF r = QRectF(8.0, 8.0 + 42.0 * double(i), layout_.card.width() - 16.0, 42.0).adjusted(12, 0, -12, 0);
    if (items_[i].glyph) {
      p.save();
      p.translate(r.left(), r.center().y() - 10);
      paintGlyph(p, QSizeF(20, 20), *items_[i].glyph, 0.0, scheme.onSurface.toQColor());
      p.restore();
      // 20 for the glyph and 12 of gap; rows without a glyph keep their text at the row's inset.
      r.setLeft(r.left() + 32);
    }
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeading, fm.elidedText(items_[i].label, Qt::ElideRight, r.width()));
  }
}

// A press on the menu stays on it (passed on, it would count as a press outside).
void EditMenu::mousePressEvent(QMouseEvent* event) { event->accept(); }

void EditMenu::mouseReleaseEvent(QMouseEvent* event) {
  if (closing_) return;  // fading out: it takes no more choices
  const QPointF pos = event->position();
  if (moreButtonRect().contains(pos)) {
    unfold();
    return;
  }
  const std::vector<QRectF> rects = itemRects();
  for (size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].contains(pos)) {
      activate(i);
      return;
    }
  }
}

bool EditMenu::eventFilter(QObject* watched, QEvent* event) {
  // A press anywhere outside closes the menu and still reaches what lies below.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel || event->type() == QEvent::TouchBegin) {
    // Watching the application also shows events sent to objects that are not widgets, such as the
    // native window; those are skipped, or a press on the menu itself could close it.
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w != this && !isAncestorOf(w)) close();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvia
