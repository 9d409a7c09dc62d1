// The system settings screen over real stores and the development core: switches written to
// the preferences file and read back by the next start (and the theme page's choices too), the
// secret's dialog, the port form moving the running core's listener and the restart row
// starting a new core process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "actions/actions_test_support.h"
#include "components/components_test_support.h"
#include "components/list_item.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"
#include "manager/connectivity_manager.h"
#include "manager/core_manager.h"
#include "manager/desktop_window.h"
#include "manager/window_manager.h"
#include "system/auto_launch.h"
#include "state/providers/location_permissions.h"
#include "support/network_manager_bus.h"
#include "system/wifi_ssid.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"
#include "actions/update_action.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_config.h"
#include "panel/zavedo_controller.h"
#include "panel/zavedo_store.h"
#include "panel/zavedo_test_panel.h"
#include "settings/preferences.h"
#include "settings/preferences_store.h"
#include "state/providers/core_params.h"
#include "state/providers/progress.h"
#include "state/providers/settings.h"
#include "views/about_view.h"
#include "views/theme_view.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/press/press_region.h"
#include "views/config/general_view.h"
#include "views/config/on_demand_view.h"
#include "views/config/port_form.h"
#include "views/dashboard/core_status_button.h"

using namespace veldra;

namespace system_settings_runs {

using namespace veldra::state;
using namespace veldra::actions;

ListItem* liveRow(QWidget* root, const QString& title) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (ListItem* row : root->findChildren<ListItem*>()) {
    if (row->objectName() == title && !row->isHidden()) return row;
  }
  return nullptr;
}

QString secondLine(ListItem* row) {
  for (QLabel* label : row->findChildren<QLabel*>()) {
    if (label->text() != row->objectName()) return label->text();
  }
  return {};
}

class FixedKey : public ConfigKeyLoader {
 public:
  QCoro::Task<std::optional<QByteArray>> getOrCreate() override { co_return QByteArray(32, 's'); }
};

// One run of the program as far as its settings go: the preferences file read at start, the
// sections seeded from it and written back.
struct SettingsRun {
  explicit SettingsRun(const QString& path)
      : encryption(std::make_shared<FixedKey>()),
        preferences(
            [path]() -> QCoro::Task<std::shared_ptr<PreferencesLayer>> {
              auto store = std::make_shared<AtomicFilePreferencesStore>(Completion<QString>::ready(path));
              co_return std::shared_ptr<PreferencesLayer>(co_await PreferencesLayer::open(store));
            },
            encryption) {
    container = std::make_unique<state::Container>(
        state::buildConfigOverrides(Config::realFromJson(test::runSync(preferences.getConfigMap()))));
    writeBack = std::make_unique<state::SettingsWriteBack>(
        *container, [this](Config c) { return preferences.saveConfig(std::move(c)); });
  }
  ~SettingsRun() {
    writeBack.reset();
    container.reset();
  }
  LocalConfigEncryption encryption;
  Preferences preferences;
  std::unique_ptr<state::Container> container;
  std::unique_ptr<state::SettingsWriteBack> writeBack;
};

bool switchOn(ListItem* row) { return row && row->switchControl() && row->switchControl()->config().value; }

class DirectDevCore : public CoreLauncherResolver {
 public:
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = std::make_shared<DirectCoreLauncher>(QStringLiteral(VELDRA_OUT_DIR "/VELDRACore"));
    co_return l;
  }
};

// The development core over the pipe behind the actions' container.
struct DevCore {
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<test::ActionsRig> rig;

  DevCore() {
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<DirectDevCore>(),
        [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
    auto spill = std::make_shared<SpilledResults>(QDir::tempPath(), [] { return std::optional<QByteArray>(QByteArray(32, '\x21')); });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    rig = std::make_unique<test::ActionsRig>(std::vector<Override>{}, service.get());
    rig->c().notifier(versionProvider).setState(1);
    test::runSync(rig->c().notifier(actions::coreActionProvider).startCore());
  }
  ~DevCore() {
    rig.reset();
    try {
      test::runSync(service->close());
    } catch (...) {
    }
  }
  std::optional<qint64> pid() const {
    const auto& s = service->lifecycle().session();
    return s ? std::optional<qint64>(s->pid()) : std::nullopt;
  }
  // A stored profile listening on `mixed`, applied and running.
  bool runProfileOn(quint16 mixed) {
    state::Container& c = rig->c();
    c.notifier(initProvider).setState(true);
    Profile profile = Profile::normal(QStringLiteral("local"));
    profile.type = ProfileType::file;
    const QString file = test::runSync(rig->paths->getProfilePath(QString::number(profile.id)));
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(QStringLiteral("mixed-port: %1\nrules:\n  - MATCH,DIRECT\n").arg(mixed).toUtf8());
    out.close();
    c.notifier(profilesProvider).put(profile);
    test::spinUntil([&] { return c.notifier(profilesProvider).pendingWrites() == 0; });
    c.notifier(currentProfileIdProvider).setState(profile.id);
    PatchClashConfig patch;
    patch.mixedPort = mixed;
    c.notifier(state::patchClashConfigProvider).setState(patch);
    return test::runSync(rig->setup().applyProfile()) && test::runSync(rig->setup().setRunning(true));
  }
};

quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

bool answersOn(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  const bool ok = s.waitForConnected(1000);
  s.abort();
  return ok;
}

// The open input dialog under `root`, once it is there.
orvia::InputDialog* openDialog(QWidget* root) {
  orvia::InputDialog* found = nullptr;
  test::spinUntil(
      [&] {
        // The kit's widgets have no meta-object of their own: matched by their C++ type.
        for (QWidget* w : root->findChildren<QWidget*>()) {
          auto* d = dynamic_cast<orvia::InputDialog*>(w);
          if (d && !d->finished()) found = d;
        }
        return found != nullptr;
      },
      3000);
  return found;
}

// A managed profile that always syncs; the update check never looks at it.
class QuietProfiles : public ZAvedoManagedProfiles {
 public:
  qint64 reserveId() override { return 9; }
  bool exists(qint64) const override { return true; }
  QCoro::Task<bool> canUseCached(qint64) override { co_return true; }
  QCoro::Task<void> sync(qint64, QUrl, QString) override { co_return; }
  QCoro::Task<void> remove(qint64) override { co_return; }
};

// The about screen's check over the local test panel's update endpoint, signed in; the
// offer, the alert and the failure are recorded where the dialogs would show them.
struct AboutPanelRig {
  // The panel publishes releases for Windows, macOS and Android only: the feed is read as the
  // Windows build reads it, a Linux build is never offered one.
  AboutPanelRig(test::TestPanel& panel, const QString& platform) {
    LocalConfigEncryption::installKeyLoader(std::make_shared<FixedKey>());
    ZAvedoConfig config = ZAvedoConfig::fromJson(panel.configDocument());
    config.baseUrl = panel.base(0);
    auto secrets = std::make_shared<ZAvedoSealedFileSecretStore>(dir.filePath(QStringLiteral("secrets")));
    controller = std::make_unique<ZAvedoController>(config, std::make_shared<QuietProfiles>(),
                                                    std::make_shared<SecureZAvedoStore>(secrets, nullptr));
    test::runSync(controller->initialize());
    controller->finishInitialization();
    test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    hooks = UpdateHooks::processDefaults();
    hooks.installedVersion = [] { return QStringLiteral("1.2.3"); };
    ZAvedoController* panelClient = controller.get();
    hooks.fetchRelease = zavedoReleaseFeed([panelClient]() -> QCoro::Task<ZAvedoController*> { co_return panelClient; },
                                           platform);
    hooks.showOffer = [this](UpdateOfferDialog offer) -> QCoro::Task<UpdateOfferAnswer> {
      offers << offer.version;
      co_return UpdateOfferAnswer::cancelled;
    };
    hooks.showAlert = [this](QString, QString text) { alerts << text; };
    rig = std::make_unique<test::ActionsRig>(std::vector<Override>{updateHooksProvider.overrideWithValue(&hooks)});
    GlobalState::instance().setDialogs({[this](const QString& text, bool) { failures << text; },
                                        [this](const QString&, const QString& text) { failures << text; }, {}});
  }
  ~AboutPanelRig() { rig.reset(); }
  // Presses "Check for updates" and waits until the check is over.
  void check(AboutView& view) {
    state::Container& c = rig->c();
    view.handleCheckUpdate();
    test::spinUntil([&] { return c.read(state::loadingProvider(LoadingTag::checkUpdate)); }, 2000);
    test::spinUntil([&] { return !c.read(state::loadingProvider(LoadingTag::checkUpdate)); }, 8000);
    QCoreApplication::processEvents();
  }
  QTemporaryDir dir;
  std::unique_ptr<ZAvedoController> controller;
  UpdateHooks hooks;
  std::unique_ptr<test::ActionsRig> rig;
  QStringList offers, alerts, failures;
};

// The platform's connectivity reports, sent by the test.
class ReportedLinks : public manager::ConnectivityMonitor {
 public:
  Subscription subscribe(std::function<void(manager::ConnectivityResults)> onReport) override {
    listener = std::move(onReport);
    return Subscription([this] { listener = nullptr; });
  }
  void report(manager::ConnectivityResults r) {
    if (listener) listener(r);
  }
  std::function<void(manager::ConnectivityResults)> listener;
};

}  // namespace system_settings_runs

using namespace system_settings_runs;

// Every switch of the screen is written to the preferences file and the next start reads it
// back into the same rows; the controller's secret and the authentication survive too, and
// the file never holds them in the clear.
TEST(SystemSettingsRestart, SwitchesSecretAndAuthenticationSurviveARestart) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
  const AppLocalizations t;
  const QStringList switches{t.autoLaunch(), t.silentLaunch(), t.autoRun(), t.minimizeOnExit(),
                             t.allowLan(),   t.virtualNetworkTun(), t.externalController(), t.authentication()};
  test::LogCapture logs;
  QString secret, password;
  std::vector<bool> flipped;
  {
    SettingsRun first(path);
    GeneralView view(*first.container);
    test::installComponentTexts(&view);
    view.resize(400, 2000);
    for (const QString& title : switches) {
      ListItem* row = liveRow(&view, title);
      ASSERT_NE(row, nullptr) << title.toStdString();
      flipped.push_back(!switchOn(row));
      row->tap();
      EXPECT_EQ(switchOn(liveRow(&view, title)), flipped.back()) << title.toStdString();
    }
    ASSERT_TRUE(flipped[6] && flipped[7]) << "controller and authentication start closed";
    secret = first.container->read(state::patchClashConfigProvider).secret;
    password = first.container->read(state::networkSettingProvider).authentication.password;
    ASSERT_EQ(secret.size(), 32);
    ASSERT_EQ(password.size(), 16);
    ASSERT_TRUE(test::runSync(first.writeBack->saveNow()));
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  EXPECT_FALSE(stored.contains(secret.toUtf8())) << "the controller secret is sealed in the file";
  EXPECT_FALSE(stored.contains(password.toUtf8())) << "the authentication password is sealed in the file";

  {
    SettingsRun second(path);
    GeneralView view(*second.container);
    test::installComponentTexts(&view);
    view.resize(400, 2000);
    for (int i = 0; i < switches.size(); ++i) {
      EXPECT_EQ(switchOn(liveRow(&view, switches[i])), flipped[i]) << switches[i].toStdString();
    }
    EXPECT_EQ(second.container->read(state::patchClashConfigProvider).secret, secret);
    EXPECT_EQ(second.container->read(state::networkSettingProvider).authentication.password, password);
    ASSERT_NE(liveRow(&view, t.externalControllerSecret()), nullptr);
    EXPECT_NE(liveRow(&view, t.password()), nullptr);
    // Turned back, the next start finds them as they were.
    for (const QString& title : {t.autoLaunch(), t.allowLan(), t.externalController()}) liveRow(&view, title)->tap();
    ASSERT_TRUE(test::runSync(second.writeBack->saveNow()));
  }
  EXPECT_TRUE(logs.lines().filter(secret).isEmpty()) << "the controller secret is never logged";
  EXPECT_TRUE(logs.lines().filter(password).isEmpty()) << "the authentication password is never logged";
  SettingsRun third(path);
  EXPECT_EQ(third.container->read(state::appSettingProvider).autoLaunch, !flipped[0]);
  EXPECT_EQ(third.container->read(state::patchClashConfigProvider).allowLan, !flipped[4]);
  EXPECT_EQ(third.container->read(state::patchClashConfigProvider).externalController, ExternalControllerStatus::close);
  EXPECT_EQ(third.container->read(state::patchClashConfigProvider).secret, QString());
  EXPECT_EQ(third.container->read(state::appSettingProvider).silentLaunch, flipped[1]);
}

// The theme page over the real preferences file: each choice (mode, pure black, colour, bottom
// bar style, tab animation, glass, sidebar blur, text scale) is written the moment its row is
// tapped and the page shows it checked at once; the next start reads every one of them back
// and its page shows them checked.
TEST(ThemeSettingsRestart, EveryChoiceIsWrittenAtOnceAndTheNextStartReadsItBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("shared_preferences.json"));
  const AppLocalizations t;
  auto nthRow = [](QWidget* root, const QString& title, int nth) -> ListItem* {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int seen = 0;
    for (ListItem* row : root->findChildren<ListItem*>()) {
      if (row->objectName() != title || row->isHidden()) continue;
      if (seen++ == nth) return row;
    }
    return nullptr;
  };
  // A tap on a choice row; its row is marked selected at once.
  struct Choice {
    QString title;
    int nth;
  };
  const std::vector<Choice> choices{{t.dark(), 0},     {t.pureBlack(), 0}, {t.docked(), 0},
                                    {t.slide(), 0},    {t.none(), 0}};
  ThemeProps chosen;
  AppSettingProps chosenApp;
  {
    SettingsRun first(path);
    auto view = std::make_unique<ThemeView>(*first.container);
    test::installComponentTexts(view.get());
    view->resize(400, 5000);
    const ThemeProps before = first.container->read(state::themeSettingProvider);
    for (const Choice& choice : choices) {
      ListItem* row = nthRow(view.get(), choice.title, choice.nth);
      ASSERT_NE(row, nullptr) << choice.title.toStdString();
      EXPECT_FALSE(row->config().selected) << choice.title.toStdString();
      row->tap();
      ListItem* now = nthRow(view.get(), choice.title, choice.nth);
      ASSERT_NE(now, nullptr);
      EXPECT_TRUE(now->config().selected) << choice.title.toStdString() << " is checked at once";
    }
    // Sidebar blur: a switch row.
    ListItem* blur = liveRow(view.get(), t.backgroundBlur());
    ASSERT_NE(blur, nullptr);
    blur->tap();
    // Colour: another swatch.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orvia::PressRegion* swatch = nullptr;
    for (QWidget* w : view->findChildren<QWidget*>()) {
      if (!w->objectName().startsWith(QStringLiteral("swatch:")) || w->isHidden()) continue;
      for (QWidget* child : w->findChildren<QWidget*>()) {
        auto* region = dynamic_cast<orvia::PressRegion*>(child);
        if (region && region->accessibleName() != t.followSystem()) swatch = region;  // the last one
      }
    }
    ASSERT_NE(swatch, nullptr);
    swatch->activate();
    // Text scale: custom, then a drag that ends at 120 %.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orvia::SegmentedControlBase* mode = nullptr;
    for (QWidget* w : view->findChildren<QWidget*>()) {
      auto* control = dynamic_cast<orvia::SegmentedControlBase*>(w);
      if (control && !control->isHidden() && control->count() == 2) mode = control;
    }
    ASSERT_NE(mode, nullptr);
    mode->cell(1)->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    orvia::Slider* slider = nullptr;
    for (QWidget* w : view->findChildren<QWidget*>()) {
      auto* candidate = dynamic_cast<orvia::Slider*>(w);
      if (candidate && !candidate->isHidden() && candidate->enabled()) slider = candidate;
    }
    ASSERT_NE(slider, nullptr);
    const auto endDrag = slider->config().onChangeEnd;
    ASSERT_TRUE(bool(endDrag));
    endDrag(1.2);

    chosen = first.container->read(state::themeSettingProvider);
    chosenApp = first.container->read(state::appSettingProvider);
    EXPECT_EQ(chosen.themeMode, ThemeMode::dark);
    EXPECT_TRUE(chosen.pureBlack);
    EXPECT_FALSE(chosenApp.floatingNavigationBar);
    EXPECT_EQ(chosenApp.tabAnimation, TabAnimation::slide);
    EXPECT_EQ(chosen.liquidGlass, LiquidGlassMode::none);
    EXPECT_NE(chosen.sidebarBlur, before.sidebarBlur);
    EXPECT_NE(chosen.primaryColor, before.primaryColor);
    EXPECT_TRUE(chosen.textScale.enable);
    EXPECT_DOUBLE_EQ(chosen.textScale.scale, 1.2);
    view.reset();
    ASSERT_TRUE(test::runSync(first.writeBack->saveNow()));
  }
  SettingsRun second(path);
  EXPECT_EQ(second.container->read(state::themeSettingProvider), chosen);
  EXPECT_EQ(second.container->read(state::appSettingProvider).floatingNavigationBar, chosenApp.floatingNavigationBar);
  EXPECT_EQ(second.container->read(state::appSettingProvider).tabAnimation, chosenApp.tabAnimation);
  ThemeView view(*second.container);
  test::installComponentTexts(&view);
  view.resize(400, 5000);
  for (const Choice& choice : choices) {
    ListItem* row = nthRow(&view, choice.title, choice.nth);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->config().selected) << choice.title.toStdString() << " after the restart";
  }
}

// The secret's row opens a dialog that hides the secret until the eye reveals it; an edit is
// written to the patch and the row stays masked.
TEST(SystemSettingsSecret, TheDialogHidesTheSecretUntilRevealedAndWritesTheEdit) {
  state::Container c;
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.externalController = ExternalControllerStatus::open;
    return p.ensureControllerSecret();
  });
  const QString secret = c.read(state::patchClashConfigProvider).secret;
  ASSERT_EQ(secret.size(), 32);
  // The program's frame: its root navigator is where the dialogs open.
  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  config.themeMode = orvia::ThemeMode::light;
  QPointer<GeneralView> view;
  config.home = [&](QWidget* parent) {
    view = new GeneralView(c, parent);
    return view.data();
  };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(400, 800);
  app->setAttribute(Qt::WA_DontShowOnScreen);
  app->show();
  ASSERT_TRUE(test::spinUntil([&] { return view && liveRow(view, AppLocalizations().externalControllerSecret()); }));
  ListItem* row = liveRow(view, AppLocalizations().externalControllerSecret());
  EXPECT_FALSE(secondLine(row).contains(secret));
  EXPECT_FALSE(secondLine(row).isEmpty());
  row->tap();
  orvia::InputDialog* dialog = openDialog(app.get());
  ASSERT_NE(dialog, nullptr);
  orvia::SecretTextFormField* hidden = nullptr;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (auto* f = dynamic_cast<orvia::SecretTextFormField*>(w)) hidden = f;
  }
  ASSERT_NE(hidden, nullptr) << "the secret is asked for in a hidden field";
  EXPECT_TRUE(hidden->obscured());
  EXPECT_EQ(hidden->field()->text(), secret);
  EXPECT_TRUE(hidden->field()->config().obscureText);
  auto* line = hidden->field()->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  EXPECT_NE(line->echoMode(), QLineEdit::Normal);
  ASSERT_TRUE(test::spinUntil([&] { return hidden->toggleButton()->isVisible(); }, 3000));
  QTest::mouseClick(hidden->toggleButton(), Qt::LeftButton);
  EXPECT_FALSE(hidden->obscured());
  EXPECT_FALSE(hidden->field()->config().obscureText);
  EXPECT_EQ(line->echoMode(), QLineEdit::Normal) << "the eye reveals it";
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 16);  // the dialog's entrance
  // A long title on a narrow window wraps instead of being cut off.
  QLabel* title = nullptr;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text() == AppLocalizations().externalControllerSecret()) title = label;
  }
  ASSERT_NE(title, nullptr);
  const QRect needed = title->fontMetrics().boundingRect(QRect(0, 0, title->width(), 10000), Qt::TextWordWrap, title->text());
  EXPECT_LE(needed.width(), title->contentsRect().width());
  EXPECT_LE(needed.height(), title->contentsRect().height()) << "the dialog's title shows whole";
  const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(shots);
  EXPECT_TRUE(app->grab().save(shots + QStringLiteral("/controller_secret_revealed_400_light.png")));
  const QString edited = QStringLiteral("my-own-controller-secret-0123456");
  hidden->field()->setText(edited);
  dialog->submit();
  ASSERT_TRUE(test::spinUntil([&] { return c.read(state::patchClashConfigProvider).secret == edited; }));
  ListItem* after = liveRow(view, AppLocalizations().externalControllerSecret());
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(secondLine(after).contains(edited)) << "the row stays masked";
}

// The port form's new mixed port reaches the running development core: it answers on the new
// port and no longer on the old one, the system proxy's port follows, and "Reset" brings the
// core back to 7890 (when free).
TEST(SystemSettingsDevCore, ThePortFormMovesTheRunningCoresListener) {
  DevCore dev;
  ASSERT_EQ(dev.rig->c().read(coreStatusProvider), CoreStatus::connected) << dev.rig->banners.join("; ").toStdString();
  state::Container& c = dev.rig->c();
  manager::CoreManager follower(c);
  // Inbound authentication on: its password goes to the core and never into the log.
  test::LogCapture logs;
  const QString password = QStringLiteral("Pw-that-must-stay-unlogged");
  c.notifier(state::networkSettingProvider).update([&](NetworkProps n) {
    n.authentication = AuthenticationProps{true, QStringLiteral("inbound-user"), password};
    return n;
  });
  const quint16 before = freePort();
  ASSERT_TRUE(dev.runProfileOn(before)) << dev.rig->banners.join("; ").toStdString();
  ASSERT_TRUE(answersOn(before));

  quint16 moved = freePort();
  while (moved == before) moved = freePort();
  {
    PortForm form(c, PortFormHooks{.confirmReset = [](QWidget*) -> QCoro::Task<std::optional<bool>> { co_return true; }});
    test::installComponentTexts(&form);
    orvia::TextField* mixed = form.field(PortFieldId::mixed);
    ASSERT_EQ(mixed->text(), QString::number(before));
    mixed->setText(QString::number(moved));
    mixed->config().onChanged(QString::number(moved));
    ASSERT_TRUE(form.handleUpdate());
  }
  EXPECT_EQ(c.read(state::patchClashConfigProvider).mixedPort, moved);
  EXPECT_TRUE(test::spinUntil([&] { return answersOn(moved); }, 10000)) << "the core listens on the new port";
  EXPECT_TRUE(test::spinUntil([&] { return !answersOn(before); }, 10000)) << "and no longer on the old one";
  EXPECT_EQ(c.read(state::proxyStateProvider).port, moved) << "the system proxy follows";

  const bool defaultFree = !answersOn(7890);
  {
    PortForm form(c, PortFormHooks{.confirmReset = [](QWidget*) -> QCoro::Task<std::optional<bool>> { co_return true; }});
    test::installComponentTexts(&form);
    form.handleReset();
    ASSERT_TRUE(test::spinUntil([&] { return c.read(state::patchClashConfigProvider).mixedPort == 7890; }));
  }
  if (defaultFree) {
    EXPECT_TRUE(test::spinUntil([&] { return answersOn(7890); }, 10000)) << "reset moves the core to 7890";
    EXPECT_TRUE(test::spinUntil([&] { return !answersOn(moved); }, 10000));
  }
  ASSERT_TRUE(test::runSync(dev.rig->setup().setRunning(false)));
  ASSERT_FALSE(logs.lines().filter(QStringLiteral("setup")).isEmpty()) << "the run's log was read";
  EXPECT_TRUE(logs.lines().filter(password).isEmpty()) << "the authentication password is never logged";
}

// "Force restart core": asked first, the row spins for at least 600 ms, and a new core process
// (another pid) connects.
TEST(SystemSettingsDevCore, ForceRestartStartsANewCoreProcess) {
  DevCore dev;
  state::Container& c = dev.rig->c();
  ASSERT_EQ(c.read(coreStatusProvider), CoreStatus::connected) << dev.rig->banners.join("; ").toStdString();
  const std::optional<qint64> first = dev.pid();
  ASSERT_TRUE(first.has_value());
  QStringList asked;
  CoreStatusButton row(c, CoreStatusHooks{.confirm = [&](QString m, QWidget*) -> QCoro::Task<std::optional<bool>> {
                                            asked << m;
                                            co_return true;
                                          }});
  test::installComponentTexts(&row);
  QElapsedTimer spinning;
  row.handleConnection();
  ASSERT_TRUE(test::spinUntil([&] { return row.displayedStatus() == CoreStatus::connecting; }, 5000));
  spinning.start();
  EXPECT_EQ(asked, QStringList{AppLocalizations().forceRestartCoreTip()});
  ASSERT_TRUE(test::spinUntil([&] { return row.displayedStatus() == CoreStatus::connected; }, 15000))
      << dev.rig->banners.join("; ").toStdString();
  // Seen a poll late at both ends: the hold itself is 600 ms.
  EXPECT_GE(spinning.elapsed(), 550) << "the spinner holds for 600 ms";
  const std::optional<qint64> second = dev.pid();
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *first) << "a new core process";
  EXPECT_EQ(c.read(coreStatusProvider), CoreStatus::connected);
  EXPECT_TRUE(row.row()->tapAction()) << "taps are taken again";
}

// "Check for updates" on the about screen against the local test panel: a newer release is
// offered, the installed one is reported up to date, an unreachable panel is a failure; the
// button is off while the check runs.
TEST(SystemSettingsAbout, TheUpdateCheckReportsNewerUpToDateAndFailure) {
  AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  test::TestPanel panel(1);
  const AppLocalizations t;
  panel.setAppVersion(Json{{"windows_version", "1.3.0+7"}, {"windows_download_url", "https://dl.example/veldra.tar.gz"}});
  {
    // This platform's own build is offered nothing and is told it is up to date.
    AboutPanelRig linux(panel, QStringLiteral("linux"));
    AboutView own(linux.rig->c());
    linux.check(own);
    EXPECT_TRUE(linux.offers.isEmpty());
    EXPECT_EQ(linux.alerts, QStringList{t.checkUpdateError()});
    EXPECT_TRUE(linux.failures.isEmpty());
  }
  AboutPanelRig about(panel, QStringLiteral("windows"));
  AboutView view(about.rig->c());
  test::installComponentTexts(&view);

  panel.setAppVersion(Json{{"windows_version", "1.3.0+7"}, {"windows_download_url", "https://dl.example/veldra.tar.gz"}});
  about.check(view);
  EXPECT_EQ(about.offers, QStringList{QStringLiteral("v1.3.0")}) << about.failures.join("; ").toStdString();
  EXPECT_TRUE(about.alerts.isEmpty());

  panel.setAppVersion(Json{{"windows_version", "1.2.3+1"}, {"windows_download_url", "https://dl.example/veldra.tar.gz"}});
  about.check(view);
  EXPECT_EQ(about.offers.size(), 1);
  EXPECT_EQ(about.alerts, QStringList{t.checkUpdateError()}) << "up to date";

  panel.setFault(0, test::PanelFault::down);
  about.check(view);
  EXPECT_EQ(about.offers.size(), 1);
  EXPECT_EQ(about.alerts.size(), 1);
  EXPECT_EQ(about.failures, QStringList{t.zavedoNetworkError()});
  EXPECT_TRUE(view.canCheck()) << "the button is back once the check is over";
}

// On demand: the current network's name added through the list's add dialog pauses the proxy
// once the machine is on that network, and leaving it resumes the proxy. The name is read from
// NetworkManager's stand-in on a private bus, as the desktop integration reads it.
TEST(SystemSettingsOnDemand, JoiningAListedNetworkPausesTheProxyAndLeavingResumesIt) {
  if (!test::NetworkManagerBus::mockAvailable()) GTEST_SKIP() << "python3-dbusmock is not installed (scripts/packages.txt)";
  AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  test::NetworkManagerBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
  ASSERT_TRUE(bus.startNetworkManager()) << "the NetworkManager stand-in did not come up";
  test::NetworkManagerBus::Wifi network(bus);
  network.join(QStringLiteral("Cafe-Guest"));
  WifiSsidManager wifi(std::make_shared<PlatformWifiSsidChannel>(bus.address));
  state::Container c({state::wifiSsidManagerProvider.overrideWithValue(&wifi)});
  ReportedLinks links;
  manager::ConnectivityManager connectivity(c, {}, nullptr, &links);
  links.report({manager::ConnectivityResult::wifi});
  QCoreApplication::processEvents();
  EXPECT_FALSE(c.read(state::suspendProvider));

  orvia::OrviaAppConfig config;
  config.title = QStringLiteral("VELDRA");
  config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  config.followPlatformBrightness = false;
  config.themeMode = orvia::ThemeMode::light;
  QPointer<OnDemandView> view;
  config.home = [&](QWidget* parent) {
    view = new OnDemandView(c, parent);
    return view.data();
  };
  auto app = std::make_unique<orvia::OrviaApp>(config);
  test::installComponentTexts(app.get());
  app->resize(400, 800);
  app->setAttribute(Qt::WA_DontShowOnScreen);
  app->show();
  ASSERT_TRUE(test::spinUntil([&] { return view != nullptr; }));
  view->handleAddOrEdit(std::nullopt);
  orvia::InputDialog* dialog = openDialog(app.get());
  ASSERT_NE(dialog, nullptr);
  dialog->field()->setText(QStringLiteral("Home-WiFi"));
  dialog->submit();
  ASSERT_TRUE(test::spinUntil([&] { return c.read(state::excludeSSIDsProvider) == QStringList{QStringLiteral("Home-WiFi")}; }));
  ASSERT_TRUE(test::spinUntil([&] { return c.read(state::currentSSIDProvider) == std::optional<QString>(QStringLiteral("Cafe-Guest")); }))
      << "a listed network makes the name worth reading";
  EXPECT_FALSE(c.read(state::suspendProvider)) << "another network: the proxy runs";

  network.join(QStringLiteral("Home-WiFi"));
  links.report({manager::ConnectivityResult::wifi});
  ASSERT_TRUE(test::spinUntil([&] { return c.read(state::suspendProvider); })) << "on the listed network the proxy pauses";

  network.join(QStringLiteral("Cafe-Guest"));
  links.report({manager::ConnectivityResult::wifi});
  ASSERT_TRUE(test::spinUntil([&] { return !c.read(state::suspendProvider); })) << "leaving it resumes the proxy";
  network.join(QStringLiteral("Home-WiFi"));
  links.report({manager::ConnectivityResult::ethernet});
  ASSERT_TRUE(test::spinUntil([&] { return !c.read(state::currentSSIDProvider).has_value(); }));
  EXPECT_FALSE(c.read(state::suspendProvider)) << "off Wi-Fi nothing pauses";
}

// The auto launch switch writes the desktop's autostart entry for this program and removes it
// again, through the window layer's follower of the setting.
TEST(SystemSettingsAutoLaunch, TheSwitchCreatesAndRemovesTheAutostartEntry) {
  QTemporaryDir dir;
  AutoLaunch launch;
  launch.autostartFolder = [&] { return dir.filePath(QStringLiteral("autostart")); };
  launch.executable = [] { return QStringLiteral("/opt/VELDRA/VELDRA"); };
  state::Container c;
  manager::DesktopWindow desktop;
  manager::WindowManager follower(
      c, manager::WindowManager::Hooks{.updateAutoLaunch = [&](bool on) { return launch.updateStatus(on); }}, desktop);
  GeneralView view(c);
  test::installComponentTexts(&view);
  view.resize(400, 1600);
  const QString entry = dir.filePath(QStringLiteral("autostart/VELDRA.desktop"));
  const auto entryRuns = [&] {
    QFile f(entry);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("/opt/VELDRA/VELDRA");
  };
  ASSERT_FALSE(QFile::exists(entry));
  liveRow(&view, AppLocalizations().autoLaunch())->tap();
  EXPECT_TRUE(test::spinUntil(entryRuns, 5000)) << "switched on: the entry runs this program";
  liveRow(&view, AppLocalizations().autoLaunch())->tap();
  EXPECT_TRUE(test::spinUntil([&] { return !QFile::exists(entry); }, 5000)) << "switched off: the entry is gone";
}
