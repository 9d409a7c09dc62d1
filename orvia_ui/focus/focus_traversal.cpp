#include "orvia_ui/focus/focus_traversal.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QSet>
#include <QScrollArea>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/surfaces/card_surface.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

// ---- FocusMovedByKey ----

FocusMovedByKey& FocusMovedByKey::instance() {
  static FocusMovedByKey* shared = new FocusMovedByKey();  // lives until the process ends
  return *shared;
}

void FocusMovedByKey::attach() {
  if (attached_++ == 0 && qApp) qApp->installEventFilter(this);
}

void FocusMovedByKey::detach() {
  if (attached_ == 0) return;
  if (--attached_ == 0) {
    if (qApp) qApp->removeEventFilter(this);
    moved_ = false;
  }
}

void FocusMovedByKey::setMoved(bool moved) {
  if (moved_ == moved) return;
  moved_ = moved;
  listeners_.notify();
}

bool isActivationKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
}

bool isConfirmKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  return mods == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

bool isNavigationKey(int key, bool arrowsMoveCaret) {
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Select:
    case Qt::Key_Enter:
    case Qt::Key_Return:
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
      return !arrowsMoveCaret;
    default:
      return false;
  }
}

namespace {

bool insideEditableText(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool FocusMovedByKey::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Only the first delivery of a key counts; the handler never consumes it.
      if (!moved_ && watched->isWidgetType()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (isNavigationKey(key, insideEditableText(QApplication::focusWidget()))) setMoved(true);
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      setMoved(false);
      break;
    default:
      break;
  }
  return false;
}

// ---- RemoteFocusAdapter ----

RemoteFocusAdapter::RemoteFocusAdapter(bool enabled, QWidget* parent) : QWidget(parent), enabled_(enabled) {
  FocusMovedByKey::instance().attach();
}

RemoteFocusAdapter::~RemoteFocusAdapter() { FocusMovedByKey::instance().detach(); }

bool RemoteFocusAdapter::isEnabledOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* adapter = dynamic_cast<const RemoteFocusAdapter*>(w)) return adapter->enabled();
  }
  return false;
}

QKeySequence controlSingleActivator(Qt::Key key) { return QKeySequence(QKeyCombination(Qt::ControlModifier, key)); }

// ---- Nearest rectangle ----

std::optional<std::size_t> nearestInDirection(const QRectF& r, const std::vector<QRectF>& candidates,
                                              TraversalDirection direction) {
  const bool vertical = direction == TraversalDirection::up || direction == TraversalDirection::down;
  struct Scored {
    std::size_t index;
    bool inBand;
    double along;
    double across;
  };
  std::vector<Scored> ahead;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const QRectF& k = candidates[i];
    const QPointF c = k.center();
    bool isAhead = false;
    double along = 0;
    switch (direction) {
      case TraversalDirection::up: isAhead = c.y() <= r.top(); along = r.top() - k.bottom(); break;
      case TraversalDirection::right: isAhead = c.x() >= r.right(); along = k.left() - r.right(); break;
      case TraversalDirection::down: isAhead = c.y() >= r.bottom(); along = k.top() - r.bottom(); break;
      case TraversalDirection::left: isAhead = c.x() <= r.left(); along = r.left() - k.right(); break;
    }
    if (!isAhead) continue;
    const bool inBand = vertical ? (k.right() > r.left() && k.left() < r.right())
                                 : (k.bottom() > r.top() && k.top() < r.bottom());
    const double across = vertical ? std::abs(c.x() - r.center().x()) : std::abs(c.y() - r.center().y());
    ahead.push_back({i, inBand, std::max(along, 0.0), across});
  }
  const bool anyInBand = std::any_of(ahead.begin(), ahead.end(), [](const Scored& s) { return s.inBand; });
  const Scored* best = nullptr;
  for (const Scored& s : ahead) {
    if (anyInBand) {
      if (!s.inBand) continue;
      if (!best || s.along < best->along || (s.along == best->along && s.across < best->across)) best = &s;
    } else {
      if (vertical) return std::nullopt;
      if (!best || s.across < best->across || (s.across == best->across && s.along < best->along)) best = &s;
    }
  }
  if (!best) return std::nullopt;
  return best->index;
}

// ---- Scopes ----

namespace {

bool takesKeyboardFocus(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(w->window()) && w->isEnabled() &&
         !w->testAttribute(Qt::WA_TransparentForMouseEvents);
}

PageFocusScope* scopeOf(const QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
    if (auto* s = dynamic_cast<PageFocusScope*>(p)) return s;
  }
  return nullptr;
}

// Focusable descendants of `scope` that a search from outside sees (controls under a nested
// scope that skips traversal stay hidden).
std::vector<QWidget*> descendantsOf(const QWidget* scope) {
  std::vector<QWidget*> out;
  for (QWidget* w : scope->findChildren<QWidget*>()) {
    if (!takesKeyboardFocus(w)) continue;
    bool hidden = false;
    for (QWidget* p = w->parentWidget(); p && p != scope; p = p->parentWidget()) {
      if (auto* s = dynamic_cast<PageFocusScope*>(p); s && s->skipsTraversal()) {
        hidden = true;
        break;
      }
    }
    if (!hidden) out.push_back(w);
  }
  return out;
}

QRectF globalRect(const QWidget* w) { return QRectF(w->mapToGlobal(QPointF(0, 0)), QSizeF(w->size())); }

bool isInside(const QWidget* w, const QWidget* ancestor) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (p == ancestor) return true;
  }
  return false;
}

QWidget* nearestOf(const QWidget* current, const std::vector<QWidget*>& candidates, TraversalDirection direction) {
  std::vector<QRectF> rects;
  rects.reserve(candidates.size());
  for (QWidget* c : candidates) rects.push_back(globalRect(c));
  const auto index = nearestInDirection(globalRect(current), rects, direction);
  return index ? candidates[*index] : nullptr;
}

void focusAcross(QWidget* target, TraversalDirection direction) {
  target->setFocus(Qt::TabFocusReason);
  for (QWidget* p = target->parentWidget(); p; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(p)) {
      // Leading edge when moving up or left, trailing edge when moving down or right.
      const bool leading = direction == TraversalDirection::up || direction == TraversalDirection::left;
      const QPoint at = target->mapTo(area->widget(), leading ? QPoint(0, 0) : QPoint(target->width(), target->height()));
      area->ensureVisible(at.x(), at.y(), 0, 0);
      break;
    }
  }
}

}  // namespace

PageFocusScope::PageFocusScope(QWidget* parent) : QWidget(parent) {}

PageFocusScope::~PageFocusScope() = default;

namespace {

// Where a control is laid out, not where it is scrolled to: content above or below a scroll
// area's viewport keeps its place after the controls before the area.
QPointF laidOutPosition(const QWidget* w) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    const QWidget* viewport = p->parentWidget();
    const auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    if (area && area->viewport() == viewport && area->widget() == p)
      return laidOutPosition(viewport) + QPointF(w->mapTo(p, QPoint(0, 0)));
  }
  return QPointF(w->mapToGlobal(QPoint(0, 0)));
}

}  // namespace

QRectF readingRectOf(const QWidget* w) { return QRectF(laidOutPosition(w), QSizeF(w->size())); }

// Controls in reading order: rows of overlapping controls from the top, each row from its
// leading edge. A frame around other controls (a scroll area, a sheet's viewport) is no stop of
// its own, and a block (`isBlock`) holds its controls together: their controls are read among
// themselves and take their place where the first of them stands, so content scrolled below a
// frame's edge still comes before what follows it.
std::vector<QWidget*> sortInReadingOrder(const QWidget* root, std::vector<QWidget*> controls,
                                         const std::function<bool(const QWidget*)>& isBlock) {
  const bool rtl = root && root->layoutDirection() == Qt::RightToLeft;
  struct Item {
    QRectF rect;                    // where the item is read from
    std::vector<QWidget*> widgets;  // one control, or a frame's controls in order
  };
  // Each control's outermost holder below the root: one walk up its parents, so a list of many
  // rows stays cheap to read on every Tab.
  const QSet<const QWidget*> all(controls.begin(), controls.end());
  QHash<const QWidget*, std::vector<QWidget*>> members;  // outermost holder -> its controls
  std::vector<const QWidget*> holders;                    // in the order first met
  std::vector<QWidget*> loose;                            // controls no other holds
  for (QWidget* w : controls) {
    const QWidget* outermost = nullptr;
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
      if (all.contains(p) || (isBlock && isBlock(p))) outermost = p;
    }
    if (outermost) {
      auto it = members.find(outermost);
      if (it == members.end()) {
        holders.push_back(outermost);
        it = members.insert(outermost, {});
      }
      it->push_back(w);
    } else {
      loose.push_back(w);
    }
  }
  std::vector<Item> items;
  for (QWidget* w : loose) {
    if (!members.contains(w)) items.push_back({readingRectOf(w), {w}});
  }
  for (const QWidget* holder : holders) {
    // A frame: its controls, read among themselves, stand where the first of them stands.
    std::vector<QWidget*> ordered = sortInReadingOrder(holder, members.value(holder), isBlock);
    if (!ordered.empty()) items.push_back({readingRectOf(ordered.front()), std::move(ordered)});
  }
  std::vector<QWidget*> sorted;
  while (!items.empty()) {
    auto first = std::min_element(items.begin(), items.end(), [&](const Item& a, const Item& b) {
      if (a.rect.top() != b.rect.top()) return a.rect.top() < b.rect.top();
      return rtl ? a.rect.right() > b.rect.right() : a.rect.left() < b.rect.left();
    });
    const QRectF band = first->rect;
    const auto firstAt = first - items.begin();
    std::vector<Item> row;
    // The first item always takes its row: one of no height overlaps nothing, itself included.
    std::ptrdiff_t at = 0;
    for (auto it = items.begin(); it != items.end(); ++at) {
      if (at == firstAt || (it->rect.bottom() > band.top() && it->rect.top() < band.bottom())) {
        row.push_back(std::move(*it));
        it = items.erase(it);
      } else {
        ++it;
      }
    }
    std::stable_sort(row.begin(), row.end(), [&](const Item& a, const Item& b) {
      return rtl ? a.rect.right() > b.rect.right() : a.rect.left() < b.rect.left();
    });
    for (Item& item : row) sorted.insert(sorted.end(), item.widgets.begin(), item.widgets.end());
  }
  return sorted;
}

std::vector<QWidget*> focusableInReadingOrder(const QWidget* root) {
  if (!root) return {};
  return sortInReadingOrder(root, descendantsOf(root), {});
}

std::vector<QWidget*> PageFocusScope::readingOrder() const { return focusableInReadingOrder(this); }

std::vector<QWidget*> focusableControlsIn(const QWidget* root) {
  if (!root) return {};
  std::vector<QWidget*> all = descendantsOf(root);
  std::vector<QWidget*> controls;
  for (QWidget* w : all) {
    const bool holdsOther = std::any_of(all.begin(), all.end(), [w](QWidget* o) { return o != w && w->isAncestorOf(o); });
    if (!holdsOther) controls.push_back(w);
  }
  return sortInReadingOrder(root, std::move(controls), {});
}

void markAutofocus(QWidget* control, bool on) {
  if (control) control->setProperty(kAutofocusProperty, on);
}

bool isAutofocus(const QWidget* control, const QWidget* within) {
  for (const QWidget* w = control; w && w != within; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (w->property(kAutofocusProperty).toBool()) return true;
  }
  return false;
}

bool isEmptyScrollContainer(const QWidget* w) {
  const auto* area = qobject_cast<const QScrollArea*>(w);
  return area && area->widget() && focusableControlsIn(area->widget()).empty();
}

void PageFocusScope::keyPressEvent(QKeyEvent* event) {
  std::optional<TraversalDirection> direction;
  switch (event->key()) {
    case Qt::Key_Up: direction = TraversalDirection::up; break;
    case Qt::Key_Down: direction = TraversalDirection::down; break;
    case Qt::Key_Left: direction = TraversalDirection::left; break;
    case Qt::Key_Right: direction = TraversalDirection::right; break;
    default: break;
  }
  QWidget* focused = QApplication::focusWidget();
  if (direction && event->modifiers() == Qt::NoModifier && focused && isInside(focused, this) &&
      scopeOf(focused) == this) {
    if (PageTraversalPolicy::inDirection(focused, *direction)) {
      event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

bool PageTraversalPolicy::inDirection(QWidget* current, TraversalDirection direction) {
  if (!current) return false;
  PageFocusScope* scope = scopeOf(current);
  // No arrow goes to a frame around the focused control (a sheet's viewport), nor to a control
  // under a route or barrier that holds the keyboard (the page under a sheet): the keyboard
  // would rest on nothing shown, or be sent straight back.
  const auto unreachable = [&](const QWidget* w) { return w == current || w->isAncestorOf(current) || isInert(w); };
  auto inside = [&](const QWidget* root) {
    std::vector<QWidget*> candidates = descendantsOf(root);
    std::erase_if(candidates, unreachable);
    return candidates;
  };
  if (!scope) {
    if (QWidget* target = nearestOf(current, inside(current->window()), direction)) {
      focusAcross(target, direction);
      return true;
    }
    return false;
  }
  if (QWidget* target = nearestOf(current, inside(scope), direction)) {
    focusAcross(target, direction);
    return true;
  }
  // Outside the scope: climb the enclosing scopes, never searching the root.
  for (PageFocusScope* outer = scopeOf(scope); outer; outer = scopeOf(outer)) {
    std::vector<QWidget*> candidates;
    for (QWidget* w : descendantsOf(outer)) {
      if (isInside(w, scope) || isInside(scope, w) || unreachable(w)) continue;
      candidates.push_back(w);
    }
    if (QWidget* target = nearestOf(current, candidates, direction)) {
      focusAcross(target, direction);
      return true;
    }
  }
  return false;
}

// ---- FocusRing ----

class FocusRing::Overlay : public QWidget {
 public:
  explicit Overlay(FocusRing* ring) : QWidget(ring), ring_(ring) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!ring_->ringShown()) return;
    WidgetThemeContext theme(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BorderSide side = focusRingSide(Theme::of(theme)->colorScheme(), ring_->standsOff_);
    paintShapeSide(p, ring_->shape_, ring_->child_ ? QRectF(ring_->child_->geometry()) : QRectF(rect()), side);
  }

 private:
  FocusRing* ring_;
};

FocusRing::FocusRing(AppShape shape, bool standsOff, QWidget* child, QWidget* parent)
    : QWidget(parent), shape_(shape), standsOff_(standsOff), child_(child), overlay_(new Overlay(this)) {
  setFocusPolicy(Qt::NoFocus);
  if (child_) child_->setParent(this);
  overlay_->raise();
  rule_ = std::make_unique<FocusRingRule>(this, [this] { overlay_->update(); }, FocusRingRule::Reach::within);
}

FocusRing::~FocusRing() { rule_.reset(); }

bool FocusRing::focusInside() const { return rule_->focused(); }

bool FocusRing::ringShown() const { return rule_->shown(); }

QSize FocusRing::sizeHint() const { return child_ ? child_->sizeHint() + QSize(8, 8) : QSize(); }

void FocusRing::resizeEvent(QResizeEvent*) {
  // The ring may stand off the child, so the child sits 4 in from the region's edge.
  if (child_) child_->setGeometry(rect().adjusted(4, 4, -4, -4));
  overlay_->setGeometry(rect());
  overlay_->raise();
}

}  // namespace orvia
