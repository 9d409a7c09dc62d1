#pragma once
// Scroll behaviours: for every scroll view below them, whether it gets the kit
// scrollbar, which overscroll indicator it shows and which pointer devices may drag it. The
// application root publishes `ScrollBehavior::base()` through `Scope<ScrollBehavior>`; a subtree
// overrides it with `showBar` or `hiddenBar`. The scroll physics stay the platform's default
// (`defaultScrollPhysics`) unless a view sets its own.

#include <QMarginsF>

#include <set>

#include "orvia_ui/runtime/gestures.h"
#include "orvia_ui/runtime/target_platform.h"

namespace orvia {

enum class AxisDirection { up, right, down, left };
enum class OverscrollIndicator { none, stretch, glow };

struct ScrollBehavior {
  enum class Kind { base, showBar, hiddenBar };
  Kind kind = Kind::base;
  QMarginsF padding;  // the kit scrollbar's track padding

  static ScrollBehavior base(QMarginsF padding = {}) { return {Kind::base, padding}; }
  static ScrollBehavior showBar(QMarginsF padding = {}) { return {Kind::showBar, padding}; }
  static ScrollBehavior hiddenBar(QMarginsF padding = {}) { return {Kind::hiddenBar, padding}; }

  // Whether a scroll view along `axis` gets the kit scrollbar on `platform`.
  bool wantsScrollbar(AxisDirection axis, TargetPlatform platform) const;
  OverscrollIndicator overscrollIndicator(TargetPlatform platform) const;
  // Every pointer kind drags (a mouse drag scrolls like a finger).
  static const std::set<PointerKind>& dragDevices();
  // Dependants update when the padding differs.
  bool updateShouldNotify(const ScrollBehavior& old) const { return padding != old.padding; }
  bool operator==(const ScrollBehavior& o) const { return kind == o.kind && padding == o.padding; }
};

}  // namespace orvia
