#pragma once
// The test window of the profile screens' program runs: the program's frame with a blank home
// page, the profiles page opened in its sheet over the program's state container, database,
// core manager and the development core, with local HTTPS subscription servers.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <ZXing/ReadBarcode.h>

#include "actions/actions_test_support.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/completion.h"
#include "base/script_hook.h"
#include "core/native_script_evaluator.h"
#include "base/plain_yaml.h"
#include "base/timing.h"
#include "components/components_test_support.h"
#include "components/list_editor_page.h"
#include "components/list_item.h"
#include "components/rule_item.h"
#include "components/rule_presets.h"
#include "components/selection_sheet.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"
#include "l10n/app_localizations.h"
#include "manager/core_manager.h"
#include "manager/qr_code_view.h"
#include "net/net_test_support.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "pages/edit_views.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/rules.h"
#include "state/providers/custom_profile_providers.h"
#include "support/test_support.h"
#include "views/config/override_view.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/profiles/add_profile_menu.h"
#include "views/profiles/custom_profile_view.h"
#include "views/profiles/custom_proxy_groups.h"
#include "views/profiles/custom_rules_view.h"
#include "views/profiles/custom_sections.h"
#include "components/named_url_form.h"
#include "net/profile_file.h"
#include "views/profiles/edit_proxy_group.h"
#include "views/profiles/profiles_view.h"

#include "manager/profile_action_seams.h"

namespace veldra {
namespace {

const AppLocalizations programEn;

class ProgramCoreResolver : public CoreLauncherResolver {
 public:
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = std::make_shared<DirectCoreLauncher>(QStringLiteral(VELDRA_OUT_DIR "/VELDRACore"));
    co_return l;
  }
};

// The configuration the import reads: two proxies, two groups, four rules of which one names
// a group the file lacks.
const QByteArray kImported =
    "proxies:\n"
    "  - {name: jp, type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n"
    "  - {name: us, type: ss, server: 127.0.0.1, port: 10, cipher: aes-128-gcm, password: x}\n"
    "proxy-groups:\n"
    "  - {name: Proxy, type: select, proxies: [jp, us, DIRECT]}\n"
    "  - {name: Hops, type: select, proxies: [us]}\n"
    "rules:\n"
    "  - DOMAIN-SUFFIX,a.test,Proxy\n"
    "  - DOMAIN,b.test,Missing\n"
    "  - IP-CIDR,10.0.0.0/8,DIRECT,no-resolve\n"
    "  - MATCH,Proxy\n";

template <typename W>
std::vector<W*> allOf(QWidget* root) {
  std::vector<W*> out;
  if (!root) return out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* found = dynamic_cast<W*>(w)) out.push_back(found);
  }
  return out;
}

template <typename W>
W* newestOf(QWidget* root) {
  const auto all = allOf<W>(root);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if ((*it)->isVisible()) return *it;
  }
  return all.empty() ? nullptr : all.back();
}

// The test window: the program's frame with a blank home page, the profiles page opened in
// its sheet, over the development core.
struct EditorProgram {
  test::TestCa ca{"Custom Editor Test CA"};
  QTemporaryDir caDir;
  test::LocalServer https{ca};
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<test::ActionsRig> rig;
  std::unique_ptr<manager::CoreManager> coreManager;
  orvia::ScopedAnimationsDisabled still;
  std::unique_ptr<orvia::OrviaApp> app;
  QWidget* home = nullptr;
  std::shared_ptr<state::Container> c;
  QSize size;
  bool dark;
  std::atomic<bool> failing{false};
  std::atomic<int> fetches{0};

  explicit EditorProgram(QSize windowSize = QSize(1280, 800), bool darkTheme = false) : size(windowSize), dark(darkTheme) {
    https.on().Get("/custom.yaml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kImported.toStdString(), "application/yaml");
    });
    // Subscriptions: /sub/N serves a profile with the group "SubN"; each fetch raises the used
    // figure; while `failing` the server answers 500.
    https.on().Get(R"(/sub/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      if (failing) {
        res.status = 500;
        res.set_content("down", "text/plain");
        return;
      }
      const std::string n = req.matches[1];
      const int fetch = ++fetches;
      res.set_header("subscription-userinfo", "upload=0; download=" + std::to_string(qint64(fetch) << 30) +
                                                   "; total=" + std::to_string(qint64(100) << 30) + "; expire=4102444800");
      res.set_content("proxies:\n"
                      "  - {name: p" + n + ", type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n"
                      "proxy-groups:\n"
                      "  - {name: Sub" + n + ", type: select, proxies: [p" + n + ", DIRECT]}\n"
                      "rules:\n"
                      "  - MATCH,Sub" + n + "\n",
                      "application/yaml");
    });
    https.start();
    const QString bundle = caDir.filePath(QStringLiteral("ca.pem"));
    QFile f(bundle);
    if (f.open(QIODevice::WriteOnly)) f.write(ca.caPem());
    f.close();
    test::runSync(trustCoreRoots(bundle));

    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    installNativeScriptEvaluator();
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<ProgramCoreResolver>(),
        [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
    auto keyHolder = std::make_shared<std::optional<QByteArray>>(QByteArray(32, '\x21'));
    auto spill = std::make_shared<SpilledResults>(QDir::tempPath(), [keyHolder] { return *keyHolder; });
    service = std::make_unique<CoreService>(std::move(lifecycle), spill, events);
    // The program's own pickers and prompts behind the profile actions.
    rig = std::make_unique<test::ActionsRig>(std::vector<state::Override>{manager::programProfileActionSeams()}, service.get());
    // The program's controller reads the core's spilled answers (built profiles) through the
    // service's store.
    {
      CoreController::Parts parts;
      parts.paths = rig->paths.get();
      parts.localKey = [keyHolder]() -> QCoro::Task<std::optional<QByteArray>> {
        std::optional<QByteArray> key = *keyHolder;
        co_return key;
      };
      parts.loadAsset = [](const QString& name) { return ("geo " + name).toUtf8(); };
      parts.spill = std::make_shared<SpilledResults>(test::runSync(rig->paths->homeDirPath()), [keyHolder] { return *keyHolder; });
      rig->controller = std::make_unique<CoreController>(*service, std::move(parts));
      rig->env.controller = rig->controller.get();
    }
    c = rig->container;
    // Alerts are kept too (the window has no alert host of its own).
    test::ActionsRig* r = rig.get();
    state::GlobalState::instance().setDialogs(
        {[r](const QString& text, bool) { r->banners << text; }, [r](const QString& title, const QString& text) { r->banners << title + u'\n' + text; }, {}});
    c->notifier(state::versionProvider).setState(1);
    test::runSync(c->notifier(actions::coreActionProvider).startCore());
    c->notifier(state::initProvider).setState(true);
    // The program's core manager: a new current profile is set up in the core.
    manager::CoreManager::Options options;
    options.events = &events;
    options.hooks.startUpdatingSweep = [] {};
    coreManager = std::make_unique<manager::CoreManager>(*c, nullptr, std::move(options));

    orvia::OrviaAppConfig config;
    config.title = QStringLiteral("VELDRA");
    const auto seed = orvia::Color::fromArgb(0xFF007AFF);
    config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(orvia::Brightness::light, seed)});
    config.darkTheme = orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(orvia::Brightness::dark, seed)});
    config.themeMode = dark ? orvia::ThemeMode::dark : orvia::ThemeMode::light;
    config.followPlatformBrightness = false;
    config.home = [this](QWidget* host) -> QWidget* {
      home = new QWidget(host);
      home->setFocusPolicy(Qt::StrongFocus);
      return home;
    };
    app = std::make_unique<orvia::OrviaApp>(std::move(config));
    test::installComponentTexts(app.get());
    app->resize(size);
    app->show();
    settle();
  }
  ~EditorProgram() {
    app.reset();
    settle();
    coreManager.reset();
    // Closed pages and deleted profiles ask for the setup again (some after a debounce): let
    // those runs end while the state and the core are still there.
    for (int round = 0; round < 3; ++round) {
      test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 5000);
      test::spinUntil([&] { return !rig->env.debouncerRef().isPending(TimingKey(FunctionTag::applyProfile)); }, 5000);
      try {
        test::runSync(c->notifier(actions::setupActionProvider).applyProfile(true));
      } catch (...) {
      }
      settle();
    }
    try {
      test::runSync(service->close());
    } catch (...) {
    }
    settle();
    rig.reset();
    setScriptEvaluator(nullptr);
  }

  void settle() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
  void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QString importUrl() const { return https.url(QStringLiteral("/custom.yaml")); }
  QString subUrl(int n) const { return https.url(QStringLiteral("/sub/%1").arg(n)); }
  std::optional<Profile> profileWithUrl(const QString& url) {
    for (const Profile& p : c->read(state::profilesProvider))
      if (p.url == url) return p;
    return std::nullopt;
  }
  // Types the lines into the focused editor as the keyboard would, Return between them.
  void type(QWidget* editor, const QStringList& lines) {
    editor->setFocus();
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(editor, &enter);
      }
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, lines[i]);
      QApplication::sendEvent(editor, &key);
    }
    settle();
  }
  // Whether the core runs a group of that name.
  bool coreHasGroup(const QString& name) {
    try {
      return test::runSync(service->getProxies()).proxies.contains(name.toStdString());
    } catch (...) {
      return false;
    }
  }

  ProfilesView* openProfilesSheet() {
    showProfilesSheet(home, *c);
    test::spinUntil([&] { return newestOf<ProfilesView>(app.get()) != nullptr; });
    settle();
    return newestOf<ProfilesView>(app.get());
  }
  orvia::InputDialog* input() {
    test::spinUntil([&] { return newestOf<orvia::InputDialog>(app.get()) != nullptr; }, 5000);
    return newestOf<orvia::InputDialog>(app.get());
  }
  // Types into the dialog's field as one edit, then presses its submit button.
  void answer(orvia::InputDialog* dialog, const QString& text) {
    QLineEdit* editor = dialog->field()->editor();
    editor->setFocus();
    editor->selectAll();
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &key);
    settle();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton, Qt::NoModifier, dialog->submitButton()->rect().center());
    settle();
  }
  std::optional<Profile> profile(qint64 id) { return c->read(state::profileProvider(id)); }
  QList<Rule> rules(qint64 id) { return c->read(state::profileRulesProvider(id)).valueOrNull().value_or(QList<Rule>{}); }

  // Sets the profile up in the core again and reads back the configuration the core runs.
  Json running() {
    settle();
    test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 5000);
    EXPECT_TRUE(test::runSync(c->notifier(actions::setupActionProvider).applyProfile(true))) << rig->banners.join("; ").toStdString();
    return test::runSync(service->readConfig(rig->configFile()));
  }
  QStringList runningRules() {
    QStringList out;
    // The core's own reading names the rule list "rule".
    for (const auto& r : running().value("rule", Json::array())) out << QString::fromStdString(r.get<std::string>());
    return out;
  }

  // The configuration the development core builds for a file or subscription profile (its
  // file with the set-up's overlay laid over it, as the set-up hands it to the core and the
  // preview shows it): its rules in order.
  QStringList builtRules(qint64 id) {
    settle();
    test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 5000);
    const QString text = test::runSync(c->notifier(actions::setupActionProvider).getProfileWithId(id));
    QStringList out;
    try {
      for (const auto& r : loadPlainYaml(text).value("rules", Json::array())) out << QString::fromStdString(r.get<std::string>());
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the built configuration does not read: " << e.what() << "\n" << text.left(400).toStdString() << "\n"
                    << rig->banners.join("; ").toStdString();
    }
    return out;
  }

  // Waits until the widget stands still in the window (sheets and pages slide in).
  void waitStill(QWidget* widget) {
    QPointer<QWidget> w = widget;
    QPoint last(-100000, -100000);
    int still = 0;
    QElapsedTimer t;
    t.start();
    while (w && still < 3 && t.elapsed() < 5000) {
      QApplication::processEvents(QEventLoop::AllEvents, 30);
      const QPoint now = w->mapTo(app.get(), QPoint(0, 0));
      still = now == last ? still + 1 : 0;
      last = now;
      QElapsedTimer step;
      step.start();
      while (step.elapsed() < 30) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }
  int shoot(const QString& name, QWidget* moving = nullptr) {
    if (moving) waitStill(moving);
    wait(400);
    settle();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    // Under Xvfb the screen's pixels, as the user sees them; offscreen the window's own drawing.
    const bool onScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    const QImage shot = onScreen ? app->screen()->grabWindow(app->winId()).toImage() : app->grab().toImage();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
      for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    return colours.size();
  }
};

}  // namespace
}  // namespace veldra
