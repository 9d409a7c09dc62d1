// The about screen's developer-mode taps and update check, and the on-demand screen's list
// of excluded Wi-Fi networks and its permission button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "actions/update_action.h"
#include "base/clock.h"
#include "components/components_test_support.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "enum/loading_tag.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/reorderable_column.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/location_permissions.h"
#include "state/providers/progress.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "views/about_view.h"
#include "views/config/on_demand_view.h"

using namespace veldra;

TEST(DeveloperMode, FiveQuickTapsEnableAndAPauseStartsAgain) {
  FakeClock clock;
  ScopedClock scoped(clock);
  int enabled = 0;
  DeveloperModeDetector detector([&] { ++enabled; });
  // The taps span 3.6 seconds in all. It is the gap from one tap to the next that must stay under
  // a second, not the whole series.
  for (int i = 0; i < 4; ++i) {
    detector.tap();
    clock.advance(Millis(900));
  }
  EXPECT_EQ(detector.count(), 4);
  detector.tap();
  EXPECT_EQ(enabled, 1) << "the fifth tap within a second of the fourth enables";
  EXPECT_EQ(detector.count(), 0);
  detector.tap();
  EXPECT_EQ(detector.count(), 1) << "a sixth quick tap starts a new count";
  clock.advance(Millis(1000));
  EXPECT_EQ(detector.count(), 0) << "a pause of a second starts again";
  // Four taps from zero, then a full second without one, so the tap after it is the first of a new
  // series and enabled stays at 1.
  for (int i = 0; i < 4; ++i) detector.tap();
  clock.advance(Millis(1000));
  detector.tap();
  EXPECT_EQ(enabled, 1);
}

TEST(DeveloperMode, TheAboutScreenTurnsItOnAndNeverOff) {
  state::Container c;
  AboutView view(c);
  // Runs on the real clock: the five taps follow each other at once, well within the one-second
  // gap.
  for (int i = 0; i < 5; ++i) view.detector().tap();
  EXPECT_TRUE(c.read(state::appSettingProvider).developerMode);
  for (int i = 0; i < 5; ++i) view.detector().tap();
  EXPECT_TRUE(c.read(state::appSettingProvider).developerMode) << "enabling again keeps it on";
}

// "Check for updates" takes its colours from the theme the screen stands in: in a dark theme
// its label is light on the dark pill (it was built before it stood there, in light ink).
TEST(AboutScreen, TheCheckButtonReadsInADarkTheme) {
  state::Container c;
  orvia::Theme host(orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::dark, orvia::Color::fromArgb(0xFF007AFF))}));
  test::installComponentTexts(&host);
  host.resize(400, 800);
  auto* view = new AboutView(c, &host);
  host.setChild(view);
  host.show();
  QWidget* button = nullptr;
  ASSERT_TRUE(test::spinUntil([&] {
    button = view->findChild<QWidget*>(QStringLiteral("checkUpdateButton"));
    return button && button->isVisible() && button->width() > 40;
  }));
  // The condition never holds, so this just runs the event loop until the time limit, giving the
  // button time to repaint in the theme's colours.
  test::spinUntil([] { return false; }, 100);
  // The button's place only: the pill and its label are drawn by a sibling standing over it.
  const QImage image = host.grab(QRect(button->mapTo(&host, QPoint()), button->size())).toImage();
  // Takes the brightest pixel, on a scale of 0 to 255. The pill is dark, so a value above 170 must
  // come from the label, while a label in dark ink would leave the maximum low.
  int lightest = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) lightest = std::max(lightest, QColor(image.pixel(x, y)).lightness());
  EXPECT_GT(lightest, 170) << "the label stands out light on the dark pill";
}

TEST(AboutScreen, CheckIsRefusedWhileOneRunsOrADownloadHasStarted) {
  state::Container c;
  int checks = 0;
  // The hook takes the place of the real check and counts how often the view lets one start.
  AboutView view(c, nullptr, AboutHooks{.checkUpdate = [&](state::Container&) { ++checks; }});
  EXPECT_TRUE(view.checkButton()->button()->isEnabled());
  view.handleCheckUpdate();
  EXPECT_EQ(checks, 1);
  c.notifier(state::loadingProvider(LoadingTag::checkUpdate)).start();
  EXPECT_FALSE(view.canCheck());
  // Calls the handler directly, past the button, so the refusal must sit in the handler as well as
  // in the button's enabled state.
  view.handleCheckUpdate();
  EXPECT_EQ(checks, 1);
  // The running check is ended first, so that the started download is the sole reason for the
  // refusal that follows.
  c.notifier(state::loadingProvider(LoadingTag::checkUpdate)).stop();
  c.notifier(actions::updateDownloadStateProvider).setState(UpdateDownloading{QStringLiteral("v2.0.0"), 10, 100});
  view.handleCheckUpdate();
  EXPECT_EQ(checks, 1) << "a started download disables the check";
}

TEST(OnDemandList, AddEditSelectAndDelete) {
  const AppLocalizations t;
  const QStringList list{QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Cafe")};
  EXPECT_EQ(validateSsid(QString(), list, std::nullopt, t), t.emptyTip(QStringLiteral("SSID")));
  EXPECT_EQ(validateSsid(QStringLiteral("Office"), list, std::nullopt, t), t.existsTip(QStringLiteral("SSID")));
  EXPECT_EQ(validateSsid(QStringLiteral("Office"), list, QStringLiteral("Office"), t), std::nullopt) << "the edited one itself";
  EXPECT_EQ(ssidsAfterEdit(list, QStringLiteral("Home"), QStringLiteral("Home")), list) << "an unchanged edit keeps the list";
  EXPECT_EQ(ssidsAfterEdit(list, QStringLiteral("Home"), QStringLiteral("Flat")),
            (QStringList{QStringLiteral("Office"), QStringLiteral("Cafe"), QStringLiteral("Flat")}))
      << "editing the first of three moves it to the third place";
  // No name is being edited, so B is added; the repeated A in the input is reduced to one on the
  // way.
  EXPECT_EQ(ssidsAfterEdit({QStringLiteral("A"), QStringLiteral("A")}, std::nullopt, QStringLiteral("B")),
            (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  const QSet<QString> all(list.begin(), list.end());
  EXPECT_EQ(toggledSelectAll({}, list), all);
  EXPECT_EQ(toggledSelectAll(all, list), QSet<QString>()) << "select all twice empties the selection";
  EXPECT_EQ(ssidsAfterDelete(list, {QStringLiteral("Office")}), (QStringList{QStringLiteral("Home"), QStringLiteral("Cafe")}));
}

TEST(OnDemandScreen, TheHeaderFollowsTheSelectionAndDialogsWriteTheList) {
  state::Container c;
  // One answer per opened dialog, taken from the front: Home, the same name again, then Office.
  std::vector<std::optional<QString>> answers{QStringLiteral("Home"), QStringLiteral("Home"), QStringLiteral("Office")};
  std::vector<std::optional<QString>> refused;
  OnDemandView view(c, nullptr,
                    OnDemandHooks{.askSsid = [&](QWidget*, QString, QString, std::function<std::optional<QString>(const QString&)> check)
                                      -> QCoro::Task<std::optional<QString>> {
                                    std::optional<QString> a = answers.front();
                                    answers.erase(answers.begin());
                                    // check returns a message for a refused name. The answer is
                                    // returned even then, so the second Home gets past the dialog,
                                    // and the list must keep it out by itself.
                                    if (a && check(*a)) refused.push_back(check(*a));
                                    co_return a;
                                  }});
  test::installComponentTexts(&view);  // the bar's sort action, offered from two SSIDs on
  const AppLocalizations t;
  EXPECT_EQ(view.headerActions(), QStringList{t.add()});
  view.handleAddOrEdit(std::nullopt);
  // Lets the dialog's answer reach the list before the next dialog opens; the second one must see
  // Home there to refuse it.
  QCoreApplication::processEvents();
  view.handleAddOrEdit(std::nullopt);
  QCoreApplication::processEvents();
  view.handleAddOrEdit(std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_EQ(c.read(state::excludeSSIDsProvider), (QStringList{QStringLiteral("Home"), QStringLiteral("Office")}));
  EXPECT_EQ(refused.size(), 1u) << "the duplicate was refused by the dialog's check";
  // A selection swaps the header from adding to deleting, and deleting everything selected brings
  // the first state back.
  view.handleSelectAll();
  EXPECT_EQ(view.headerActions(), (QStringList{t.delete_(), t.selectAll()}));
  view.handleDelete();
  EXPECT_TRUE(c.read(state::excludeSSIDsProvider).isEmpty());
  EXPECT_EQ(view.headerActions(), QStringList{t.add()});
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("ssidsEmpty")), nullptr);
}

namespace {

// A fake Wi-Fi channel that counts permission requests and holds each one open until the test
// completes release, so a second tap can arrive while the first request is still running.
class CountingWifiChannel : public WifiSsidChannel {
 public:
  int requests = 0;
  Completion<> release;
  QCoro::Task<Json> invoke(QString method) override {
    if (method == QStringLiteral("requestPermission")) {
      ++requests;
      // The count goes up before the wait, so a second request would show even while both are
      // held.
      co_await release.wait();
      co_return Json(0);
    }
    co_return Json(1);
  }
};

}  // namespace

TEST(OnDemandScreen, TwoQuickTapsOnAuthorizeSendOneRequest) {
  auto channel = std::make_shared<CountingWifiChannel>();
  // Declared before the container that is given a pointer to it, so it is destroyed after it.
  WifiSsidManager manager(channel);
  state::Container c({state::wifiSsidManagerProvider.overrideWithValue(&manager)});
  int prompts = 0;
  OnDemandView view(c, nullptr, OnDemandHooks{.settingsPrompt = [&](QWidget*) -> QCoro::Task<bool> {
                      ++prompts;
                      co_return false;
                    }});
  view.handleAuthorize();
  // No events are processed between the taps and release is not complete, so the first request is
  // still open and this tap must send none.
  view.handleAuthorize();
  QCoreApplication::processEvents();
  EXPECT_EQ(channel->requests, 1);
  channel->release.complete();
  QCoreApplication::processEvents();
  EXPECT_EQ(c.read(state::locationPermissionsProvider), WifiSsidPermission::granted);
  EXPECT_EQ(prompts, 0);
  view.handleAuthorize();
  QCoreApplication::processEvents();
  EXPECT_EQ(channel->requests, 1) << "granted: nothing happens";
}

// In sort mode an SSID row is dragged with the mouse to its new place; sorting is offered only
// from two SSIDs on.
TEST(OnDemandScreen, SortModeDragsAnSsidToItsNewPlace) {
  state::Container c;
  c.notifier(state::excludeSSIDsProvider).update([](const QStringList&) { return QStringList{QStringLiteral("Home")}; });
  OnDemandView view(c, nullptr);
  test::installComponentTexts(&view);
  view.resize(600, 900);
  view.show();
  EXPECT_FALSE(view.scaffold()->config().sortable) << "one SSID: nothing to sort";
  c.notifier(state::excludeSSIDsProvider).update([](const QStringList&) {
    return QStringList{QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Cafe")};
  });
  // The page's config catches up with the list through the event loop, hence the wait before
  // sorting is switched on.
  ASSERT_TRUE(test::spinUntil([&] { return view.scaffold()->config().sortable; }));
  view.scaffold()->toggleSorting();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  auto* list = view.listArea()->findChild<orvia::ReorderableColumn*>(QStringLiteral("ssidList"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->rowCount(), 3u);
  QWidget* first = list->rowAt(0);
  const QPoint start = first->mapTo(list, first->rect().center());
  // The drag must end past the last row: 4 pixels under its bottom edge, in the list's
  // coordinates.
  const int below = list->rowAt(2)->mapTo(list, list->rowAt(2)->rect().bottomLeft()).y() + 4;
  QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
  // Moves in steps of 6 pixels instead of one jump. Each point is mapped back to the row's own
  // coordinates anew, because the row may shift during the drag.
  for (int y = start.y(); y <= below; y += 6) {
    QTest::mouseMove(first, first->mapFrom(list, QPoint(start.x(), y)));
    QApplication::processEvents();
  }
  // The loop can stop up to 5 pixels short of the end point, so the release goes to it exactly.
  QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, first->mapFrom(list, QPoint(start.x(), below)));
  ASSERT_TRUE(test::spinUntil([&] {
    return c.read(state::excludeSSIDsProvider) == QStringList{QStringLiteral("Office"), QStringLiteral("Cafe"), QStringLiteral("Home")};
  })) << c.read(state::excludeSSIDsProvider).join(',').toStdString();
}
