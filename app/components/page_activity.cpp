/*
 * Turns the kit's scope lookups and callbacks, which hand over a possibly null pointer, into plain
 * values: a bool or an optional id.
 */
#include "components/page_activity.h"

namespace veldra {

Subscription PageActivityScope::watch(QWidget* context, std::function<void(bool)> onChange) {
  return orvia::Scope<orvia::PageActivity>::watch(
      context, [onChange = std::move(onChange)](const orvia::PageActivity* a, orvia::AspectMask) {
        // Without a scope the page counts as active, the same default as `isActiveOf`.
        onChange(a ? a->isActive : true);
      });
}

std::optional<qint64> ProfileIdProvider::of(const QWidget* context) {
  const ProfileId* found = orvia::Scope<ProfileId>::find(context);
  // The id is copied out, so the caller holds no pointer into the scope.
  return found ? std::optional<qint64>(found->id) : std::nullopt;
}

Subscription ProfileIdProvider::watch(QWidget* context, std::function<void(std::optional<qint64>)> onChange) {
  return orvia::Scope<ProfileId>::watch(context,
                                        [onChange = std::move(onChange)](const ProfileId* p, orvia::AspectMask) {
                                          onChange(p ? std::optional<qint64>(p->id) : std::nullopt);
                                        });
}

}  // namespace veldra
