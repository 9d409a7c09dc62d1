/*
 * Answers questions about profiles and the core by reading providers of the state container, and
 * carries out changes through the container's notifiers. Nothing is cached here, so each read
 * gives the value of that moment, and two reads around an await can differ. The coroutines that
 * await an action finish when it does, and its exceptions pass through to the caller.
 */
#include "panel/zavedo_profile_host.h"

#include "actions/action_env.h"
#include "actions/core_action.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "actions/setup_action.h"
#include "base/app_path.h"
#include "core/core_handler.h"
#include "net/profile_file.h"
#include "state/collections/profiles.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"

namespace veldra {

using namespace veldra::actions;

std::optional<Profile> ZAvedoContainerProfileHost::profile(qint64 id) const {
  for (const Profile& p : container_.read(state::profilesProvider)) {
    if (p.id == id) return p;
  }
  return std::nullopt;
}

std::optional<qint64> ZAvedoContainerProfileHost::currentProfileId() const {
  return container_.read(state::currentProfileIdProvider);
}

QCoro::Task<QString> ZAvedoContainerProfileHost::profilePath(qint64 id) {
  // Paths of the action environment win when they are set; without an environment or paths the
  // application-wide ones are used.
  ActionEnv* env = container_.read(actionEnvProvider);
  AppPath& paths = env && env->paths ? *env->paths : appPath();
  co_return co_await profileFilePath(id, paths);
}

bool ZAvedoContainerProfileHost::coreConnected() const {
  return container_.read(state::coreStatusProvider) == CoreStatus::connected;
}

QCoro::Task<void> ZAvedoContainerProfileHost::startCore() {
  co_await container_.notifier(coreActionProvider).startCore();
}

QCoro::Task<std::optional<QString>> ZAvedoContainerProfileHost::validateConfig(QString path) {
  // Needs an action environment with a core: there is no fallback here as there is in profilePath.
  CoreHandlerInterface* core = container_.read(actionEnvProvider)->core;
  co_return co_await core->validateConfig(path);
}

QCoro::Task<void> ZAvedoContainerProfileHost::putProfile(Profile profile) {
  // Nothing is awaited, so the task is already finished when the caller gets it.
  container_.notifier(profilesActionProvider).putProfile(profile);
  co_return;
}

QCoro::Task<void> ZAvedoContainerProfileHost::deleteRecord(qint64 id) {
  // Goes to the stored collection directly, while deleteProfile goes through the profiles action;
  // whatever that action does beyond the collection does not happen here.
  co_await container_.notifier(state::profilesProvider).del(id);
}

QCoro::Task<void> ZAvedoContainerProfileHost::deleteProfile(qint64 id) {
  co_await container_.notifier(profilesActionProvider).deleteProfile(id);
}

void ZAvedoContainerProfileHost::setCurrentProfileId(std::optional<qint64> id) {
  container_.notifier(state::currentProfileIdProvider).setState(id);
}

QCoro::Task<bool> ZAvedoContainerProfileHost::applyProfile() {
  co_return co_await container_.notifier(setupActionProvider).applyProfile(false, true);
}

QCoro::Task<void> ZAvedoContainerProfileHost::updateGroups() {
  co_await container_.notifier(proxiesActionProvider).updateGroups();
}

bool ZAvedoContainerProfileHost::hasGroups() const { return !container_.read(state::groupsProvider).isEmpty(); }

QCoro::Task<void> ZAvedoContainerProfileHost::setRunning(bool running) {
  co_await container_.notifier(setupActionProvider).setRunning(running);
}

QCoro::Task<void> ZAvedoContainerProfileHost::clearInactiveRuntimeConfig() {
  co_await container_.notifier(setupActionProvider).clearInactiveRuntimeConfig();
}

}  // namespace veldra
