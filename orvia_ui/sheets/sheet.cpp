/*
 * Works out a bottom sheet's corner radii and lets content ask about the sheet around it through
 * the nearest matching scope, with a missing scope answered by null, false or nullopt rather than
 * an error.
 */
#include "orvia_ui/sheets/sheet.h"

#include <algorithm>

#include "orvia_ui/sheets/snap_sheet_model.h"

namespace orvia {

const char* toString(SheetType type) {
  switch (type) {
    case SheetType::page: return "SheetType.page";
    case SheetType::bottomSheet: return "SheetType.bottomSheet";
    case SheetType::formSheet: return "SheetType.formSheet";
    case SheetType::sideSheet: return "SheetType.sideSheet";
  }
  return "SheetType.page";
}

// The bottom radius runs linearly from `near` to `far` with `t` clamped to 0..1: `display` 0 and
// `t` 0.5 give top 28 and bottom 14, while `display` 50 gives 38 for both at every `t`.
SheetRadius floatingSheetRadius(double display, double t) {
  const double d = std::max(display, 0.0);
  const double near = d > 0 ? std::min(d, 38.0) : 0.0;
  const double far = d > 0 ? 38.0 : 28.0;
  return SheetRadius{d > 0 ? std::min(d, 38.0) : 28.0, near + (far - near) * std::clamp(t, 0.0, 1.0)};
}

std::optional<SheetRadius> SheetCornersScope::maybeOf(const QWidget* widget) {
  const SheetCornersScope* s = Scope<SheetCornersScope>::find(widget);
  if (!s || !s->model) return std::nullopt;
  return s->model->corners();
}

const SheetModel* SheetOverhangScope::of(const QWidget* widget) {
  const SheetOverhangScope* s = Scope<SheetOverhangScope>::find(widget);
  return s ? s->model : nullptr;
}

bool SheetOverhangScope::fillsDetentOf(const QWidget* widget) {
  const SheetOverhangScope* s = Scope<SheetOverhangScope>::find(widget);
  return s && s->model && !s->fitsContent;
}

std::shared_ptr<DismissSlot> SheetDismissScope::of(const QWidget* widget) {
  const SheetDismissScope* s = Scope<SheetDismissScope>::find(widget);
  return s ? s->slot : nullptr;
}

}  // namespace orvia
