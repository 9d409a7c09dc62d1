#include "actions/profiles_action.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include "actions/setup_action.h"
#include "actions/system_action.h"
#include "base/async.h"
#include "base/common_print.h"
#include "base/completion.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include "base/text_utils.h"
#include "base/yaml_writer.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "database/database.h"
#include "database/proxy_dialers_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "l10n/app_localizations.h"
#include "models/references.h"
#include "state/collections/optimistic.h"
#include "state/collections/profiles.h"
#include "state/global_state.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"

// Updating, deleting and inspecting stored profiles (adding them is in profiles_action.cpp:
// one unit for all of it compiled slowly).

namespace veldra::actions {

// Runs in the profiles' write chain, ahead of the first profile's row (it may start before
// the choice is set in the state: the document saved names the profile itself).
QCoro::Task<void> ProfilesAction::saveChoiceBeforeRow(qint64 id) {
  if (!mounted()) co_return;
  Container& c = container();
  SystemHooks& hooks = *c.read(systemHooksProvider);
  if (!hooks.saveConfig) co_return;
  Config config = c.read(state::configProvider);
  config.currentProfileId = id;
  if (!co_await hooks.saveConfig(std::move(config))) logWarning(QStringLiteral("Preferences save failed"));
}

// ---- updating ------------------------------------------------------------------------------

QCoro::Task<void> ProfilesAction::updateProfile(Profile profile, bool showLoading) {
  Container& c = container();
  const qint64 id = profile.id;
  std::optional<qint64> token;
  if (showLoading) token = c.notifier(state::updatingKeysProvider).start(profileUpdatingKey(id));
  std::exception_ptr failure;
  try {
    c.notifier(state::profilesProvider).put(profile);
    auto download = downloadProfile(profile);
    const Profile downloaded = co_await download;
    const std::optional<Profile> stored = storedProfile(id);
    if (!stored) {
      // Deleted while downloading: the file just written must not outlive it.
      auto clear = clearEffect(id);
      co_await clear;
    } else {
      Profile next = *stored;
      if (next.label.trimmed().isEmpty()) next.label = downloaded.label;
      next.subscriptionInfo = downloaded.subscriptionInfo;
      next.lastUpdateDate = downloaded.lastUpdateDate;
      c.notifier(state::profilesProvider).put(next);
      if (c.read(state::currentProfileIdProvider) == id) {
        c.notifier(setupActionProvider).applyProfileDebounce(false);
      } else {
        const std::optional<Profile> labeled = storedProfile(id);
        const QString realLabel = labeled ? labeled->realLabel() : next.realLabel();
        auto apply = seams().applyIfProxyProviderReferenced(QSet<QString>{realLabel});
        co_await apply;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (token) c.notifier(state::updatingKeysProvider).stop(profileUpdatingKey(id), *token);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> ProfilesAction::updateProfiles() {
  QList<qint64> ids;
  for (const Profile& p : container().read(state::profilesProvider)) ids << p.id;
  for (qint64 id : ids) {
    const std::optional<Profile> profile = storedProfile(id);
    if (!profile || profile->type != ProfileType::url) continue;
    auto task = updateProfile(*profile, true);
    co_await task;
  }
}

QCoro::Task<void> ProfilesAction::autoUpdateProfiles() {
  QList<qint64> ids;
  for (const Profile& p : container().read(state::profilesProvider)) ids << p.id;
  Clock& clock = env().clockRef();
  for (qint64 id : ids) {
    const std::optional<Profile> profile = storedProfile(id);
    if (!profile || !profile->autoUpdate) continue;
    if (profile->lastUpdateDate) {
      // In microseconds: a duration below a millisecond must not round the due time.
      const qint64 dueUs = profile->lastUpdateDate->toMSecsSinceEpoch() * 1000 + profile->autoUpdateDuration.count();
      const qint64 nowUs = clock.now().toMSecsSinceEpoch() * 1000;
      if (!(dueUs < nowUs)) continue;
    }
    if (profile->type != ProfileType::url) continue;
    try {
      auto task = updateProfile(*profile, false);
      co_await task;
    } catch (...) {
      logWarning(compactError(std::current_exception()));
    }
  }
}

// ---- deleting and the rest -----------------------------------------------------------------

QCoro::Task<void> ProfilesAction::deleteProfile(qint64 id) {
  Container& c = container();
  auto del = c.notifier(state::profilesProvider).del(id);
  co_await del;
  auto clear = clearEffect(id);
  co_await clear;
  auto& current = c.notifier(state::currentProfileIdProvider);
  if (current.state() != id) co_return;
  const state::ProfileList remaining = c.read(state::profilesProvider);
  if (!remaining.isEmpty()) {
    current.setState(remaining.first().id);
    co_return;
  }
  current.setState(std::nullopt);
  auto stop = c.notifier(setupActionProvider).setRunning(false);
  co_await stop;
}

QCoro::Task<void> ProfilesAction::clearEffect(qint64 id) {
  CoreHandlerInterface* core = env().core;
  AppPath* paths = env().paths;
  const QString path = co_await profileFilePath(id, *paths);
  auto remove = [path] {
    if (QFileInfo::exists(path) && !QFile::remove(path))
      throw FileSystemException(QStringLiteral("Cannot delete the profile file"), path);
  };
  co_await runInWorker(std::move(remove));
  try {
    auto task = core->clearEffect(id);
    co_await task;
  } catch (...) {
    const auto failure = std::current_exception();
    commonPrint().log(QStringLiteral("clearEffect(") + QString::number(id) + QStringLiteral(") failed: ") +
                          compactError(failure),
                      coreFailureLogLevel(failure));
  }
}

void ProfilesAction::touchProfile(qint64 id) {
  if (!storedProfile(id)) return;
  const QDateTime now = env().clockRef().now().toLocalTime();
  container().notifier(state::profilesProvider).updateProfile(id, [now](const Profile& p) {
    Profile touched = p;
    touched.lastUpdateDate = now;
    return touched;
  });
}

void ProfilesAction::updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) {
  const std::optional<qint64> currentId = container().read(state::currentProfileIdProvider);
  const std::optional<Profile> current = currentId ? storedProfile(*currentId) : std::nullopt;
  if (!current) return;
  const auto it = current->selectedMap.constFind(groupName);
  if (it != current->selectedMap.constEnd() && *it == proxyName) return;
  Profile next = *current;
  next.selectedMap.insert(groupName, proxyName);
  container().notifier(state::profilesProvider).put(next);
}

QCoro::Task<QSet<QString>> ProfilesAction::groupsInUse(qint64 profileId, QSet<qint64> groupIds) {
  Database* db = container().read(state::databaseProvider);
  const std::optional<Profile> profile = storedProfile(profileId);
  auto rowsTask = db->proxyGroupsDao().query(profileId).get();
  const std::vector<RawProxyGroup> rows = co_await rowsTask;
  QList<ProxyGroup> remaining;
  QStringList candidates;
  for (const RawProxyGroup& row : rows) {
    const ProxyGroup group = toProxyGroup(row);
    if (groupIds.contains(group.id)) {
      candidates << group.name;
    } else {
      remaining << group;
    }
  }
  if (candidates.isEmpty()) co_return QSet<QString>();
  const QSet<QString> names(candidates.begin(), candidates.end());
  auto rulesTask = db->rulesDao().targetsNaming(names);
  auto dialersTask = db->proxyDialersDao().targetsNaming(names);
  const auto ruleTargets = co_await rulesTask;
  const auto dialerTargets = co_await dialersTask;
  auto namesOf = [profileId](const std::map<std::int64_t, QSet<QString>>& byProfile) {
    const auto it = byProfile.find(profileId);
    return it == byProfile.end() ? QStringList() : QStringList(it->second.begin(), it->second.end());
  };
  const ProfileOverrides overrides = profile ? profile->overrides : ProfileOverrides();
  const QStringList used =
      proxyNamesInUse(candidates, namesOf(dialerTargets), remaining, overrides, namesOf(ruleTargets));
  co_return QSet<QString>(used.begin(), used.end());
}

QCoro::Task<QList<Profile>> ProfilesAction::providerUsers(Profile profile) {
  if (profile.type == ProfileType::custom) co_return QList<Profile>();
  auto seamsHold = container().read(profileActionSeamsProvider);
  const QList<Profile> users = co_await seamsHold->profilesReferencingProxyProvider(profile.realLabel());
  QList<Profile> out;
  for (const Profile& p : users)
    if (p.id != profile.id) out << p;
  co_return out;
}

QCoro::Task<std::optional<QString>> ProfilesAction::validateConfigWithData(QByteArray bytes) {
  CoreController* controller = env().controller;
  auto task = controller->validateConfigWithData(std::move(bytes));
  auto result = co_await task;
  co_return result;
}

}  // namespace veldra::actions
