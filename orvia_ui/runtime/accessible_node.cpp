#include "orvia_ui/runtime/accessible_node.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace orvia {

namespace {

// A plain container of the kit or the application (a widget class without its own meta
// object, no node of its own, no name): assistive technology sees its shown children in its
// place, so the tree holds no runs of unnamed fillers.
bool isTransparent(const QWidget* w) {
  return w && !w->isWindow() && !dynamic_cast<const AccessibleSource*>(w) &&
         w->metaObject() == &QWidget::staticMetaObject && w->accessibleName().isEmpty();
}

// The children assistive technology sees under `w`: hidden widgets are left out with all
// they hold, transparent containers give way to their own children.
void shownChildrenOf(const QWidget* w, QList<QWidget*>& out, int depth = 0) {
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isWindow() || child->isHidden()) continue;
    if (depth < 32 && isTransparent(child)) {
      shownChildrenOf(child, out, depth + 1);
    } else {
      out.append(child);
    }
  }
}

// The interface of a live widget. An entry Qt's cache still holds for a widget that was
// destroyed at the same address is dropped, and the widget's own is made.
QAccessibleInterface* liveInterfaceOf(QWidget* w) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  if (iface && iface->object() != w) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    iface = QAccessible::queryAccessibleInterface(w);
  }
  return iface;
}

// Kit widgets describe themselves; plain containers are transparent. The source is looked up
// at each call: Qt may ask for a widget's interface while the widget is still being built
// (its parent is set in the base constructor), before it is a source.
class KitAccessibleWidget : public QAccessibleWidget {
 public:
  explicit KitAccessibleWidget(QWidget* widget)
      : QAccessibleWidget(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client) {}

  QAccessible::Role role() const override {
    const AccessibleSource* s = source();
    return s ? s->accessibleNode().role : QAccessibleWidget::role();
  }

  QString text(QAccessible::Text t) const override {
    const AccessibleSource* s = source();
    if (!s) return QAccessibleWidget::text(t);
    const AccessibleNode n = s->accessibleNode();
    if (n.excluded) return {};
    switch (t) {
      // A container may name a kit widget it holds through Qt's own properties.
      case QAccessible::Name: return nameOf(n);
      case QAccessible::Value: return n.value;
      case QAccessible::Description: {
        if (!n.description.isEmpty()) return n.description;
        // A description that repeats the name would only be read twice.
        const QString d = widget()->accessibleDescription();
        return d == nameOf(n) ? QString() : d;
      }
      default: return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const AccessibleSource* src = source();
    if (!src) return s;
    const AccessibleNode n = src->accessibleNode();
    if (n.excluded) {
      s.invisible = true;
      s.focusable = false;
      return s;
    }
    s.disabled = n.disabled;
    s.focusable = (s.focusable || n.focusable) && !n.disabled;
    s.checkable = n.checkable;
    s.checked = n.checked;
    s.selected = n.selected;
    s.busy = n.busy;
    s.expandable = n.expandable;
    s.expanded = n.expandable && n.expanded;
    s.collapsed = n.expandable && !n.expanded;
    return s;
  }

  QStringList actionNames() const override {
    const AccessibleSource* s = source();
    if (!s) return QAccessibleWidget::actionNames();
    const AccessibleNode n = s->accessibleNode();
    if (n.excluded || n.disabled) return {};
    return n.actions;
  }

  void doAction(const QString& action) override {
    AccessibleSource* s = source();
    if (!s) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (actionNames().contains(action)) s->accessibleAction(action);
  }

  QAccessibleInterface* parent() const override {
    QWidget* p = widget()->parentWidget();
    while (p && isTransparent(p)) p = p->parentWidget();
    if (!p) return QAccessibleWidget::parent();
    return liveInterfaceOf(p);
  }

  int childCount() const override { return static_cast<int>(shown().size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> list = shown();
    if (index < 0 || index >= list.size()) return nullptr;
    return liveInterfaceOf(list.at(index));
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || !child->object()) return -1;
    return static_cast<int>(shown().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  AccessibleSource* source() const { return dynamic_cast<AccessibleSource*>(widget()); }
  QList<QWidget*> shown() const {
    QList<QWidget*> out;
    shownChildrenOf(widget(), out);
    return out;
  }
  QString nameOf(const AccessibleNode& n) const { return n.name.isEmpty() ? widget()->accessibleName() : n.name; }
};

QAccessibleInterface* kitAccessibleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  // A widget being destroyed has already left the focus chain (a live one is at least its
  // own neighbour): an interface made now would outlive it in Qt's cache and stand for the
  // next widget made at its address (Qt's own factory makes none then either).
  if (!widget->nextInFocusChain()) return nullptr;
  // Sources, and widgets whose class has no meta object of its own: the kit's and the
  // application's (possibly a source still being built).
  if (dynamic_cast<AccessibleSource*>(widget) || widget->metaObject() == &QWidget::staticMetaObject) {
    return new KitAccessibleWidget(widget);
  }
  return nullptr;
}

}  // namespace

AccessibleSource::AccessibleSource() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(kitAccessibleFactory); });
}

const AccessibleNode* accessibleNodeOf(const QWidget* widget, AccessibleNode& storage) {
  const auto* source = dynamic_cast<const AccessibleSource*>(widget);
  if (!source) return nullptr;
  storage = source->accessibleNode();
  return &storage;
}

}  // namespace orvia
