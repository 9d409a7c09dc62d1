/*
 * Publishes a scroll controller to a widget's subtree and couples views to it, treating a scope
 * whose owner is gone as empty, so its stored pointer is not used.
 */
#include "orvia_ui/lists/primary_scroll.h"

#include <memory>

#include "orvia_ui/runtime/scope.h"

namespace orvia {

void PrimaryScrollScope::provide(QWidget* host, PrimaryScrollController* controller, QObject* owner) {
  Scope<PrimaryScrollScope>::provide(host, PrimaryScrollScope{controller, owner});
}

PrimaryScrollController* PrimaryScrollScope::of(const QWidget* widget) {
  const PrimaryScrollScope* scope = Scope<PrimaryScrollScope>::find(widget);
  return scope && scope->owner ? scope->controller : nullptr;
}

Subscription PrimaryScrollScope::follow(QWidget* view, ScrollPosition& position, std::function<bool()> scrubbing) {
  // `position` is captured by reference and used again on later scope changes, so it must outlive
  // the returned subscription.
  auto adopt = [view, &position, scrubbing](const PrimaryScrollScope* scope) {
    if (scope && scope->owner && scope->controller) scope->controller->adopt(view, position, scrubbing);
  };
  adopt(Scope<PrimaryScrollScope>::find(view));
  return Scope<PrimaryScrollScope>::watch(view, [adopt](const PrimaryScrollScope* scope, AspectMask) { adopt(scope); });
}

}  // namespace orvia
