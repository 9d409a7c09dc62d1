// The entry inside a window, in this test's own process and data folder: an unreadable
// database gives the start-up error page, whose clear-data action leaves a folder the next
// bootstrap starts from cleanly. Each test owns its process (`ownsProcess`), so the
// process-wide paths resolve to its own folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "base/app_path.h"
#include "base/json.h"
#include "base/local_config_encryption.h"
#include "database/database.h"
#include "kelvo_api/kelvo_lib.h"
#include "shell/app_host.h"
#include "shell/init_error_page.h"
#include "actions/system_action.h"
#include "manager/desktop_window.h"
#include "manager/window_control.h"
#include "manager/window_plugin.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "tests/shell/own_process.h"

using namespace veldra;
using namespace veldra::shell;
using namespace veldra::test;

namespace {

class HostFixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, 'h'); }
};

}  // namespace

TEST(AppHostStartUp, UnreadableDatabaseShowsTheErrorPageAndClearingLeadsToACleanStart) {
  if (!ownsProcess()) return;
  QTemporaryDir root;
  qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
  qputenv("XDG_CACHE_HOME", root.filePath("cache").toUtf8());
  const QString data = runSync(appPath().homeDirPath());
  ASSERT_TRUE(data.startsWith(root.path())) << "the process-wide paths must be this test's";
  QDir().mkpath(data + "/profiles");
  {
    QFile db(data + "/database.sqlite");
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write(QByteArray("not a database, only text; ").repeated(400));
  }
  LocalConfigEncryption::installKeyLoader(std::make_shared<HostFixedKey>());
  if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));

  QWidget window;
  window.resize(680, 580);
  std::optional<int> exitCode;
  HostOptions options;
  options.window = &window;
  options.dialogs = DialogAnswer::confirm;
  options.packageInfo = {"VELDRA", "0.1.0"};
  options.exitProcess = [&](int code) { exitCode = code; };
  AppHost host(std::move(options));
  runSync(host.run());
  ASSERT_NE(host.errorScreen(), nullptr) << "the error page replaces the root";
  EXPECT_EQ(host.root(), nullptr);
  window.show();
  QCoreApplication::processEvents();
  const QString folder = QStringLiteral(VELDRA_OUT_DIR "/../tests/shell");
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().toImage().save(folder + "/unreadable_database_error_page.png"));

  runSync(host.errorScreen()->clearData());
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(QFile::exists(data + "/database.sqlite"));
  EXPECT_FALSE(QDir(data + "/profiles").exists());

  // The next start over the same folder: the same bootstrap, now without a failure.
  BootstrapParts parts = BootstrapParts::processDefaults();
  parts.claimDataDirectory = []() -> QCoro::Task<bool> { co_return true; };  // this process holds it
  Database fresh(data + "/database.sqlite", &LocalConfigEncryption::instance());
  parts.database = [&]() -> QCoro::Task<Database*> { co_return &fresh; };
  parts.publishPackageInfo = {};
  parts.publishContainer = {};
  Bootstrap next(std::move(parts));
  std::shared_ptr<state::Container> container;
  EXPECT_NO_THROW(container = runSync(next.init(0)));
  EXPECT_NE(container, nullptr);
}

// An older installation's panel data comes over at the start, before the data folder is
// claimed; the marker beside the folders records it, and existing data always wins.
TEST(AppHostStartUp, TheOlderInstallationsPanelDataIsImportedOnce) {
  if (!ownsProcess()) return;
  QTemporaryDir root;
  qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
  qputenv("XDG_CACHE_HOME", root.filePath("cache").toUtf8());
  const QString legacy = root.filePath("data/com.tindle/clash");
  ASSERT_TRUE(QDir().mkpath(legacy));
  {
    QFile prefs(legacy + "/preferences.json");
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(R"({"corvane.zavedo.server":"https://panel.example","corvane.config":"{}","other":1})");
  }
  LocalConfigEncryption::installKeyLoader(std::make_shared<HostFixedKey>());
  if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
  QWidget window;
  HostOptions options;
  options.window = &window;
  options.dialogs = DialogAnswer::cancel;
  options.packageInfo = {"VELDRA", "0.1.0"};
  options.exitProcess = [](int) {};
  AppHost host(std::move(options));
  runSync(host.run());
  ASSERT_NE(host.root(), nullptr) << "the program started";
  const QString data = runSync(appPath().homeDirPath());
  QFile prefs(data + "/preferences.json");
  ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
  const Json stored = parseJson(prefs.readAll());
  EXPECT_EQ(stored.value("corvane.zavedo.server", ""), "https://panel.example");
  EXPECT_FALSE(stored.contains("other")) << "only the panel's preferences";
  QFile marker(root.filePath("data/com.veldra/.client-migration-v1"));
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(marker.readAll(), QByteArray("\x01", 1));
}

TEST(AppHostExit, TheExitSavesTheWindowsBoundsAndTheScaleItIsShownAt) {
  if (!ownsProcess()) return;
  QTemporaryDir root;
  qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
  qputenv("XDG_CACHE_HOME", root.filePath("cache").toUtf8());
  LocalConfigEncryption::installKeyLoader(std::make_shared<HostFixedKey>());
  if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));

  // The window channel over a real widget, as the program registers it.
  QWidget window;
  auto plugin = std::make_shared<manager::QtWindowPlugin>(
      &window, [](const QString& method, const Json& arguments) { manager::desktopWindow().handleMethodCall(method, arguments); });
  manager::desktopWindow().setPlatform(plugin);
  manager::desktopWindow().setScreenInfo(manager::qtScreenInfo());
  manager::Window& glue = manager::Window::instance();
  glue.registerUrlSchemes = nullptr;
  glue.currentScale = [] { return 1.5; };  // the display the window is on now

  HostOptions options;
  options.window = &window;
  options.dialogs = DialogAnswer::cancel;
  options.packageInfo = {"VELDRA", "0.1.0"};
  options.exitProcess = [](int) {};
  auto host = std::make_unique<AppHost>(std::move(options));
  runSync(host->run());
  ASSERT_NE(host->root(), nullptr) << "the program started";
  ASSERT_TRUE(glue.initialised());

  // Saved on a display of scale 2; the user moved the window to one of scale 1.5. The exit's
  // capture is asked directly: the window manager's own capture after the move would run
  // 120 ms later and could hide a wrong one.
  state::Container& c = *host->container();
  window.setGeometry(30, 40, 900, 700);
  actions::SystemHooks& hooks = *c.read(actions::systemHooksProvider);
  ASSERT_TRUE(hooks.captureGeometry);
  EXPECT_EQ(runSync(hooks.captureGeometry(WindowProps{640, 480, 5.0, 5.0, 2.0})),
            std::optional<WindowProps>(WindowProps{900, 700, 40.0, 30.0, 1.5}));
  host.reset();
  manager::desktopWindow().setPlatform(nullptr);
}
