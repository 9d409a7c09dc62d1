#pragma once
// Scopes the page layer publishes down the widget tree: whether a page is the one shown
// (`PageActivityScope`, over the kit's page activity) and which profile a subtree edits
// (`ProfileIdProvider`). Watchers hear only real changes of the value.
#include <QtGlobal>

#include <functional>
#include <optional>

#include "orvia_ui/frame/view_scope.h"
#include "lifetime/lifetime.h"

namespace veldra {

struct PageActivityScope {
  static void provide(QWidget* host, bool active) { orvia::Scope<orvia::PageActivity>::provide(host, {active}); }
  // True where no page scope is above `context`.
  static bool isActiveOf(const QWidget* context) { return orvia::isPageActive(context); }
  static Subscription watch(QWidget* context, std::function<void(bool)> onChange);
};

struct ProfileId {
  qint64 id = 0;
  bool operator==(const ProfileId&) const = default;
};

struct ProfileIdProvider {
  static void provide(QWidget* host, qint64 id) { orvia::Scope<ProfileId>::provide(host, {id}); }
  // The nearest profile id above `context`, none without a scope.
  static std::optional<qint64> of(const QWidget* context);
  // Called with the id whenever the nearest scope's id changes (or the scope comes or goes).
  static Subscription watch(QWidget* context, std::function<void(std::optional<qint64>)> onChange);
};

}  // namespace veldra
