#include "actions/mitm_action.h"

#include <QCoreApplication>

#include <algorithm>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "base/async.h"
#include "base/common_print.h"
#include "base/exceptions.h"
#include "base/file_utils.h"
#include "base/ids.h"
#include "base/timing.h"
#include "database/database.h"
#include "database/mitm_modules_dao.h"
#include "l10n/app_localizations.h"
#include "mitm/module_lines.h"
#include "mitm/module_translator.h"
#include "net/request.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"

namespace veldra::actions {

namespace {

bool isResourceAddress(const QString& key) {
  return key.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
         key.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

struct MitmFetched {
  std::optional<QByteArray> body;
  QString error;
};

QCoro::Task<MitmFetched> fetchMitmResource(QString url) {
  MitmFetched out;
  try {
    const HttpResponse response = co_await request().getFileResponseForUrl(url, DownloadTransport::httpsOnly);
    if (response.body.size() > kMitmResourceLimit) {
      out.error = QStringLiteral("too large");
    } else {
      out.body = response.body;
    }
  } catch (...) {
    out.error = compactError(std::current_exception());
  }
  co_return out;
}

}  // namespace

QSet<QByteArray> mitmScriptDigests(const QString& text, const std::map<QString, QString>& resources,
                                   const std::map<QString, QString>& arguments) {
  QSet<QByteArray> out;
  for (const QString& line : mitmScriptScope(text, resources, arguments)) {
    out.insert(QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Sha256));
  }
  return out;
}

void MitmModulesAction::release(const QStringList& names) {
  for (const auto& name : names) pending_.removeOne(name);
}

QCoro::Task<std::vector<MitmModule>> MitmModulesAction::storedModules() {
  auto& modules = container().notifier(state::mitmModulesProvider);
  if (const auto& list = modules.state().valueOrNull()) {
    std::vector<MitmModule> out(list->begin(), list->end());
    co_return out;
  }
  Database* db = container().read(state::databaseProvider);
  co_return co_await db->mitmModulesDao().query().get();
}

QCoro::Task<MitmModule> MitmModulesAction::create(QString text) {
  MitmModule module;
  module.id = snowflake().id();
  module.name = currentAppLocalizations().mitmModule();
  module.enabled = true;
  module.scripts = 0;
  module.lastUpdateTime = appClock().now();
  co_return co_await save(std::move(module), std::move(text), true, true);
}

QCoro::Task<MitmModule> MitmModulesAction::edit(MitmModule module, QString text) {
  co_return co_await save(std::move(module), std::move(text), false, false);
}

QCoro::Task<MitmModule> MitmModulesAction::save(MitmModule module, QString text, bool isNew, bool first) {
  const auto alive = lifetime_.watch();
  auto names = std::make_shared<QStringList>();
  std::exception_ptr failure;
  MitmModule result = module;
  try {
    result = co_await saveSteps(module, text, isNew, first, names, alive);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive) {
    release(*names);
    auto job = [this, alive] { return cleanAfterSave(alive); };
    detail::runAndReport(std::move(job), QStringLiteral("mitmClean"));
  }
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<MitmModule> MitmModulesAction::saveSteps(MitmModule module, QString text, bool isNew, bool first,
                                                     std::shared_ptr<QStringList> names, LifeWatch alive) {
  const auto args = module.arguments;
  const MitmModuleContent content = co_await runInWorker([text, args] { return parseMitmModule(text, args); });
  if (!alive) co_return module;
  names->push_back(module.fileName());
  pending_.push_back(module.fileName());

  std::map<QString, QString> fetched = co_await download(content.resourceUrls, names, module.resources);
  if (!alive) co_return module;

  AppPath& paths = *env().paths;
  const QString file = QDir(co_await paths.mitmModulesDirPath()).filePath(module.fileName());
  // The text the user last saved: what the module's current consent covers.
  const QString earlier = co_await runInWorker([file] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  });
  co_await runInWorker([file] { QDir().mkpath(QFileInfo(file).absolutePath()); });
  co_await writeAsStringAtomically(file, text);
  if (!alive) co_return module;

  MitmModule base = module;
  if (!isNew) {
    std::optional<MitmModule> found;
    const std::vector<MitmModule> all = co_await storedModules();
    for (const auto& m : all) {
      if (m.id == module.id) found = m;
    }
    if (!alive || !found) co_return module;
    base = *found;
  }

  MitmModule record = base;
  record.name = content.name.value_or(base.name);
  record.description = content.desc.value_or(QString());
  record.system = content.system;
  record.scripts = int(content.scriptDeclarations.size());
  record.lastUpdateTime = appClock().now();
  record.resources.clear();
  for (const auto& [key, value] : base.resources) {
    if (!isResourceAddress(key)) record.resources[key] = value;
  }
  for (const auto& [key, value] : fetched) record.resources[key] = value;

  if (isNew) {
    record.enabled = content.scriptDeclarations.isEmpty();
  } else {
    std::map<QString, QString> accepted = base.resources;
    if (base.enabled) {
      // A running script whose downloaded content changed waits for the user's yes.
      MitmScriptChange change{record.id, record.name, {}};
      const QStringList scriptLines = content.scriptDeclarations + content.script;
      for (const auto& [url, name] : fetched) {
        auto was = base.resources.find(url);
        if (was == base.resources.end() || was->second == name) continue;
        const bool isScript = std::any_of(scriptLines.begin(), scriptLines.end(),
                                          [&](const QString& line) { return line.contains(url); });
        if (isScript) change.addresses << url;
      }
      if (!change.addresses.isEmpty()) {
        const bool yes = confirm_ ? co_await confirm_(change) : false;
        if (!alive) co_return module;
        for (const auto& url : change.addresses) {
          if (yes) {
            accepted[url] = record.resources[url];
          } else {
            record.resources[url] = base.resources.at(url);
          }
        }
      }
    }
    // Consent covers the script set the user saw, not its size: any script line not in the
    // accepted set turns the module off until the user turns it on again.
    const QSet<QByteArray> before = mitmScriptDigests(earlier, accepted, base.arguments);
    const QSet<QByteArray> after = mitmScriptDigests(text, record.resources, record.arguments);
    record.enabled = base.enabled && before.contains(after);
  }
  putModule(record, first);
  co_return record;
}

QCoro::Task<std::map<QString, QString>> MitmModulesAction::download(QStringList urls, std::shared_ptr<QStringList> names,
                                                                    std::map<QString, QString> fallback) {
  const auto alive = lifetime_.watch();
  QStringList fetchable;
  for (const auto& url : urls) {
    if (isMitmFetchableUrl(url)) fetchable << url;
  }
  std::vector<QCoro::Task<MitmFetched>> tasks;
  tasks.reserve(fetchable.size());
  for (const auto& url : fetchable) tasks.push_back(fetchMitmResource(url));
  std::vector<MitmFetched> results;
  for (auto& task : tasks) results.push_back(co_await std::move(task));
  std::map<QString, QString> out;
  if (!alive) co_return out;
  const QString folder = co_await env().paths->mitmResourcesDirPath();
  for (qsizetype i = 0; i < fetchable.size(); ++i) {
    const QString& url = fetchable[i];
    if (results[i].body) {
      const QString name = co_await storeResource(url, *results[i].body);
      names->push_back(name);
      out[url] = name;
      continue;
    }
    logWarning(QStringLiteral("MITM resource ") + redactedUrl(QUrl(url)) + QStringLiteral(": ") + results[i].error);
    auto old = fallback.find(url);
    if (old == fallback.end()) continue;
    names->push_back(old->second);
    pending_.push_back(old->second);
    const QString path = QDir(folder).filePath(old->second);
    if (co_await runInWorker([path] { return QFileInfo(path).isFile(); })) out[url] = old->second;
  }
  co_return out;
}

QCoro::Task<QString> MitmModulesAction::storeResource(QString key, QByteArray bytes) {
  const QString name = mitmResourceName(key, bytes);
  pending_.push_back(name);
  const QString folder = co_await env().paths->mitmResourcesDirPath();
  const QString path = QDir(folder).filePath(name);
  co_await runInWorker([folder, path, bytes] {
    if (QFileInfo::exists(path)) return;
    QDir().mkpath(folder);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
      throw FileSystemException(QStringLiteral("cannot write"), path);
    }
  });
  co_return name;
}

QCoro::Task<void> MitmModulesAction::attach(MitmModule module, QString name, QByteArray bytes) {
  if (bytes.size() > kMitmResourceLimit) throw MessageException(currentAppLocalizations().mitmFileTooLarge(16));
  const auto alive = lifetime_.watch();
  const QString stored = co_await storeResource(name, bytes);
  std::exception_ptr failure;
  try {
    std::optional<MitmModule> found;
    const std::vector<MitmModule> all = co_await storedModules();
    for (const auto& m : all) {
      if (m.id == module.id) found = m;
    }
    if (found && alive) {
      MitmModule copy = *found;
      copy.resources[name] = stored;
      putModule(copy);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive) pending_.removeOne(stored);
  if (failure) std::rethrow_exception(failure);
}

void MitmModulesAction::putModule(const MitmModule& module, bool first) {
  container().notifier(state::mitmModulesProvider).put(module, first);
}

QCoro::Task<void> MitmModulesAction::sweep(QString folder, std::function<bool(const MitmModule&, const QString&)> needs,
                                           std::vector<MitmModule> modules, LifeWatch alive) {
  const QStringList files = co_await runInWorker([folder] {
    QDir dir(folder);
    return dir.exists() ? dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot) : QStringList();
  });
  static const QRegularExpression tmpSuffix(QStringLiteral("\\.\\d+\\.tmp$"));
  for (const auto& entry : files) {
    if (!alive) co_return;
    QString name = entry;
    name.remove(tmpSuffix);
    std::vector<MitmModule> considered = modules;
    if (const auto& list = container().notifier(state::mitmModulesProvider).state().valueOrNull()) {
      considered.insert(considered.end(), list->begin(), list->end());
    }
    const bool kept = pending_.contains(name) ||
                      std::any_of(considered.begin(), considered.end(), [&](const MitmModule& m) { return needs(m, name); });
    if (kept) continue;
    const QString path = QDir(folder).filePath(entry);
    co_await runInWorker([path] {
      if (QFileInfo(path).isFile() && !QFile::remove(path)) {
        throw FileSystemException(QStringLiteral("cannot delete"), path);
      }
    });
  }
}

QCoro::Task<void> MitmModulesAction::clean() {
  const auto alive = lifetime_.watch();
  Database* db = container().read(state::databaseProvider);
  const std::vector<MitmModule> modules = co_await db->mitmModulesDao().query().get();
  if (!alive) co_return;
  AppPath& paths = *env().paths;
  const QString modulesDir = co_await paths.mitmModulesDirPath();
  const QString resourcesDir = co_await paths.mitmResourcesDirPath();
  if (!alive) co_return;
  co_await sweep(modulesDir, [](const MitmModule& m, const QString& name) { return m.fileName() == name; }, modules, alive);
  if (!alive) co_return;
  co_await sweep(
      resourcesDir,
      [](const MitmModule& m, const QString& name) {
        return std::any_of(m.resources.begin(), m.resources.end(), [&](const auto& e) { return e.second == name; });
      },
      modules, alive);
}

QCoro::Task<void> MitmModulesAction::cleanAfterSave(LifeWatch alive) {
  try {
    co_await clean();
  } catch (...) {
    if (alive) logWarning(QStringLiteral("MITM module clean: ") + compactError(std::current_exception()));
  }
}

const NotifierProvider<MitmModulesAction> mitmModulesActionProvider("mitmModulesActionProvider", Lifespan::keepAlive);

}  // namespace veldra::actions
