#include "actions/core_commands.h"

#include <stdexcept>

#include "core/core_controller.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"

namespace veldra::actions {

namespace {

// The commands go to the controller the screens' reads use; the checks below, like the editors'
// other work, to the action environment's.
CoreHandlerInterface* coreOf(Container& container) {
  CoreController* controller = container.read(coreHandlerProvider);
  return controller ? &controller->core() : nullptr;
}

CoreHandlerInterface& requireCore(Container& container) {
  CoreHandlerInterface* core = coreOf(container);
  if (core == nullptr) throw std::runtime_error("core unavailable");
  return *core;
}

}  // namespace

QCoro::Task<void> clearDnsCache(Container& container) { co_await requireCore(container).clearDnsCache(); }

QCoro::Task<void> forceGc(Container& container) { co_await requireCore(container).forceGc(); }

QCoro::Task<void> closeConnections(Container& container) {
  if (CoreHandlerInterface* core = coreOf(container)) co_await core->closeConnections();
}

QCoro::Task<void> closeConnection(Container& container, QString id) {
  if (CoreHandlerInterface* core = coreOf(container)) co_await core->closeConnection(std::move(id));
}

QCoro::Task<std::optional<QMap<int, QString>>> checkFilters(Container& container, QStringList filters) {
  bool allEmpty = true;
  for (const auto& f : filters) allEmpty = allEmpty && f.isEmpty();
  if (allEmpty) co_return QMap<int, QString>{};
  if (container.read(coreStatusProvider) != CoreStatus::connected) co_return std::nullopt;
  const ActionEnv* env = container.read(actionEnvProvider);
  if (env == nullptr || env->controller == nullptr) co_return std::nullopt;
  try {
    co_return co_await env->controller->validateFilters(std::move(filters));
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<QString> dumpRuleSet(Container& container, QString path) {
  CoreHandlerInterface* core = container.read(actionEnvProvider)->core;
  co_return core ? co_await core->dumpRuleSet(std::move(path)) : QString();
}

}  // namespace veldra::actions
