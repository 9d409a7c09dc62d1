#pragma once
// The one entry point through which screens open sheets. The view's width class at the time of
// the call decides the presentation: in the mobile view a snapping bottom sheet, in the desktop
// view a side sheet, a centred form sheet or a full page. Each returns the value the sheet is
// closed with (a null value when dismissed without one).
#include <QVariant>
#include <functional>
#include <memory>

#include "orvia_ui/navigation/route_future.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/sheets/sheet_scroll.h"

class QWidget;

namespace orvia {

using SheetBuilder = std::function<QWidget*(QWidget* parent)>;
using SnapSheetBuilder = std::function<QWidget*(QWidget* parent, SheetScrollController* controller)>;

RouteFuture<QVariant> showSheet(SheetBuilder builder, QWidget* context, SheetProps props = {});
RouteFuture<QVariant> showFormSheet(SheetBuilder builder, QWidget* context,
                                    FormSheetLayout layout = FormSheetLayout::centered, SheetProps props = {});
RouteFuture<QVariant> showExtend(QWidget* context, SheetBuilder builder, ExtendProps props = {});
RouteFuture<QVariant> showSnapSheet(QWidget* context, SnapSheetBuilder builder, double initialScrollOffset = 0);

// Inside a snap sheet, a controller coupled to it; elsewhere a plain one that starts the view at
// `initialOffset`. The caller owns it.
std::unique_ptr<SheetScrollController> sheetScrollController(QWidget* context, double initialOffset = 0);

}  // namespace orvia
