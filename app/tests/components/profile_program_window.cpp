/*
 * Runs the application's window against a separately launched core process, with local HTTPS and
 * HTTP servers standing in for the network. A test edits through the window, the state container
 * stores the change, the setup action hands the profile to the core, and the configuration is read
 * back to see what arrived. ProgramWindow owns all of it, and EditorProgram forwards to it.
 * Construction goes from the servers over the core to the window; teardown closes the window first
 * and lets pending writes and setups finish before the core is closed. Free functions at the end
 * find, read and press alerts.
 */
#include "components/profile_program_window.h"


#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "actions/actions_test_support.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/completion.h"
#include "base/plain_yaml.h"
#include "base/script_hook.h"
#include "base/timing.h"
#include "components/components_test_support.h"
#include "core/core_launchers.h"
#include "core/core_service.h"
#include "core/native_script_evaluator.h"
#include "core/pipe_server.h"
#include "kelvo_api/kelvo_lib.h"
#include "manager/core_manager.h"
#include "manager/profile_action_seams.h"
#include "net/net_test_support.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "support/test_support.h"
#include "views/dashboard/cards/profile_cards.h"
#include "views/profiles/profiles_view.h"

namespace veldra {

// Served at /custom.yaml and handed to tests by importedText, so both sides compare the same
// bytes. The rule for b.test names a group the text does not define, and the group Hops is used by
// no rule.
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

namespace {

class ProgramCoreResolver : public CoreLauncherResolver {
 public:
  // The launcher starts the core binary from the build output directory. It is held as a pointer
  // to the base type, which is what the task returns.
  QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve() override {
    std::shared_ptr<CoreProcessLauncher> l = std::make_shared<DirectCoreLauncher>(QStringLiteral(VELDRA_OUT_DIR "/VELDRACore"));
    co_return l;
  }
};

}  // namespace

struct ProgramWindow {
  test::TestCa ca{"Custom Editor Test CA"};
  QTemporaryDir caDir;
  test::LocalServer https{ca};
  // Plain HTTP for what the core fetches itself: /nodes.yaml serves one proxy more with every fetch.
  test::LocalServer plain;
  // Atomic because the server's handlers raise it on their own threads while the test reads it.
  std::atomic<int> nodesServed{0};
  CoreEventManager events;
  std::unique_ptr<CoreService> service;
  std::unique_ptr<test::ActionsRig> rig;
  std::unique_ptr<manager::CoreManager> coreManager;
  orvia::ScopedAnimationsDisabled still;
  std::unique_ptr<orvia::OrviaApp> app;
  QWidget* home = nullptr;
  std::shared_ptr<state::Container> c;
  // The size and theme the window was made with; shootEveryLook returns to them after its extra
  // pictures.
  QSize size;
  bool dark;
  std::atomic<bool> failing{false};
  // One count for all subscriptions, and only for successful answers: a fetch while failing is set
  // returns before raising it.
  std::atomic<int> fetches{0};

  ProgramWindow(QSize windowSize, bool darkTheme) : size(windowSize), dark(darkTheme) {
    https.on().Get("/custom.yaml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kImported.toStdString(), "application/yaml");
    });
    // A group icon: a green square.
    https.on().Get("/icon.png", [](const httplib::Request&, httplib::Response& res) {
      QImage image(32, 32, QImage::Format_ARGB32);
      image.fill(QColor(0x20, 0x90, 0x40));
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      res.set_content(bytes.toStdString(), "image/png");
    });
    // Subscriptions: /sub/N serves a profile with the group "SubN"; each fetch raises the used
    // figure; while `failing` the server answers 500.
    https.on().Get(R"(/sub/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      // Read anew on each request, so a test can turn failure on and off between two updates of
      // the same subscription.
      if (failing) {
        res.status = 500;
        res.set_content("down", "text/plain");
        return;
      }
      // The number in the path names everything in the answer: /sub/2 gives proxy p2, group Sub2
      // and a rule to Sub2, so coreHasGroup can tell which subscription the core runs.
      const std::string n = req.matches[1];
      const int fetch = ++fetches;
      // The third successful fetch reports 3 shifted by 30 bits, that is 3 GiB used of 100 GiB.
      // The cast to qint64 comes before the shift because a plain int would overflow from the
      // second fetch on.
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
    plain.on().Get("/nodes.yaml", [this](const httplib::Request&, httplib::Response& res) {
      const int n = ++nodesServed;
      std::string body = "proxies:\n";
      // The loop includes n, so the first fetch (n = 1) serves n0 and n1, the second n0 to n2. A
      // test sees a refresh by the growing list.
      for (int i = 0; i <= n; ++i)
        body += "  - {name: n" + std::to_string(i) + ", type: ss, server: 127.0.0.1, port: 9, cipher: aes-128-gcm, password: x}\n";
      res.set_content(body, "application/yaml");
    });
    plain.start();
    // The certificate bundle must be on disk before its path is handed on. The directory is a
    // member, so the bundle stays there as long as the window.
    const QString bundle = caDir.filePath(QStringLiteral("ca.pem"));
    ca.writePem(bundle);
    test::runSync(trustCoreRoots(bundle));

    // The library belongs to the whole process, so a second window in the same test run must not
    // load it again.
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    installNativeScriptEvaluator();
    // A random address for each window keeps two of them, or two test processes at once, from
    // meeting on the same pipe.
    const QString address = QString::fromLatin1(kPipeNamePrefix) + randomPipeId();
    auto lifecycle = std::make_unique<DesktopCoreLifecycle>(
        std::make_shared<ProgramCoreResolver>(),
        [address] { return std::make_unique<IpcCoreTransport>(address, nativePipeBind()); });
    // Both result stores and the controller's localKey read this one key, so they agree on it. The
    // lambdas share ownership, because they are called long after the constructor has returned.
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
      // The assignment above destroys whatever controller the rig held, so the plain pointer in
      // the environment has to be renewed before anything uses it.
      rig->env.controller = rig->controller.get();
      // After the frame, as in the program (the rig runs such jobs at once).
      rig->env.afterFrame = [](std::function<void()> job) { runAfterFrame(std::move(job)); };
    }
    c = rig->container;
    // Alerts are kept too (the window has no alert host of its own).
    test::ActionsRig* r = rig.get();
    // Banners go into the list as their text, alerts as title, line break and text. The failure
    // messages of running and builtRules print this list, so a refused setup shows its reason.
    state::GlobalState::instance().setDialogs(
        {[r](const QString& text, bool) { r->banners << text; }, [r](const QString& title, const QString& text) { r->banners << title + u'\n' + text; }, {}});
    c->notifier(state::versionProvider).setState(1);
    // The core is started before init is set and before the core manager is made, so the manager
    // finds a running core from its first reaction on.
    test::runSync(c->notifier(actions::coreActionProvider).startCore());
    c->notifier(state::initProvider).setState(true);
    // The program's core manager: a new current profile is set up in the core.
    manager::CoreManager::Options options;
    // The same event manager the service was built with; with another one the manager would not
    // hear this core's events.
    options.events = &events;
    // An empty hook, so no update sweep starts on its own and disturbs the fetch counts.
    options.hooks.startUpdatingSweep = [] {};
    coreManager = std::make_unique<manager::CoreManager>(*c, nullptr, std::move(options));

    orvia::OrviaAppConfig config;
    config.title = QStringLiteral("VELDRA");
    const auto seed = orvia::Color::fromArgb(0xFF007AFF);
    config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(orvia::Brightness::light, seed)});
    config.darkTheme = orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(orvia::Brightness::dark, seed)});
    config.themeMode = dark ? orvia::ThemeMode::dark : orvia::ThemeMode::light;
    // Otherwise the desktop's own light or dark setting could decide the theme and change the
    // pictures.
    config.followPlatformBrightness = false;
    // The app calls this builder, and only then is home set. EditorProgram copies the pointer
    // right after construction, so the builder must have run by then.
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
  ~ProgramWindow() {
    // The window goes first: closing pages may still write state and ask for a setup, which needs
    // the container and the core alive.
    app.reset();
    settle();
    // Removed before the rounds below, so that it no longer reacts to the profile changes they let
    // through.
    coreManager.reset();
    // Closed pages and deleted profiles ask for the setup again (some after a debounce): let
    // those runs end while the state and the core are still there.
    for (int round = 0; round < 3; ++round) {
      test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 5000);
      test::spinUntil([&] { return !rig->env.debouncerRef().isPending(TimingKey(FunctionTag::applyProfile)); }, 5000);
      // A destructor that lets an exception out ends the whole test process, so a failed last
      // setup is dropped here.
      try {
        test::runSync(c->notifier(actions::setupActionProvider).applyProfile(true));
      } catch (...) {
      }
      settle();
    }
    // A failing close must not keep the rig and the script evaluator from being taken down below.
    try {
      test::runSync(service->close());
    } catch (...) {
    }
    settle();
    // The rig was built on a plain pointer to the service, so it goes while the service object
    // still exists, though already closed.
    rig.reset();
    // The evaluator is set for the whole process; clearing it lets the next window begin without
    // the one installed here.
    setScriptEvaluator(nullptr);
  }

  void settle() {
    // Handles only what is already due. Timers that need real time to pass want wait instead.
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
  void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QString importUrl() const { return https.url(QStringLiteral("/custom.yaml")); }
  // The server matches on the path alone, so every name gives a different URL with the same green
  // picture.
  QString iconUrl(const QString& name) const { return https.url(QStringLiteral("/icon.png?") + name); }
  QString subUrl(int n) const { return https.url(QStringLiteral("/sub/%1").arg(n)); }
  std::optional<Profile> profileWithUrl(const QString& url) {
    // The first match wins when two profiles share a URL.
    for (const Profile& p : c->read(state::profilesProvider))
      if (p.url == url) return p;
    return std::nullopt;
  }
  // Types the lines into the focused editor as the keyboard would, Return between them.
  void type(QWidget* editor, const QStringList& lines) {
    editor->setFocus();
    for (int i = 0; i < lines.size(); ++i) {
      // Return goes between the lines and not after the last: three lines make two Returns, so the
      // text gains no empty last line.
      if (i > 0) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(editor, &enter);
      }
      // Key code 0 with the whole line as its text reaches the editor as one insertion, not as
      // separate characters.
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
      // A call that fails counts as no such group, so a test can ask repeatedly while the core is
      // being set up.
      return false;
    }
  }

  ProfilesView* openProfilesSheet() {
    showProfilesSheet(home, *c);
    test::spinUntil([&] { return newestOf<ProfilesView>(app.get()) != nullptr; });
    settle();
    // Null when the sheet did not appear before the wait ran out, so callers check it before use.
    return newestOf<ProfilesView>(app.get());
  }
  orvia::InputDialog* input() {
    // The dialog may open only after some asynchronous work, hence the wait; null if none came in
    // time.
    test::spinUntil([&] { return newestOf<orvia::InputDialog>(app.get()) != nullptr; }, 5000);
    return newestOf<orvia::InputDialog>(app.get());
  }
  // Types into the dialog's field as one edit, then presses its submit button.
  void answer(orvia::InputDialog* dialog, const QString& text) {
    QLineEdit* editor = dialog->field()->editor();
    editor->setFocus();
    // With everything selected, the typed text replaces a prefilled value instead of being added
    // to it.
    editor->selectAll();
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &key);
    // The dialog gets to react to the edit before the button is pressed.
    settle();
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton, Qt::NoModifier, dialog->submitButton()->rect().center());
    settle();
  }
  std::optional<Profile> profile(qint64 id) { return c->read(state::profileProvider(id)); }
  // Rules that have not loaded yet also come back as an empty list, so an empty result alone does
  // not prove that the profile has none.
  QList<Rule> rules(qint64 id) { return c->read(state::profileRulesProvider(id)).valueOrNull().value_or(QList<Rule>{}); }

  // Sets the profile up in the core again and reads back the configuration the core runs.
  Json running() {
    settle();
    // The editor's last changes must be stored before the setup; otherwise the core would be given
    // the state from before the edit.
    test::spinUntil([&] { return c->notifier(state::profilesProvider).pendingWrites() == 0; }, 5000);
    // A failed setup is only recorded and the read still follows, so the returned configuration
    // may then be an earlier one.
    EXPECT_TRUE(test::runSync(c->notifier(actions::setupActionProvider).applyProfile(true))) << rig->banners.join("; ").toStdString();
    return test::runSync(service->readConfig(rig->configFile()));
  }
  // Each call goes through running and so sets the profile up again. A configuration without the
  // key gives an empty list.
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
    // Takes the profile by its id and applies nothing, so what the core is running plays no part
    // in the answer.
    const QString text = test::runSync(c->notifier(actions::setupActionProvider).getProfileWithId(id));
    QStringList out;
    try {
      for (const auto& r : loadPlainYaml(text).value("rules", Json::array())) out << QString::fromStdString(r.get<std::string>());
    } catch (const std::exception& e) {
      // Unreadable text fails the test with its first 400 characters, and the rules gathered so
      // far are returned.
      ADD_FAILURE() << "the built configuration does not read: " << e.what() << "\n" << text.left(400).toStdString() << "\n"
                    << rig->banners.join("; ").toStdString();
    }
    return out;
  }

  // Waits until the widget stands still in the window (sheets and pages slide in).
  void waitStill(QWidget* widget) {
    // Handling events may delete the widget; the guarded pointer then turns null and ends the
    // wait.
    QPointer<QWidget> w = widget;
    // A position no widget has, so the first reading never counts as standing still.
    QPoint last(-100000, -100000);
    int still = 0;
    QElapsedTimer t;
    t.start();
    // Three equal readings in a row are needed, and any move starts the count again. With heights
    // 300, 120, 0, 0, 0, 0 the wait ends at the sixth reading. After 5000 ms it gives up without
    // failing the test.
    while (w && still < 3 && t.elapsed() < 5000) {
      QApplication::processEvents(QEventLoop::AllEvents, 30);
      // Measured against the window, so the widget also counts as moving when a parent carries it
      // along. It must lie inside the window.
      const QPoint now = w->mapTo(app.get(), QPoint(0, 0));
      still = now == last ? still + 1 : 0;
      last = now;
      // Event handling returns early when nothing is queued, so this spaces the readings 30 ms
      // apart; otherwise three of them could fall within one step of a slide.
      QElapsedTimer step;
      step.start();
      while (step.elapsed() < 30) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }
  int shoot(const QString& name, QWidget* moving) {
    if (moving) waitStill(moving);
    // A steady position says nothing about changes that do not move the widget, so a fixed time is
    // added. With no widget given, this is the only wait.
    wait(400);
    settle();
    return shootNow(name);
  }
  int shootEveryLook(const QString& name, QWidget* moving) {
    // Only the colour count of this first picture is returned; the retakes are checked on their
    // own in the lambda.
    const int colours = shoot(name, moving);
    // The same state in the other theme and, from a wide window, at 400 px: each picture is
    // taken once the window has laid itself out again, then the window is put back.
    QPointer<QWidget> still = moving;
    auto retake = [&](const QString& suffix) {
      if (still) waitStill(still);
      wait(300);
      settle();
      // A blank picture has a single colour, so more than four shows that something was drawn.
      EXPECT_GT(shootNow(name + suffix), 4) << (name + suffix).toStdString();
    };
    app->setThemeMode(dark ? orvia::ThemeMode::light : orvia::ThemeMode::dark);
    retake(dark ? QStringLiteral("_light") : QStringLiteral("_dark"));
    // For a dark window 1000 px wide and the name editor, the pictures are editor, editor_light,
    // editor_400_light and editor_400. A window of 400 px or less gets the first two only.
    if (size.width() > 400) {
      app->resize(400, size.height());
      retake(dark ? QStringLiteral("_400_light") : QStringLiteral("_400_dark"));
      app->setThemeMode(dark ? orvia::ThemeMode::dark : orvia::ThemeMode::light);
      retake(QStringLiteral("_400"));
      app->resize(size);
    } else {
      app->setThemeMode(dark ? orvia::ThemeMode::dark : orvia::ThemeMode::light);
    }
    // The next step of the test may click in the window, so it must have settled back into its
    // first size and theme.
    if (still) waitStill(still);
    wait(300);
    settle();
    return colours;
  }
  // The window's picture as it stands, under "screens/"; the number of colours.
  int shootNow(const QString& name) {
    // The pictures lie beside the test binary, and a name used again overwrites the earlier
    // picture.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    // Under Xvfb the screen's pixels, as the user sees them; offscreen the window's own drawing.
    const bool onScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    const QImage shot = onScreen ? app->screen()->grabWindow(app->winId()).toImage() : app->grab().toImage();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
    QSet<QRgb> colours;
    // Every third pixel in both directions is enough to count colours: a 400 by 600 picture takes
    // 134 by 200 samples, 26800 instead of 240000.
    for (int y = 0; y < shot.height(); y += 3)
      for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    return colours.size();
  }
};

// The remaining members are taken from impl_, which must therefore be declared before them in the
// class. By then the window is fully built and home is set.
EditorProgram::EditorProgram(QSize windowSize, bool darkTheme)
    : impl_(std::make_unique<ProgramWindow>(windowSize, darkTheme)),
      home(impl_->home),
      c(impl_->c),
      failing(impl_->failing),
      fetches(impl_->fetches),
      nodesServed(impl_->nodesServed),
      size(windowSize),
      dark(darkTheme) {}
// Defined here, where ProgramWindow is a complete type, because destroying impl_ runs its whole
// teardown.
EditorProgram::~EditorProgram() = default;

QWidget* EditorProgram::window() const { return impl_->app.get(); }
void EditorProgram::settle() { impl_->settle(); }
void EditorProgram::wait(int ms) { impl_->wait(ms); }
QString EditorProgram::importUrl() const { return impl_->importUrl(); }
QString EditorProgram::iconUrl(const QString& name) const { return impl_->iconUrl(name); }
QString EditorProgram::subUrl(int n) const { return impl_->subUrl(n); }
std::optional<Profile> EditorProgram::profileWithUrl(const QString& url) { return impl_->profileWithUrl(url); }
void EditorProgram::type(QWidget* editor, const QStringList& lines) { impl_->type(editor, lines); }
bool EditorProgram::coreHasGroup(const QString& name) { return impl_->coreHasGroup(name); }
ProfilesView* EditorProgram::openProfilesSheet() { return impl_->openProfilesSheet(); }
orvia::InputDialog* EditorProgram::input() { return impl_->input(); }
void EditorProgram::answer(orvia::InputDialog* dialog, const QString& text) { impl_->answer(dialog, text); }
std::optional<Profile> EditorProgram::profile(qint64 id) { return impl_->profile(id); }
QList<Rule> EditorProgram::rules(qint64 id) { return impl_->rules(id); }
Json EditorProgram::running() { return impl_->running(); }
QStringList EditorProgram::runningRules() { return impl_->runningRules(); }
QStringList EditorProgram::builtRules(qint64 id) { return impl_->builtRules(id); }
void EditorProgram::waitStill(QWidget* widget) { impl_->waitStill(widget); }
int EditorProgram::shoot(const QString& name, QWidget* moving) { return impl_->shoot(name, moving); }
int EditorProgram::shootEveryLook(const QString& name, QWidget* moving) { return impl_->shootEveryLook(name, moving); }
QStringList EditorProgram::banners() const { return impl_->rig->banners; }
AppPath& EditorProgram::paths() const { return *impl_->rig->paths; }
QString EditorProgram::rootFilePath(const QString& name) const { return impl_->rig->root.filePath(name); }
// The rig keeps ownership, so the pointer is good only while this program lives.
LocalConfigEncryption* EditorProgram::encryption() const { return impl_->rig->encryption.get(); }
// Unlike coreHasGroup this catches nothing: an error thrown by the call reaches the test.
QList<ExternalProvider> EditorProgram::externalProviders() { return test::runSync(impl_->service->getExternalProviders()); }
QByteArray EditorProgram::importedText() { return kImported; }
QString EditorProgram::nodesUrl() const { return impl_->plain.url(QStringLiteral("/nodes.yaml")); }

orvia::AlertDialog* shownAlert(QWidget* root) {
  // The newest one: a closing alert may still show for a moment.
  const auto alerts = allOf<orvia::AlertDialog>(root);
  // Searched from the back, where the newest alert stands. Null when none is visible.
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
    if ((*it)->isVisible()) return *it;
  return nullptr;
}
QString alertText(orvia::AlertDialog* alert) {
  QStringList out;
  if (!alert) return {};
  out << alert->title();
  // The search covers nested labels too, so a title that is itself drawn by a label appears twice.
  // Look for a part of the text rather than comparing the whole.
  for (auto* label : alert->findChildren<QLabel*>()) out << label->text();
  return out.join(u'\n');
}
bool pressAlert(orvia::AlertDialog* alert, const QString& label) {
  if (!alert) return false;
  for (auto* button : alert->actions()->buttons()) {
    if (button->label() == label) {
      // Activated directly, without a mouse event, and the loop is left at once because pressing
      // may close the alert and its buttons with it.
      button->activate();
      return true;
    }
  }
  // Reached when no button carries exactly this label, so a test can assert on the result instead
  // of going on with the alert still open.
  return false;
}

}  // namespace veldra
