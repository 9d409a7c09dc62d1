#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/accessible_items.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <optional>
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
    if (!child || child->isWindow() || child->isHidden() || child->property(kAccessibleHiddenProperty).toBool()) continue;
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

QAccessible::State stateOf(const AccessibleNode& n) {
  QAccessible::State s;
  s.disabled = n.disabled;
  s.focusable = n.focusable && !n.disabled;
  s.checkable = n.checkable;
  s.checked = n.checked;
  s.selected = n.selected;
  s.busy = n.busy;
  s.expandable = n.expandable;
  s.expanded = n.expandable && n.expanded;
  s.collapsed = n.expandable && !n.expanded;
  return s;
}

// A painted part of a source widget: read from the source at each call, so it always tells
// what is painted now; invalid once its widget is gone or the part is no longer shown.
class KitAccessibleItem : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  KitAccessibleItem(QWidget* widget, QString key) : widget_(widget), key_(std::move(key)) {}

  bool isValid() const override { return item().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
  QVector<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
    return {};
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return widget_ ? QAccessible::queryAccessibleInterface(widget_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    const auto i = item();
    if (!i) return {};
    switch (t) {
      case QAccessible::Name: return i->node.name;
      case QAccessible::Value: return i->node.value;
      case QAccessible::Description: return i->node.description;
      default: return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto i = item();
    if (!i || !widget_) return {};
    const QRect local = i->rect.toAlignedRect();
    return QRect(widget_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override {
    const auto i = item();
    return i ? i->node.role : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    const auto i = item();
    QAccessible::State s = i ? stateOf(i->node) : QAccessible::State();
    if (!i) s.invalid = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override {
    const auto i = item();
    return i && !i->node.disabled ? i->node.actions : QStringList();
  }
  void doAction(const QString& action) override {
    if (!actionNames().contains(action) || isInert(widget_)) return;
    if (auto* s = dynamic_cast<AccessibleItemSource*>(widget_.data())) s->accessibleItemAction(key_, action);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  const QString& key() const { return key_; }

 private:
  std::optional<AccessibleItem> item() const {
    const auto* s = dynamic_cast<const AccessibleItemSource*>(widget_.data());
    if (!s) return std::nullopt;
    for (AccessibleItem& i : s->accessibleItems()) {
      if (i.key == key_) return std::move(i);
    }
    return std::nullopt;
  }
  QPointer<QWidget> widget_;
  QString key_;
};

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
    if (isInert(widget())) return;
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

  ~KitAccessibleWidget() override {
    for (const auto& [key, id] : items_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return static_cast<int>(shown().size() + items().size()); }

  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> list = shown();
    if (index < 0) return nullptr;
    if (index < list.size()) return liveInterfaceOf(list.at(index));
    const std::vector<AccessibleItem> parts = items();
    const auto at = static_cast<std::size_t>(index - list.size());
    if (at >= parts.size()) return nullptr;
    return itemInterface(parts[at].key);
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (!child->object()) {
      const auto* part = dynamic_cast<const KitAccessibleItem*>(child);
      if (!part) return -1;
      const std::vector<AccessibleItem> parts = items();
      for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].key == part->key()) return static_cast<int>(shown().size() + i);
      }
      return -1;
    }
    return static_cast<int>(shown().indexOf(qobject_cast<QWidget*>(child->object())));
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    for (const AccessibleItem& part : items()) {
      if (part.rect.contains(widget()->mapFromGlobal(QPointF(x, y)))) return itemInterface(part.key);
    }
    return QAccessibleWidget::childAt(x, y);
  }

 private:
  AccessibleSource* source() const { return dynamic_cast<AccessibleSource*>(widget()); }
  std::vector<AccessibleItem> items() const {
    const auto* s = dynamic_cast<const AccessibleItemSource*>(widget());
    return s ? s->accessibleItems() : std::vector<AccessibleItem>{};
  }
  // One registered interface per shown part; parts no longer shown are dropped.
  QAccessibleInterface* itemInterface(const QString& key) const {
    std::vector<AccessibleItem> parts = items();
    for (auto it = items_.begin(); it != items_.end();) {
      const bool kept = std::any_of(parts.begin(), parts.end(), [&](const AccessibleItem& p) { return p.key == it->first; });
      if (kept || it->first == key) {
        ++it;
      } else {
        QAccessible::deleteAccessibleInterface(it->second);
        it = items_.erase(it);
      }
    }
    auto found = items_.find(key);
    if (found == items_.end()) {
      found = items_.emplace(key, QAccessible::registerAccessibleInterface(new KitAccessibleItem(widget(), key))).first;
    }
    return QAccessible::accessibleInterface(found->second);
  }
  mutable std::map<QString, QAccessible::Id> items_;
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

void setInert(QWidget* root, bool inert) {
  if (!root || root->property(kInertProperty).toBool() == inert) return;
  root->setProperty(kInertProperty, inert);
}

void setAccessibleHidden(QWidget* widget, bool hidden) {
  if (!widget || widget->property(kAccessibleHiddenProperty).toBool() == hidden) return;
  widget->setProperty(kAccessibleHiddenProperty, hidden);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(widget, hidden ? QAccessible::ObjectHide : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
  }
}

bool isInert(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->property(kInertProperty).toBool()) return true;
  }
  return false;
}

}  // namespace orvia
