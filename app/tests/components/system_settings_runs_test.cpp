// The system settings screen over real stores: switches written to the preferences file and
// read back by the next start (and the theme page's choices too), the secret's dialog and the
// autostart entry. The development core's rows and the outside services' screens have files of
// their own (system_settings_devcore_test.cpp, system_settings_about_test.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>

#include "actions/actions_test_support.h"
#include "components/components_test_support.h"
#include "components/list_item.h"
#include "components/system_settings_runs_support.h"
#include "manager/desktop_window.h"
#include "manager/window_manager.h"
#include "system/auto_launch.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/textinput/text_fields.h"
#include "settings/preferences.h"
#include "settings/preferences_store.h"
#include "state/providers/core_params.h"
#include "state/providers/settings.h"
#include "views/theme_view.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/press/press_region.h"
#include "views/config/general_view.h"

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
  QPointer<GeneralView> view;
  auto app = system_settings_runs::lightProgramFrame([&](QWidget* parent) {
    view = new GeneralView(c, parent);
    return view.data();
  });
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
  orvia::AlertDialog* alert = dialog->alertDialog();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), AppLocalizations().externalControllerSecret());
  QWidget* title = alert->findChild<QWidget*>(QStringLiteral("alert-title"));
  ASSERT_NE(title, nullptr);
  // Every line it takes at the card's width has its room (a body line is 22 high).
  EXPECT_GE(title->height(), alert->titleLineCount() * 22) << "the dialog's title shows whole";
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
