/*
 * Keeps the source and compiled files of rule sets in step with their stored records, and decides
 * how a change reaches the running core. Compilation goes through the core and returns an updated
 * copy of the record without saving it, so the callers store the result themselves. A put goes
 * through the provider notifier, while setup preparation and remote sync write to the database
 * directly. The result then leads to a reload of one rule set or a debounced application of the
 * current profile, both started as background jobs. Work that resumes after a suspension checks a
 * lifetime watch before it touches the container.
 */
#include "actions/provider_action.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "actions/setup_action.h"
#include "base/async.h"
#include "base/common_print.h"
#include "base/file_utils.h"
#include "base/timing.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "database/clash_providers_dao.h"
#include "database/database.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "models/references.h"
#include "net/request.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/providers/core_params.h"

namespace veldra::actions {

void requireHttpsAddress(const QString& url) {
  const QUrl parsed(url.trimmed());
  if (parsed.isValid() && parsed.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 &&
      !parsed.host().isEmpty()) {
    return;
  }
  throw InsecureAddressException(QStringLiteral("Only https addresses can be downloaded: ") + redactedUrl(parsed));
}

namespace {

// A missing path or a directory is left alone, and a failed removal goes unreported, so callers
// may use this for cleanup without checking first. The disk access happens on a worker.
QCoro::Task<void> removeIfExists(QString path) {
  co_await runInWorker([path] {
    if (QFileInfo(path).isFile()) QFile::remove(path);
  });
}

}  // namespace

// Prefers the list held in memory and queries the database when the notifier has no value to
// offer, for instance before its first load.
QCoro::Task<std::vector<ClashProvider>> ClashProvidersAction::allStored() {
  auto& providers = container().notifier(state::clashProvidersProvider);
  if (const auto& list = providers.state().valueOrNull()) {
    std::vector<ClashProvider> out(list->begin(), list->end());
    co_return out;
  }
  Database* db = container().read(state::databaseProvider);
  co_return co_await db->clashProvidersDao().query().get();
}

QCoro::Task<std::optional<ClashProvider>> ClashProvidersAction::stored(qint64 id) {
  const std::vector<ClashProvider> all = co_await allStored();
  for (const auto& p : all) {
    if (p.id == id) co_return p;
  }
  co_return std::nullopt;
}

// Creates the source's folder before the core is asked to compile into it. The address check comes
// first, so a refused address leaves the disk and the core untouched. The returned copy differs
// from the argument in behavior and format at most; saving it is up to the caller.
QCoro::Task<ClashProvider> ClashProvidersAction::compile(ClashProvider provider, bool download) {
  ActionEnv& e = env();
  AppPath& paths = *e.paths;
  if (download) requireHttpsAddress(provider.url);
  const QString source = co_await provider.path(paths);
  co_await runInWorker([source] { QDir().mkpath(QFileInfo(source).absolutePath()); });
  const auto [behavior, format] =
      co_await e.core->compileRuleSet(provider.fileName(), download ? std::optional<QString>(provider.url) : QString());
  ClashProvider result = provider;
  result.behavior = behavior;
  result.format = format;
  // When the new result has no compiled form, a compiled file left from earlier content would no
  // longer match the source, so it goes.
  if (!result.isCompiled()) co_await removeIfExists(co_await result.compiledPath(paths));
  co_return result;
}

// Compiles supplied content beside the current files and swaps it in once the core has accepted
// it. For a source "rules/a" the content goes to "rules/a.new" and the compiled output is expected
// at "rules/a.new.mrs". Content the core rejects therefore never replaces the current source.
QCoro::Task<ClashProvider> ClashProvidersAction::compileContent(ClashProvider provider, QByteArray content) {
  ActionEnv& e = env();
  AppPath& paths = *e.paths;
  const QString source = co_await provider.path(paths);
  const QString compiled = co_await provider.compiledPath(paths);
  const QString staging = source + QStringLiteral(".new");
  const QString stagingOutput = staging + QStringLiteral(".mrs");
  // Held here because co_await is not allowed inside a catch block, and the staging files must be
  // removed before the error travels on.
  std::exception_ptr failure;
  ClashProvider result = provider;
  try {
    co_await runInWorker([staging, content] {
      QDir().mkpath(QFileInfo(staging).absolutePath());
      QFile f(staging);
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) {
        throw FileSystemException(QStringLiteral("cannot write"), staging);
      }
    });
    const auto [behavior, format] =
        co_await e.core->compileRuleSet(provider.fileName() + QStringLiteral(".new"), QString());
    result.behavior = behavior;
    result.format = format;
    const bool isCompiled = result.isCompiled();
    // The source is moved last, so a failure while placing the compiled file leaves the old source
    // where it was.
    co_await runInWorker([=] {
      auto moveOnto = [](const QString& from, const QString& to) {
        // QFile::rename refuses to overwrite an existing file, so the target has to be removed
        // first.
        if (QFileInfo::exists(to)) QFile::remove(to);
        if (!QFile::rename(from, to)) throw FileSystemException(QStringLiteral("cannot move"), from);
      };
      if (isCompiled) {
        moveOnto(stagingOutput, compiled);
      } else if (QFileInfo(compiled).isFile()) {
        QFile::remove(compiled);
      }
      moveOnto(staging, source);
    });
  } catch (...) {
    failure = std::current_exception();
  }
  // After a successful swap the staged source has already moved away and this does nothing; after
  // a failure it clears what was left behind.
  co_await removeIfExists(staging);
  co_await removeIfExists(stagingOutput);
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<void> ClashProvidersAction::writeRecord(ClashProvider provider) {
  Database* db = container().read(state::databaseProvider);
  Batch batch;
  db->clashProvidersDao().putAllWithBatch(batch, {provider});
  co_await db->execute(std::move(batch));
}

// Returns at once when the file the core reads exists. Otherwise it compiles from the source on
// disk, and downloads for a remote provider whose source is missing too. The record is written
// just when compiling changed it. An exception is logged and ends in the last return, which hands
// back the provider as given.
QCoro::Task<ClashProvider> ClashProvidersAction::prepare(ClashProvider provider) {
  try {
    AppPath& paths = *env().paths;
    const QString corePath = co_await provider.corePath(paths);
    if (QFileInfo(corePath).isFile()) co_return provider;
    const bool download = provider.isRemote() && !QFileInfo(co_await provider.path(paths)).isFile();
    const ClashProvider result = co_await compile(provider, download);
    if (!(result == provider)) co_await writeRecord(result);
    co_return result;
  } catch (...) {
    logWarning(QStringLiteral("prepare rule set ") + provider.label + QStringLiteral(": ") +
               compactError(std::current_exception()));
  }
  co_return provider;
}

// Stores a new or edited provider after producing its files. Supplied content wins over a
// download, and an edit that needs neither goes straight to the record: with the same file name as
// the previous version and no refresh, a changed label causes no download.
QCoro::Task<ClashProvider> ClashProvidersAction::putProvider(ClashProvider provider, PutProviderOptions options) {
  const auto alive = lifetime_.watch();
  // Taken before the slow work as the baseline for spotting changes made meanwhile; empty for a
  // provider not stored yet.
  const std::optional<ClashProvider> first = co_await stored(provider.id);
  const bool download =
      provider.isRemote() && (options.refresh || !options.previous || options.previous->fileName() != provider.fileName());
  ClashProvider made = provider;
  if (options.content) {
    made = co_await compileContent(provider, *options.content);
  } else if (download) {
    made = co_await compile(provider, true);
  }
  // The action may have been disposed during the compile, after which its container must not be
  // used; no record is written then.
  if (!alive) co_return made;
  ClashProvider next = made;
  if (first) {
    // Read again because the record may have been deleted or pointed at another file during the
    // awaits above. In that case the newer state wins, and the files made here are dropped unless
    // the current record uses the same file name.
    const std::optional<ClashProvider> second = co_await stored(provider.id);
    if (!second || second->fileName() != first->fileName()) {
      // Changed by another writer while the core worked: this download is of no use.
      if (!second || second->fileName() != made.fileName()) clearCache(made);
      ClashProvider answer = second ? *second : made;
      co_return answer;
    }
    // Identity and order come from the current record. The label is merged: if the baseline was
    // "A", this edit kept "A" and another writer chose "B", then "B" stays; if this edit says "C",
    // then "C" wins.
    next.id = second->id;
    next.order = second->order;
    next.label = made.label == first->label ? second->label : made.label;
  }
  container().notifier(state::clashProvidersProvider).put(next);
  if (options.previous && options.previous->fileName() != next.fileName()) clearCache(*options.previous);
  const bool filesChanged = download || options.content.has_value();
  // New files under an equal record mean that nothing but the content moved, so reloading this one
  // rule set is enough and the profile need not be applied again.
  if (filesChanged && first && next == *first) {
    auto job = [this, next, alive] { return reloadIfReferenced(next, alive); };
    detail::runAndReport(std::move(job), QStringLiteral("reloadRuleProvider"));
    co_return next;
  }
  // After a rename, rules may still name the old label, so both labels are looked for.
  QSet<QString> labels{next.label};
  if (options.previous) labels.insert(options.previous->label);
  applyIfReferenced(ProviderKind::rule, labels, filesChanged);
  co_return next;
}

// Compares records, not file contents: true says that behavior and format came out the same
// although the file was fetched again, so the core may still hold the old rules.
QCoro::Task<bool> ClashProvidersAction::syncRemote(ClashProvider provider) {
  const ClashProvider result = co_await compile(provider, true);
  if (result == provider) co_return true;
  co_await writeRecord(result);
  applyIfReferenced(ProviderKind::rule, {result.label}, true);
  co_return false;
}

// Links a provider reported by the core back to a stored one by exact comparison of the path the
// core reads. Anything but a file-based rule provider with a path gives no match.
QCoro::Task<std::optional<ClashProvider>> ClashProvidersAction::remoteProviderOf(ExternalProvider provider) {
  if (provider.type != QStringLiteral("Rule") || provider.vehicleType != QStringLiteral("File") || !provider.path) {
    co_return std::nullopt;
  }
  AppPath& paths = *env().paths;
  Database* db = container().read(state::databaseProvider);
  const std::vector<ClashProvider> all = co_await db->clashProvidersDao().query().get();
  for (const auto& p : all) {
    if (p.isRemote() && co_await p.corePath(paths) == *provider.path) co_return p;
  }
  co_return std::nullopt;
}

// Joins two sources: profile ids found in the database, and rule sets named in the overrides of
// custom profiles. Walking the profile list keeps its order and yields a profile once even if both
// sources name it.
QCoro::Task<QList<Profile>> ClashProvidersAction::profilesReferencing(ProviderKind kind, QString label) {
  Database* db = container().read(state::databaseProvider);
  const QSet<std::int64_t> ids = kind == ProviderKind::rule ? co_await db->rulesDao().profileIdsUsingRuleProvider(label)
                                                            : co_await db->proxyGroupsDao().profileIdsUsing(label);
  QList<Profile> out;
  for (const auto& p : container().read(state::profilesProvider)) {
    const bool inOverrides = kind == ProviderKind::rule && p.type == ProfileType::custom &&
                             overridesRuleSets(p.overrides).contains(label);
    if (ids.contains(p.id) || inOverrides) out.push_back(p);
  }
  co_return out;
}

// Stops at the first match, and an empty label set gives false. For rules, the overrides of the
// current profile are searched before its database rows, which saves the query on a hit.
QCoro::Task<bool> ClashProvidersAction::isReferenced(qint64 profileId, ProviderKind kind, QSet<QString> labels) {
  Database* db = container().read(state::databaseProvider);
  if (kind == ProviderKind::proxy) {
    for (const auto& label : labels) {
      if ((co_await db->proxyGroupsDao().profileIdsUsing(label)).contains(profileId)) co_return true;
    }
    co_return false;
  }
  const std::optional<Profile> current = container().read(state::currentProfileProvider);
  if (current && current->id == profileId) {
    for (const auto& name : overridesRuleSets(current->overrides)) {
      if (labels.contains(name)) co_return true;
    }
  }
  const std::vector<RawRule> rows = co_await db->rulesDao().queryProfileRules(profileId).get();
  for (const auto& row : rows) {
    for (const auto& name : ruleSetsOf(toRule(row))) {
      if (labels.contains(name)) co_return true;
    }
  }
  co_return false;
}

QCoro::Task<void> ClashProvidersAction::applyIf(ProviderKind kind, QSet<QString> labels, bool force, LifeWatch alive) {
  const std::optional<Profile> current = container().read(state::currentProfileProvider);
  if (!current || current->type != ProfileType::custom) co_return;
  const bool referenced = co_await isReferenced(current->id, kind, labels);
  // Checked after the await, since the action may have gone away during the database lookup.
  if (!alive || !referenced) co_return;
  container().notifier(setupActionProvider).applyProfileDebounce(force);
}

void ClashProvidersAction::applyIfReferenced(ProviderKind kind, QSet<QString> labels, bool force) {
  auto job = [this, kind, labels, force, alive = lifetime_.watch()] { return applyIf(kind, labels, force, alive); };
  detail::runAndReport(std::move(job), QStringLiteral("applyIfReferenced"));
}

// Asks the core to reload one rule set when the current custom profile uses it. If the core fails,
// the whole profile is applied with force instead, so the new content still has a way in.
QCoro::Task<void> ClashProvidersAction::reloadIfReferenced(ClashProvider provider, LifeWatch alive) {
  const std::optional<Profile> current = container().read(state::currentProfileProvider);
  if (!current || current->type != ProfileType::custom) co_return;
  if (!co_await isReferenced(current->id, ProviderKind::rule, {provider.label}) || !alive) co_return;
  try {
    co_await env().core->updateExternalProvider(provider.label);
  } catch (...) {
    const auto failure = std::current_exception();
    commonPrint().log(QStringLiteral("reload ") + provider.label + QStringLiteral(" failed: ") + compactError(failure),
                      coreFailureLogLevel(failure));
    if (alive) container().notifier(setupActionProvider).applyProfileDebounce(true);
  }
}

// The job captures the provider and the paths pointer but not the action, so it does not depend on
// the action staying alive.
void ClashProvidersAction::clearCache(ClashProvider provider) {
  AppPath* paths = env().paths;
  auto job = [provider, paths]() -> QCoro::Task<void> {
    co_await removeIfExists(co_await provider.path(*paths));
    co_await removeIfExists(co_await provider.compiledPath(*paths));
  };
  detail::runAndReport(std::move(job), QStringLiteral("clearRuleProviderCache"));
}

const NotifierProvider<ClashProvidersAction> clashProvidersActionProvider("clashProvidersActionProvider",
                                                                          Lifespan::keepAlive);

}  // namespace veldra::actions
