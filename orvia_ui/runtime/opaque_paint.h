#pragma once
// A widget that fills its whole box says so to Qt, which then leaves what lies under it alone
// when the widget repaints. Under a graphics effect (a sheet's rounded clip) Qt paints such a
// widget straight, past the effect, so there it does not say so.
class QWidget;

namespace orvia {

// Called from `w`'s paint: `fills` tells whether it fills its box with an opaque colour. Answers
// whether it now paints as opaque; when it stops, what lies under it is painted again.
bool claimOpaquePaint(QWidget* w, bool fills);

}  // namespace orvia
