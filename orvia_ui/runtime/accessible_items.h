#pragma once
// Painted parts of a widget that assistive technology sees as children of their own (the cards
// of a painted list). A kit widget that paints such parts inherits `AccessibleItemSource` beside
// `AccessibleSource`; the kit's accessibility factory lists the parts after the widget's child
// widgets, reads them afresh at every call and runs their actions through the widget.

#include <QRectF>
#include <QString>

#include <vector>

#include "orvia_ui/runtime/accessible_node.h"

namespace orvia {

struct AccessibleItem {
  QString key;  // stable while the part is shown
  AccessibleNode node;
  QRectF rect;  // in the widget's coordinates
};

class AccessibleItemSource {
 public:
  virtual ~AccessibleItemSource() = default;
  // The parts shown now.
  virtual std::vector<AccessibleItem> accessibleItems() const = 0;
  // One of an item's actions, asked for by assistive technology.
  virtual void accessibleItemAction(const QString& key, const QString& action) = 0;
};

}  // namespace orvia
