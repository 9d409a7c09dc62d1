#include "actions/action_env.h"

#include "base/app_path.h"
#include "base/local_config_encryption.h"
#include "core/core_controller.h"
#include "core/core_service.h"

namespace veldra::actions {

QCoro::Task<bool> RuntimeHooks::requestAdmin(bool) { co_return true; }

QCoro::Task<bool> RuntimeHooks::restartCoreAfterAuthorization() { co_return false; }

QCoro::Task<void> RuntimeHooks::updateGroups() { co_return; }

QCoro::Task<ClashProvider> RuntimeHooks::prepareRuleProvider(ClashProvider provider) { co_return provider; }

namespace {

ActionEnv* processEnv() {
  static ActionEnv env = [] {
    ActionEnv e;
    e.core = &coreService();
    e.controller = &coreController();
    e.paths = &appPath();
    e.encryption = &LocalConfigEncryption::instance();
    return e;
  }();
  return &env;
}

}  // namespace

const Provider<ActionEnv*> actionEnvProvider("actionEnvProvider", Lifespan::keepAlive,
                                             [](Ref&) { return processEnv(); });

}  // namespace veldra::actions
