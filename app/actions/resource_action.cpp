#include "actions/resource_action.h"

#include <QStringList>

#include "actions/provider_action.h"
#include "actions/setup_action.h"
#include "base/common_print.h"
#include "base/exceptions.h"
#include "database/clash_providers_dao.h"
#include "database/database.h"
#include "database/icon_records_dao.h"
#include "database/icon_sets_dao.h"
#include "database/scripts_dao.h"
#include "net/request.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/progress.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"

namespace veldra::actions {

namespace {

// Holds the item's updating key for the whole run; the key ends also on failure.
template <typename T>
QCoro::Task<T> trackedRun(Container& c, QString key, std::function<QCoro::Task<T>()> run) {
  auto& keys = c.notifier(state::updatingKeysProvider);
  const qint64 token = keys.start(key);
  std::exception_ptr failure;
  std::optional<T> result;
  try {
    result = co_await run();
  } catch (...) {
    failure = std::current_exception();
  }
  keys.stop(key, token);
  if (failure) std::rethrow_exception(failure);
  T value = std::move(*result);
  co_return value;
}

bool isDue(const std::optional<QDateTime>& last, const QDateTime& now, qint64 intervalHours) {
  return !last || last->addSecs(intervalHours * 3600) < now;
}

void logAutoUpdateFailure(const QString& name) {
  logWarning(QStringLiteral("auto update ") + name + QStringLiteral(": ") + compactError(std::current_exception()));
}

}  // namespace

// ---- ResourcesAction

QCoro::Task<void> ResourcesAction::autoUpdate() {
  Container& c = container();
  const PatchClashConfig patch = c.read(state::patchClashConfigProvider);
  if (!patch.geoAutoUpdate || busy_) co_return;
  busy_ = true;
  std::exception_ptr failure;
  try {
    ActionEnv& e = *c.read(actionEnvProvider);
    Database* db = c.read(state::databaseProvider);
    const qint64 hours = patch.geoUpdateInterval;
    const std::vector<IconSet> sets = co_await db->iconSetsDao().query().get();
    for (const IconSet& set : sets) {
      if (set.url.isEmpty() || !isDue(set.lastUpdateTime, e.clockRef().now(), hours)) continue;
      try {
        co_await updateIconSet(set);
      } catch (...) {
        logAutoUpdateFailure(set.name);
      }
    }
    const std::vector<Script> scripts = co_await db->scriptsDao().query().get();
    for (const Script& script : scripts) {
      if (!script.url || !isDue(script.lastUpdateTime, e.clockRef().now(), hours)) continue;
      try {
        co_await updateScript(script);
      } catch (...) {
        logAutoUpdateFailure(script.label);
      }
    }
    const std::vector<ClashProvider> providers = co_await db->clashProvidersDao().query().get();
    for (const ClashProvider& provider : providers) {
      if (c.read(state::coreStatusProvider) != CoreStatus::connected) break;
      if (provider.url.isEmpty()) continue;
      try {
        const std::optional<FileInfo> info = co_await provider.fileInfo(*e.paths);
        if (info && !isDue(info->lastModified, e.clockRef().now(), hours)) continue;
        co_await updateRuleProvider(provider);
      } catch (...) {
        logAutoUpdateFailure(provider.label);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  busy_ = false;
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<ClashProvider> ResourcesAction::updateRuleProvider(ClashProvider provider) {
  auto* action = &container().notifier(clashProvidersActionProvider);
  std::function<QCoro::Task<ClashProvider>()> run = [action, provider] {
    return action->putProvider(provider, PutProviderOptions{std::nullopt, provider, true});
  };
  co_return co_await trackedRun<ClashProvider>(container(), provider.updatingKey(), std::move(run));
}

QCoro::Task<Script> ResourcesAction::updateScript(Script script) {
  co_return co_await container().notifier(scriptsActionProvider).updateScript(std::move(script));
}

QCoro::Task<IconSet> ResourcesAction::updateIconSet(IconSet set) {
  auto* action = &container().notifier(iconSetsActionProvider);
  std::function<QCoro::Task<IconSet>()> run = [action, set] { return action->sync(set); };
  co_return co_await trackedRun<IconSet>(container(), set.updatingKey(), std::move(run));
}

// ---- ScriptsAction

QCoro::Task<Script> ScriptsAction::updateScript(Script script) {
  ScriptsAction* self = this;
  std::function<QCoro::Task<Script>()> run = [self, script] { return self->downloadAndPut(script); };
  co_return co_await trackedRun<Script>(container(), script.updatingKey(), std::move(run));
}

QCoro::Task<Script> ScriptsAction::downloadAndPut(Script script) {
  if (!script.url) throw MessageException(QStringLiteral("The script has no address to update from"));
  requireHttpsAddress(*script.url);
  AppPath& paths = *env().paths;
  const HttpResponse response = co_await request().getTextResponseForUrl(*script.url, DownloadTransport::httpsOnly);
  const QString next = response.text();
  const std::optional<QString> previous = co_await script.content(paths);
  if (previous && *previous != next) {
    // The setup runs the file on disk: a new text replaces it only on the user's yes.
    const bool yes = confirm_ ? co_await confirm_(ScriptChange{script, *previous, next}) : false;
    if (!yes) {
      logWarning(QStringLiteral("script ") + script.label + QStringLiteral(" changed; kept until confirmed"));
      co_return script;
    }
  }
  const Script saved = co_await script.save(next, paths);
  putScript(saved);
  co_return saved;
}

void ScriptsAction::putScript(const Script& script) {
  Container& c = container();
  c.notifier(state::scriptsProvider).put(script);
  const std::optional<Profile> current = c.read(state::currentProfileProvider);
  if (current && current->extendType == ExtendType::script && current->scriptId == script.id) {
    c.notifier(setupActionProvider).applyProfileDebounce();
  }
}

// ---- IconSetsAction

QCoro::Task<QStringList> IconSetsAction::recentIconUrls() {
  const std::vector<IconRecord> records = co_await container().read(state::databaseProvider)->iconRecordsDao().query();
  QStringList urls;
  for (const IconRecord& r : records) urls.push_back(r.url);
  co_return urls;
}

QCoro::Task<void> IconSetsAction::forgetRecentIcon(QString url) {
  co_await container().read(state::databaseProvider)->iconRecordsDao().del(std::move(url));
}

QCoro::Task<std::optional<IconSet>> IconSetsAction::stored(qint64 id) {
  Container& c = container();
  std::vector<IconSet> all;
  if (const auto& list = c.notifier(state::iconSetsProvider).state().valueOrNull()) {
    all.assign(list->begin(), list->end());
  } else {
    all = co_await c.read(state::databaseProvider)->iconSetsDao().query().get();
  }
  for (const auto& s : all) {
    if (s.id == id) co_return s;
  }
  co_return std::nullopt;
}

QCoro::Task<IconSet> IconSetsAction::sync(IconSet set) {
  const std::optional<IconSet> before = co_await stored(set.id);
  requireHttpsAddress(set.url);
  const HttpResponse response = co_await request().getTextResponseForUrl(set.url, DownloadTransport::httpsOnly);
  ParsedIconSet parsed;
  try {
    parsed = parseIconSet(response.text());
  } catch (const IconSetFormatError&) {
    throw MessageException(currentAppLocalizations().invalidIconSet());
  }
  IconSet next = set;
  if (before) {
    const std::optional<IconSet> after = co_await stored(set.id);
    if (!after) co_return set;
    if (after->url != before->url) {
      IconSet current = *after;
      co_return current;
    }
    next = *after;
    next.url = set.url;
    next.name = set.name == before->name ? after->name : set.name;
  }
  next.icons = parsed.icons;
  next.lastUpdateTime = container().read(actionEnvProvider)->clockRef().now();
  container().notifier(state::iconSetsProvider).put(next);
  co_return next;
}

// ---- GeoResourceAction

bool GeoResourceAction::build() {
  ref().listen(state::coreStatusProvider, [this](const std::optional<CoreStatus>&, const CoreStatus& status) {
    if (status != CoreStatus::connected) tokens_.clear();
  });
  return false;
}

void GeoResourceAction::handleCoreUpdate(const QString& type, bool updating, bool skipped,
                                         const std::optional<QString>& error) {
  const GeoResource resource = geoResourceFromJson(type.toLower());
  const QString name = enumNameQ(resource);
  const QString key = QStringLiteral("geo_resource_") + name;
  auto& keys = ref().container().notifier(state::updatingKeysProvider);
  auto it = tokens_.find(resource);
  if (updating) {
    if (it == tokens_.end()) tokens_[resource] = keys.start(key, state::UpdatingScope::core);
    return;
  }
  if (it != tokens_.end()) {
    const qint64 token = it->second;
    tokens_.erase(it);
    keys.stop(key, token);
  }
  // The finished update's outcome: failed, already up to date, or updated.
  const auto l10n = currentAppLocalizations();
  auto& global = state::GlobalState::instance();
  if (error && !error->trimmed().isEmpty()) {
    global.showBanner(l10n.failedItem(name, error->trimmed()), true);
  } else if (skipped) {
    global.showBanner(l10n.geoSkipped(name), false);
  } else {
    global.showBanner(l10n.geoUpdated(name), false);
  }
}

// ---- UpdatingAction

namespace {
constexpr Millis kSweepEvery{30000};
constexpr Millis kStaleAfter{180000};
}  // namespace

Clock& UpdatingAction::clock() { return ref().container().read(actionEnvProvider)->clockRef(); }

bool UpdatingAction::build() {
  ref().onDispose([this] {
    if (timer_) timer_->cancel();
    timer_.reset();
  });
  ref().listen(
      state::updatingKeysProvider,
      [this](const std::optional<QSet<QString>>&, const QSet<QString>& keys) { onKeys(keys); }, true);
  return false;
}

void UpdatingAction::onKeys(const QSet<QString>& keys) {
  for (auto it = ages_.begin(); it != ages_.end();) {
    it = keys.contains(it.key()) ? std::next(it) : ages_.erase(it);
  }
  if (keys.isEmpty()) {
    if (timer_) timer_->cancel();
    timer_.reset();
    return;
  }
  if (!timer_) arm();
}

void UpdatingAction::arm() {
  timer_ = clock().schedule(kSweepEvery, [this, alive = lifetime_.watch()] {
    if (!alive || !timer_) return;
    sweep();
    if (timer_) arm();
  });
}

void UpdatingAction::sweep() {
  auto& keys = ref().container().notifier(state::updatingKeysProvider);
  QStringList stale;
  for (const QString& key : keys.state()) {
    if (keys.scopeOf(key) != state::UpdatingScope::core) continue;
    const Millis age = ages_.value(key, Millis(0)) + kSweepEvery;
    ages_[key] = age;
    if (age >= kStaleAfter) stale << key;
  }
  if (stale.isEmpty()) return;
  stale.sort();
  logWarning(QStringLiteral("discard stale updating state: ") + stale.join(QStringLiteral(", ")));
  keys.stopKeys(stale);
}

const NotifierProvider<ResourcesAction> resourcesActionProvider("resourcesActionProvider", Lifespan::keepAlive);
const NotifierProvider<ScriptsAction> scriptsActionProvider("scriptsActionProvider", Lifespan::keepAlive);
const NotifierProvider<IconSetsAction> iconSetsActionProvider("iconSetsActionProvider", Lifespan::keepAlive);
const NotifierProvider<GeoResourceAction> geoResourceActionProvider("geoResourceActionProvider", Lifespan::keepAlive);
const NotifierProvider<UpdatingAction> updatingActionProvider("updatingActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
