#pragma once
// What every sheet shares: how it is presented (`SheetType`), the options of the presentation
// operations, and the scopes through which content inside a sheet learns how it is shown
// (type, corner radius, overhang, dismiss handler, scroll controller factory).
#include <QColor>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/navigation/route_future.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/scope.h"

class QWidget;

namespace orvia {

class SheetModel;
class SheetScrollController;

enum class SheetType { page, bottomSheet, formSheet, sideSheet };
const char* toString(SheetType type);  // "SheetType.page", ...
inline bool isCompactSheet(SheetType t) { return t == SheetType::bottomSheet || t == SheetType::formSheet; }
inline bool isInSheet(SheetType t) { return t != SheetType::page; }

struct SheetProps {
  std::optional<QColor> backgroundColor;
  std::vector<double> detents{0.5625, 0.9};
  bool initiallyExpanded = false;
  bool resizeContentForKeyboard = false;
};

struct ExtendProps {
  bool forceFull = false;
};

// Published at the root of every sheet's content. The callbacks are set by a paged sheet;
// `owner` identifies them, so a rebuild by the same sheet counts as unchanged.
struct SheetProvider {
  SheetType type = SheetType::page;
  std::function<void(const QVariant&)> popPage;
  std::function<void()> onCloseSheet;
  const void* owner = nullptr;

  bool operator==(const SheetProvider& o) const {
    return type == o.type && owner == o.owner && bool(popPage) == bool(o.popPage) &&
           bool(onCloseSheet) == bool(o.onCloseSheet);
  }
  SheetProvider copyWith(std::function<void(const QVariant&)> pop, std::function<void()> close,
                         const void* by) const {
    return SheetProvider{type, std::move(pop), std::move(close), by};
  }
  static void provide(QWidget* host, SheetProvider value) { Scope<SheetProvider>::provide(host, std::move(value)); }
  static const SheetProvider* of(const QWidget* widget) { return Scope<SheetProvider>::find(widget); }
  static SheetType typeOf(const QWidget* widget) {
    const SheetProvider* p = of(widget);
    return p ? p->type : SheetType::page;
  }
};

// The corner radius of a bottom sheet at float `t` for display corners `display` (0: square).
struct SheetRadius {
  double top = 28;
  double bottom = 0;
  bool operator==(const SheetRadius&) const = default;
};
SheetRadius floatingSheetRadius(double display, double t);
// The docked bottom sheet's radius (the display's corners are square on desktops).
inline SheetRadius bottomSheetRadius() { return floatingSheetRadius(0, 0); }

// A slot that holds an optional asynchronous dismiss handler (answers whether it closed).
class DismissSlot {
 public:
  using Handler = std::function<RouteFuture<bool>()>;
  const Handler& value() const { return handler_; }
  const void* owner() const { return owner_; }
  void set(Handler handler, const void* owner) {
    handler_ = std::move(handler);
    owner_ = owner;
  }
  void clear() { set({}, nullptr); }

 private:
  Handler handler_;
  const void* owner_ = nullptr;
};

struct SheetCornersScope {
  const SheetModel* model = nullptr;
  bool operator==(const SheetCornersScope&) const = default;
  // The sheet's current corner radii, none outside a snap sheet.
  static std::optional<SheetRadius> maybeOf(const QWidget* widget);
};

struct SheetOverhangScope {
  const SheetModel* model = nullptr;
  bool fitsContent = false;
  bool operator==(const SheetOverhangScope&) const = default;
  static const SheetModel* of(const QWidget* widget);
  // False outside a sheet and in a sheet that fits its content.
  static bool fillsDetentOf(const QWidget* widget);
};

struct SheetDismissScope {
  std::shared_ptr<DismissSlot> slot;
  bool operator==(const SheetDismissScope&) const = default;
  static std::shared_ptr<DismissSlot> of(const QWidget* widget);
};

struct SheetScrollScope {
  std::function<std::unique_ptr<SheetScrollController>(double initialOffset)> createController;
  const void* owner = nullptr;
  bool operator==(const SheetScrollScope& o) const { return owner == o.owner; }
  static const SheetScrollScope* of(const QWidget* widget) { return Scope<SheetScrollScope>::find(widget); }
};

}  // namespace orvia
