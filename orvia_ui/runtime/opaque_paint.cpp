/*
 * Keeps a widget's WA_OpaquePaintEvent in step with its fill and the graphics effects from it up
 * to, but not including, its window.
 */
#include "orvia_ui/runtime/opaque_paint.h"

#include <QWidget>

namespace orvia {

namespace {
bool underGraphicsEffect(const QWidget* w) {  // its own or an ancestor's
  for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
    if (p->graphicsEffect()) return true;
  }
  return false;
}
}  // namespace

bool claimOpaquePaint(QWidget* w, bool fills) {
  const bool opaque = fills && !underGraphicsEffect(w);
  // Acting only on a change keeps update() from scheduling a repaint from every paint.
  if (opaque != w->testAttribute(Qt::WA_OpaquePaintEvent)) {
    w->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    if (!opaque) w->update();
  }
  return opaque;
}

}  // namespace orvia
