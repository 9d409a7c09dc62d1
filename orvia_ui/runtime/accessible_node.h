#pragma once
// What a custom-painted kit widget tells assistive technology. A widget that inherits
// `AccessibleSource` describes itself on demand; one factory (installed on first use) turns
// that description into Qt's accessibility interface, so role, name, value, state and
// actions always read the widget's current configuration.

#include <QAccessible>
#include <QString>
#include <QStringList>

class QWidget;

namespace orvia {

struct AccessibleNode {
  QAccessible::Role role = QAccessible::Client;
  QString name;
  QString value;
  QString description;
  bool excluded = false;  // decoration: reported invisible, offers nothing
  bool disabled = false;
  bool focusable = false;
  bool checkable = false;
  bool checked = false;
  bool selected = false;
  bool busy = false;
  bool expandable = false;
  bool expanded = false;
  // Qt's action names (QAccessibleActionInterface::pressAction(), toggleAction(), ...).
  QStringList actions;
};

class AccessibleSource {
 public:
  AccessibleSource();
  virtual ~AccessibleSource() = default;
  virtual AccessibleNode accessibleNode() const = 0;
  // One of the node's actions, asked for by assistive technology.
  virtual void accessibleAction(const QString& action) { (void)action; }
};

// The node of a widget, for tests and for containers that merge children's nodes.
const AccessibleNode* accessibleNodeOf(const QWidget* widget, AccessibleNode& storage);

// A subtree under a modal (a page below a dialog that holds the keyboard) is marked inert: its
// widgets take no actions from assistive technology, as they take no pointer or key input.
inline constexpr char kInertProperty[] = "orviaInert";
void setInert(QWidget* root, bool inert);
// Whether `widget` or one of its ancestors is inert.
bool isInert(const QWidget* widget);

// A piece on its way out (shown while its motion runs) is already gone for assistive
// technology: its parent lists it no more.
inline constexpr char kAccessibleHiddenProperty[] = "orviaAccessibleHidden";
void setAccessibleHidden(QWidget* widget, bool hidden);

}  // namespace orvia
