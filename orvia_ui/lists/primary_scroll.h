#pragma once
// The primary scroll controller of a subtree: a vertical kit scroll view below it that has no
// controller of its own couples itself to it, so a sheet can have whatever content it shows
// drive the sheet (a sheet publishes its controller; lists never know of sheets). The first
// view to come holds it; another view finds it taken and stays on its own.
#include <QPointer>
#include <QWidget>

#include <functional>

#include "lifetime/lifetime.h"

namespace orvia {

class ScrollPosition;

class PrimaryScrollController {
 public:
  virtual ~PrimaryScrollController() = default;
  // Couples `view` and its position unless another view holds the controller; true when
  // `view` holds it afterwards. `scrubbing` tells whether the view's scrollbar thumb is held.
  virtual bool adopt(QWidget* view, ScrollPosition& position, std::function<bool()> scrubbing) = 0;
};

struct PrimaryScrollScope {
  PrimaryScrollController* controller = nullptr;
  // The controller's owner: the scope is empty once it is gone.
  QPointer<QObject> owner;
  bool operator==(const PrimaryScrollScope&) const = default;

  // Publishes `controller` (owned by `owner`) to `host`'s descendants.
  static void provide(QWidget* host, PrimaryScrollController* controller, QObject* owner);
  // The controller above `widget`, or null.
  static PrimaryScrollController* of(const QWidget* widget);
  // Couples `view` to the primary controller above it now and whenever it comes under
  // another one (it is re-parented); keep the subscription as long as that should last.
  static Subscription follow(QWidget* view, ScrollPosition& position, std::function<bool()> scrubbing = {});
};

}  // namespace orvia
