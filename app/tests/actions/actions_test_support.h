#pragma once
// Shared rig of the runtime-action tests: a state container over a scratch data folder and a
// real database, the sealing key, and a core that is either scripted in process or the
// development core over the pipe.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include "actions/action_env.h"
#include "actions/common_action.h"
#include "actions/core_action.h"
#include "actions/setup_action.h"
#include "base/app_path.h"
#include "l10n/app_localizations.h"
#include "base/ids.h"
#include "base/local_config_encryption.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_method.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "database/rules_dao.h"
#include "state/collections/profiles.h"
#include "state/global_state.h"
#include "state/providers/core_params.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

namespace veldra::test {

using namespace veldra::actions;

class ActionsKeyLoader : public ConfigKeyLoader {
 public:
  std::optional<QByteArray> key;
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override {
    std::optional<QByteArray> k = key;
    co_return k;
  }
};

struct ScriptedCall {
  CoreMethod method;
  Json arguments;
};

// A core in process: every call is recorded, answered by `answer` (null by default) after
// one turn of the event loop, as a pipe would.
class ScriptedCore : public CoreHandlerInterface {
 public:
  std::function<Json(CoreMethod, const Json&)> answer;
  QList<ScriptedCall> calls;
  int restarts = 0;
  bool immediate = false;

  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments,
                                 std::optional<Millis>) override {
    const Json args = arguments.value_or(Json());
    calls.push_back({method, args});
    if (!immediate) co_await systemClock().sleep(Millis(1));
    if (answer) co_return answer(method, args);
    co_return defaultAnswer(method);
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override {
    ++restarts;
    co_await systemClock().sleep(Millis(1));
    co_return CoreLifecycleResult{};
  }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }

  static Json defaultAnswer(CoreMethod method) {
    switch (method) {
      case CoreMethod::providerList: return Json::array();
      case CoreMethod::trafficCurrent:
      case CoreMethod::trafficTotal: return Json{{"up", 1}, {"down", 2}};
      case CoreMethod::coreInitialized: return false;
      default: return nullptr;
    }
  }
  int count(CoreMethod method) const {
    int n = 0;
    for (const auto& c : calls) n += c.method == method ? 1 : 0;
    return n;
  }
  QList<CoreMethod> listenerCalls() const {
    QList<CoreMethod> out;
    for (const auto& c : calls) {
      if (c.method == CoreMethod::listenerStart || c.method == CoreMethod::listenerStop) out << c.method;
    }
    return out;
  }
};

inline AppFolderSources actionsFolders(const QString& root) {
  AppFolderSources s;
  auto folder = [root](QString name) {
    return [root, name]() -> QCoro::Task<QString> {
      const QString path = QDir(root).filePath(name);
      QDir().mkpath(path);
      co_return path;
    };
  };
  s.data = folder(QStringLiteral("data"));
  s.download = folder(QStringLiteral("downloads"));
  s.temporary = folder(QStringLiteral("tmp"));
  s.cache = folder(QStringLiteral("cache"));
  s.executableDir = [] { return QStringLiteral(VELDRA_OUT_DIR); };
  s.uniqueId = [] { return randomPipeId(); };
  return s;
}

// The container, the paths, the sealing and the environment of one test. `core` is the
// scripted core unless the test hands in its own.
struct ActionsRig {
  // First member, so last to go: objects handed to deleteLater inside the test's event loops
  // (finished timers, replies) go with the rig instead of lingering to the process's end.
  struct DeferredDeletes {
    ~DeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  } deferredDeletes;
  QTemporaryDir root;
  std::unique_ptr<AppPath> paths;
  std::unique_ptr<Database> db;
  std::shared_ptr<ActionsKeyLoader> keys = std::make_shared<ActionsKeyLoader>();
  std::unique_ptr<LocalConfigEncryption> encryption;
  ScriptedCore scripted;
  std::unique_ptr<CoreController> controller;
  ActionEnv env;
  std::shared_ptr<Container> container;
  QList<QString> banners;

  // `folder`: a data folder left by an earlier rig, as a later start of the program finds it.
  explicit ActionsRig(std::vector<Override> overrides = {}, CoreHandlerInterface* core = nullptr,
                      const QString& folder = {}) {
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    const QString top = folder.isEmpty() ? root.path() : folder;
    paths = std::make_unique<AppPath>(actionsFolders(top));
    keys->key = QByteArray(32, '\x21');
    encryption = std::make_unique<LocalConfigEncryption>(keys);
    // Secret columns (age identities, proxy credentials) are sealed as in the application.
    db = std::make_unique<Database>(QDir(top).filePath("database.sqlite"), encryption.get());
    CoreHandlerInterface* handler = core ? core : &scripted;
    CoreController::Parts parts;
    parts.paths = paths.get();
    auto k = keys;
    parts.localKey = [k]() -> QCoro::Task<std::optional<QByteArray>> {
      std::optional<QByteArray> key = k->key;
      co_return key;
    };
    parts.loadAsset = [](const QString& name) { return ("geo " + name).toUtf8(); };
    controller = std::make_unique<CoreController>(*handler, std::move(parts));
    env.core = handler;
    env.controller = controller.get();
    env.paths = paths.get();
    env.encryption = encryption.get();
    env.afterFrame = [](std::function<void()> fn) { fn(); };
    overrides.push_back(databaseProvider.overrideWithValue(db.get()));
    overrides.push_back(actionEnvProvider.overrideWithValue(&env));
    container = std::make_shared<Container>(std::move(overrides));
    auto& global = GlobalState::instance();
    // The shell's container (loading marks) is process-wide; each test has its own for the actions.
    if (!global.isContainerSet()) global.setContainer(std::make_shared<Container>());
    global.appliedConfigMd5.reset();
    global.appliedCounts.reset();
    global.startPending = true;
    global.setDialogs({[this](const QString& text, bool) { banners << text; }, {}, {}});
  }
  ~ActionsRig() {
    GlobalState::instance().setDialogs({});
  }

  Container& c() { return *container; }
  SetupAction& setup() { return c().notifier(setupActionProvider); }
  QString configFile() { return runSync(paths->configFilePath()); }
  QByteArray configBytes() {
    QFile f(configFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A custom profile stored and made current.
  Profile addCustomProfile(const QString& label = QStringLiteral("mine")) {
    Profile p = Profile::custom(label);
    c().notifier(profilesProvider).put(p);
    // The database is the rig's: its writes end before the rig does.
    spinUntil([this] { return c().notifier(profilesProvider).pendingWrites() == 0; });
    c().notifier(currentProfileIdProvider).setState(p.id);
    return p;
  }
};

}  // namespace veldra::test
