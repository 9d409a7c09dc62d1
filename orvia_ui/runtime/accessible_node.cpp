#include "orvia_ui/runtime/accessible_node.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace orvia {

namespace {

class KitAccessibleWidget : public QAccessibleWidget {
 public:
  KitAccessibleWidget(QWidget* widget, AccessibleSource* source)
      : QAccessibleWidget(widget, QAccessible::Client), source_(source) {}

  QAccessible::Role role() const override { return node().role; }

  QString text(QAccessible::Text t) const override {
    const AccessibleNode n = node();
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
    const AccessibleNode n = node();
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
    const AccessibleNode n = node();
    if (n.excluded || n.disabled) return {};
    return n.actions;
  }

  void doAction(const QString& action) override {
    if (actionNames().contains(action)) source_->accessibleAction(action);
  }

 private:
  AccessibleNode node() const { return source_->accessibleNode(); }
  QString nameOf(const AccessibleNode& n) const { return n.name.isEmpty() ? widget()->accessibleName() : n.name; }
  AccessibleSource* source_;
};

QAccessibleInterface* kitAccessibleFactory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  if (auto* source = dynamic_cast<AccessibleSource*>(widget)) return new KitAccessibleWidget(widget, source);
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
