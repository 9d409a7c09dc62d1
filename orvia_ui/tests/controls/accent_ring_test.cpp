// The focus ring on controls filled with the accent colour: a ring in primary drawn inside a
// primary fill, or outside a surface that clips it, is invisible. Each control here must look
// different along its edge once the keyboard focuses it.
#include <gtest/gtest.h>

#include <functional>

#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/tests/controls/controls_test_support.h"

namespace orvia {
namespace {

using controls_test::ControlsRig;

// Pixels along the widget's edge (a band from 3 inside to 4 outside) that the focus changed.
int changedAlongEdge(const QImage& before, const QImage& after, QRect r) {
  int changed = 0;
  const QRect outer = r.adjusted(-4, -4, 4, 4) & before.rect();
  const QRect inner = r.adjusted(3, 3, -3, -3);
  for (int y = outer.top(); y <= outer.bottom(); ++y) {
    for (int x = outer.left(); x <= outer.right(); ++x) {
      if (inner.contains(x, y)) continue;
      const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60) ++changed;
    }
  }
  return changed;
}

TEST(AccentRing, FocusedByKeyTheRingShowsOnAccentFilledControls) {
  struct Case {
    const char* name;
    std::function<PressSurface*(QWidget* host)> make;  // the focus target, placed in the host
  };
  const Case cases[] = {
      {"selected segment",
       [](QWidget* host) {
         auto* segments = new SegmentedControlBase({QStringLiteral("Rule"), QStringLiteral("Global")}, 0, {}, host);
         segments->setGeometry(40, 40, 240, 44);
         segments->show();
         return segments->cell(0);
       }},
      {"primary dialog action",
       [](QWidget* host) {
         auto* action = new AlertActionButton({QStringLiteral("Confirm"), [] {}}, AlertActionRole::primary, std::nullopt, host);
         action->setGeometry(40, 40, 140, 48);
         action->show();
         return static_cast<PressSurface*>(action);
       }},
      {"selected card",
       [](QWidget* host) {
         auto* card = new Card({.selected = true, .highlightsSelection = true, .onPressed = [] {}}, nullptr, host);
         card->setGeometry(40, 40, 160, 56);
         card->show();
         return static_cast<PressSurface*>(card);
       }},
      {"filled button",
       [](QWidget* host) {
         auto* button = makeFilledButton({.label = QStringLiteral("Connect"), .onPressed = [] {}}, host);
         button->setGeometry(40, 40, button->sizeHint().width(), button->sizeHint().height());
         button->show();
         return static_cast<PressSurface*>(button);
       }},
  };
  for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (brightness == Brightness::dark ? " / dark" : " / light"));
      ControlsRig rig(brightness);
      rig.host.setAutoFillBackground(true);
      PressSurface* target = c.make(&rig.host);
      rig.settle();
      const QImage before = rig.host.grab().toImage();
      controls_test::focusByTab(target);
      rig.settle();
      ASSERT_TRUE(target->focusRingShown());
      const QImage after = rig.host.grab().toImage();
      const QRect at(target->mapTo(&rig.host, QPoint(0, 0)), target->size());
      // Most of the way round: a ring of 2 along an edge of more than 300.
      EXPECT_GT(changedAlongEdge(before, after, at), 300);
    }
  }
}

}  // namespace
}  // namespace orvia
