// The system settings screen: its switches and their stores, the port form's checks, the
// external controller's secret and inbound authentication, and the core restart row.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "base/clock.h"
#include "base/completion.h"
#include "base/exceptions.h"
#include "components/components_test_support.h"
#include "l10n/locale.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/textinput/text_field.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/config/general_view.h"
#include "views/config/patch_writes.h"
#include "views/config/port_form.h"
#include "views/dashboard/core_status_button.h"
#include "support/test_support.h"

using namespace veldra;

namespace {

// The list rows under `root` whose title is `title` and that are still alive (not scheduled away).
ListItem* rowTitled(QWidget* root, const QString& title) {
  // Deliver the pending deferred deletions first. A section that rebuilds leaves its old rows
  // waiting for deletion, and one of them could otherwise be returned in place of its successor.
  // Any ListItem pointer kept from before a rebuild may therefore be dangling after this call.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (ListItem* row : root->findChildren<ListItem*>()) {
    // isHidden() rather than !isVisible(), because several tests never show their view. A child of
    // an unshown parent is not visible, yet it is not hidden either, so its row is still found.
    if (row->objectName() == title && !row->isHidden()) return row;
  }
  return nullptr;
}

// The row's second line, if any.
QString subtitleOf(ListItem* row) {
  // A row's title is also its object name, so the first label with any other text is taken as the
  // second line. A row without one gives an empty string.
  for (QLabel* label : row->findChildren<QLabel*>()) {
    if (label->text() != row->objectName()) return label->text();
  }
  return {};
}

// The order is the one the form's issue list is indexed by below: 0 is mixed, 1 is HTTP, 2 is
// SOCKS. All five are plain strings, so swapped arguments would still compile.
PortTexts portTexts(QString mixed, QString http, QString socks, QString redir, QString tproxy) {
  return {mixed, http, socks, redir, tproxy};
}

}  // namespace

// Each case validates one field against the whole set of texts, since a clash depends on the other
// fields. The mixed port has a stricter rule than the rest: "0" is refused there but accepted for
// SOCKS.
TEST(PortFormChecks, EveryFieldIsCheckedAgainstItsRuleAndTheOthers) {
  const AppLocalizations t;
  struct Case {
    PortTexts texts;
    PortFieldId field;
    // nullopt means the field is accepted; otherwise this is the exact message expected, so a
    // wrong value refused for the wrong reason also fails.
    std::optional<QString> issue;
  };
  // The accepted range is pinned from both sides: 1023 fails and 1024 passes, 49151 passes and
  // 49152 fails. A clash is reported on both fields that share 7890, while "x" in SOCKS leaves the
  // mixed field without an issue, as text that is no number cannot clash. "-1" gets the number
  // message, not the range message.
  const std::vector<Case> cases{
      {portTexts("7890", "0", "0", "0", "0"), PortFieldId::mixed, std::nullopt},
      {portTexts("", "0", "0", "0", "0"), PortFieldId::mixed, t.emptyTip(t.mixedPort())},
      {portTexts("78a0", "0", "0", "0", "0"), PortFieldId::mixed, t.numberTip(t.mixedPort())},
      {portTexts("0", "0", "0", "0", "0"), PortFieldId::mixed, t.portTip(t.mixedPort())},
      {portTexts("7890", "0", "0", "0", "0"), PortFieldId::socks, std::nullopt},
      {portTexts("80", "0", "0", "0", "0"), PortFieldId::mixed, t.portTip(t.mixedPort())},
      {portTexts("1023", "0", "0", "0", "0"), PortFieldId::mixed, t.portTip(t.mixedPort())},
      {portTexts("1024", "0", "0", "0", "0"), PortFieldId::mixed, std::nullopt},
      {portTexts("49151", "0", "0", "0", "0"), PortFieldId::mixed, std::nullopt},
      {portTexts("49152", "0", "0", "0", "0"), PortFieldId::mixed, t.portTip(t.mixedPort())},
      {portTexts("65536", "0", "0", "0", "0"), PortFieldId::mixed, t.portTip(t.mixedPort())},
      {portTexts("7890", "0", "7890", "0", "0"), PortFieldId::mixed, t.portConflictTip()},
      {portTexts("7890", "0", "7890", "0", "0"), PortFieldId::socks, t.portConflictTip()},
      {portTexts("7890", "0", "x", "0", "0"), PortFieldId::mixed, std::nullopt},
      {portTexts("7890", "-1", "0", "0", "0"), PortFieldId::http, t.numberTip(t.port())},
  };
  for (const auto& c : cases) {
    // The mixed text and the field's number are printed on failure because many cases share the
    // same expected message.
    EXPECT_EQ(validatePort(c.field, c.texts, t), c.issue) << c.texts[0].toStdString() << "/" << int(c.field);
  }
  // The whole form is checked at once here, one issue slot per field. Mixed and SOCKS share 7890,
  // so the first issue found is the conflict, and slot 1 (HTTP) must stay empty.
  const PortIssues both = portFormIssues(portTexts("7890", "0", "7890", "0", "0"), t);
  EXPECT_EQ(firstPortIssue(both), t.portConflictTip());
  EXPECT_FALSE(both[1]) << "HTTP 0 and SOCKS... 0 do not clash";
}

// Follows one form from a bad stored value through typing to a save, then a second form through a
// declined and an accepted reset. Both forms use the same container, so the second one starts from
// what the first one saved.
TEST(PortFormChecks, AFormShowsStoredFaultsAtOnceKeepsTypedTextAndSavesAllFiveTogether) {
  state::Container c;
  // The store is written directly, past the form's checks, which is how an out-of-range 80 can be
  // there when the form opens.
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mixedPort = 80;
    return p;
  });
  // Shared by the hooks of both forms and captured by reference. The first form never resets, so
  // the second form's first question makes it 1 and is declined, and its second makes it 2 and is
  // accepted.
  int asked = 0;
  PortForm form(c, PortFormHooks{.confirmReset = [&](QWidget*) -> QCoro::Task<std::optional<bool>> {
                  ++asked;
                  co_return asked == 2;
                }});
  test::installComponentTexts(&form);
  const AppLocalizations t;
  EXPECT_EQ(form.issues()[0], t.portTip(t.mixedPort())) << "a stored mixed port of 80 is shown as soon as the form opens";
  EXPECT_TRUE(form.row(PortFieldId::mixed)->invalid());
  EXPECT_EQ(form.page()->banner()->message(), t.portTip(t.mixedPort()));
  EXPECT_FALSE(form.page()->config().saveEnabled) << "Save stays disabled while a field is wrong";
  // The return value tells whether the save happened. Calling it directly also covers a save that
  // does not come from the disabled button.
  EXPECT_FALSE(form.handleUpdate());
  EXPECT_EQ(c.read(state::patchClashConfigProvider).mixedPort, 80) << "nothing is written with an issue";

  form.field(PortFieldId::mixed)->setText(QStringLiteral("7891"));
  form.field(PortFieldId::socks)->setText(QStringLiteral("7891"));
  // Setting text from code is what a keystroke does to the field's change callback.
  form.field(PortFieldId::socks)->config().onChanged(QStringLiteral("7891"));
  // Only the SOCKS callback was called by hand, yet the mixed field carries the conflict too: a
  // change in one field is judged together with the current text of the others.
  EXPECT_EQ(form.issues()[0], t.portConflictTip());
  EXPECT_EQ(form.issues()[2], t.portConflictTip());
  EXPECT_EQ(form.field(PortFieldId::socks)->text(), QStringLiteral("7891")) << "the typed text is kept";
  EXPECT_EQ(form.field(PortFieldId::socks)->effectiveDecoration().errorText, t.portConflictTip()) << "each field shows its own error";

  // Moving SOCKS to 7892 removes the clash for both fields, so no issue is left and Save becomes
  // available.
  form.field(PortFieldId::socks)->setText(QStringLiteral("7892"));
  form.field(PortFieldId::socks)->config().onChanged(QStringLiteral("7892"));
  EXPECT_TRUE(form.page()->config().saveEnabled);
  EXPECT_TRUE(form.handleUpdate());
  // Read again after the save. Mixed and SOCKS come from one handleUpdate call, and HTTP, which
  // nobody typed in, is still 0.
  const PatchClashConfig saved = c.read(state::patchClashConfigProvider);
  EXPECT_EQ(saved.mixedPort, 7891);
  EXPECT_EQ(saved.socksPort, 7892);
  EXPECT_EQ(saved.port, 0);
  EXPECT_TRUE(form.closed());

  PortForm again(c, PortFormHooks{.confirmReset = [&](QWidget*) -> QCoro::Task<std::optional<bool>> {
                   ++asked;
                   co_return asked == 2;
                 }});
  // The reset waits for the answer of a coroutine, so the event loop is run before the store is
  // looked at.
  again.handleReset();
  QCoreApplication::processEvents();
  EXPECT_EQ(c.read(state::patchClashConfigProvider).mixedPort, 7891) << "declining the question changes nothing";
  EXPECT_FALSE(again.closed());
  again.handleReset();
  QCoreApplication::processEvents();
  const PatchClashConfig reset = c.read(state::patchClashConfigProvider);
  // The accepted reset replaces the saved 7891 and 7892 with 7890 and 0, and closes the form as a
  // save does.
  EXPECT_EQ(reset.mixedPort, 7890);
  EXPECT_EQ(reset.socksPort, 0);
  EXPECT_TRUE(again.closed());
}

// A wrong value keeps its line whole with its error under it, and the row gives the room back
// once the value is right.
TEST(PortFormChecks, AFieldShowingItsErrorKeepsTheTypedValueInsideItsRow) {
  state::Container c;
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    // 99999 is above the accepted range, so the error is already there when the form is first laid
    // out.
    p.mixedPort = 99999;
    return p;
  });
  PortForm form(c, PortFormHooks{});
  test::installComponentTexts(&form);
  form.resize(440, 720);
  // The form has to be shown and its events handled before any geometry is read; until then the
  // layout has not given the rows their sizes.
  form.show();
  QCoreApplication::processEvents();
  orvia::TextField* field = form.field(PortFieldId::mixed);
  FormRow* row = form.row(PortFieldId::mixed);
  // Two conditions are needed. A field squeezed below its size hint would still lie within the
  // row, and a field of full height could stick out of it. The lambda measures anew on each call,
  // so it serves both the state with the error and the one without.
  const auto inside = [&] {
    const QRect inRow(field->mapTo(row, QPoint(0, 0)), field->size());
    return row->rect().contains(inRow) && field->height() >= field->sizeHint().height();
  };
  // An assertion that stops the test: without an error on display the height comparisons below
  // would say nothing.
  ASSERT_TRUE(field->effectiveDecoration().errorText.has_value());
  EXPECT_TRUE(inside()) << "field " << field->height() << " of " << field->sizeHint().height() << " wanted";
  const int tall = row->height();
  // The HTTP row has no error and serves as the yardstick for a row of normal height, so no pixel
  // value is fixed here.
  const int plain = form.row(PortFieldId::http)->height();
  EXPECT_GT(tall, plain) << "the error lines take room of their own";

  field->setText(QStringLiteral("7891"));
  // The callback is called by hand after setText so that the form checks the new text and drops
  // the error. The heights are read only after the event loop has run, since Qt redoes layouts
  // through posted events.
  field->config().onChanged(QStringLiteral("7891"));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(field->effectiveDecoration().errorText.has_value());
  EXPECT_TRUE(inside());
  EXPECT_EQ(row->height(), plain) << "a right value gives the room back";
}

// Taps rows as a user would and compares the stores, then walks the inbound section through its
// states. The container is declared before the view, so it is destroyed after it.
TEST(GeneralSettings, SwitchesWriteTheirStoresAndTheInboundRowsFollowController) {
  state::Container c;
  GeneralView view(c);
  test::installComponentTexts(&view);
  view.resize(400, 1600);
  const AppLocalizations t;
  struct Toggle {
    QString title;
    // A function rather than a value, so each call reads the store as it is at that moment, before
    // and after the tap.
    std::function<bool()> stored;
  };
  const std::vector<Toggle> toggles{
      {t.autoLaunch(), [&] { return c.read(state::appSettingProvider).autoLaunch; }},
      {t.silentLaunch(), [&] { return c.read(state::appSettingProvider).silentLaunch; }},
      {t.autoRun(), [&] { return c.read(state::appSettingProvider).autoRun; }},
      {t.minimizeOnExit(), [&] { return c.read(state::appSettingProvider).minimizeOnExit; }},
      {t.allowLan(), [&] { return c.read(state::patchClashConfigProvider).allowLan; }},
      {t.virtualNetworkTun(), [&] { return c.read(state::patchClashConfigProvider).tun.enable; }},
  };
  for (const auto& toggle : toggles) {
    // Looked up inside the loop and not collected beforehand, because a tap may rebuild part of
    // the view and delete rows found earlier.
    ListItem* row = rowTitled(&view, toggle.title);
    ASSERT_NE(row, nullptr) << toggle.title.toStdString();
    const bool before = toggle.stored();
    row->tap();
    // Compared with the negated earlier value, so the test does not depend on which switches are
    // on by default.
    EXPECT_EQ(toggle.stored(), !before) << toggle.title.toStdString();
  }
  EXPECT_EQ(subtitleOf(rowTitled(&view, t.port())), QStringLiteral("7890")) << "a fresh installation shows 7890";
  EXPECT_NE(rowTitled(&view, t.addedRules()), nullptr);
  EXPECT_NE(rowTitled(&view, t.onDemand()), nullptr);
  EXPECT_NE(rowTitled(&view, t.about()), nullptr);
  EXPECT_NE(rowTitled(&view, t.forceRestartCore()), nullptr);

  // The secret's row exists only while the controller is open; its absence here is the starting
  // point for the two taps that follow.
  EXPECT_EQ(rowTitled(&view, t.externalControllerSecret()), nullptr);
  rowTitled(&view, t.externalController())->tap();
  // A copy taken while the controller is open. It keeps the generated secret of 32 characters for
  // the masking check, even after the store drops it.
  const PatchClashConfig open = c.read(state::patchClashConfigProvider);
  EXPECT_EQ(open.externalController, ExternalControllerStatus::open);
  EXPECT_EQ(open.secret.size(), 32);
  ListItem* secret = rowTitled(&view, t.externalControllerSecret());
  ASSERT_NE(secret, nullptr);
  EXPECT_FALSE(subtitleOf(secret).contains(open.secret)) << "the secret is shown masked";
  // The row is searched for again because the first tap rebuilt the section. A pointer from before
  // that tap must not be used.
  rowTitled(&view, t.externalController())->tap();
  EXPECT_EQ(c.read(state::patchClashConfigProvider).secret, QString()) << "closing the controller drops the secret";
  EXPECT_EQ(rowTitled(&view, t.externalControllerSecret()), nullptr);

  EXPECT_EQ(rowTitled(&view, t.account()), nullptr);
  rowTitled(&view, t.authentication())->tap();
  // The first switch-on fills in a name of 8 characters and a password of 16. The copy is kept to
  // compare with what is stored after switching off and on again.
  const AuthenticationProps first = c.read(state::networkSettingProvider).authentication;
  EXPECT_TRUE(first.enable);
  EXPECT_EQ(first.username.size(), 8);
  EXPECT_EQ(first.password.size(), 16);
  EXPECT_NE(rowTitled(&view, t.account()), nullptr);
  EXPECT_NE(rowTitled(&view, t.password()), nullptr);
  rowTitled(&view, t.authentication())->tap();
  EXPECT_EQ(c.read(state::networkSettingProvider).authentication.username, first.username) << "turning it off keeps both";
  EXPECT_EQ(rowTitled(&view, t.account()), nullptr);
  // The third tap must not generate new credentials: clients already set up with the first pair
  // would stop getting in.
  rowTitled(&view, t.authentication())->tap();
  EXPECT_EQ(c.read(state::networkSettingProvider).authentication.password, first.password) << "on again keeps both";
}

// Switching the controller or authentication by keys rebuilds the inbound section under the
// focus; the same switch of the new section takes it, so the keyboard user keeps their place.
TEST(GeneralSettings, TheInboundSwitchesKeepTheFocusWhenTheirSectionRebuilds) {
  state::Container c;
  // Declared after the container, so the window and the view it owns are destroyed while the
  // container still exists.
  QWidget window;
  auto* view = new GeneralView(c, &window);
  test::installComponentTexts(&window);
  window.resize(400, 1600);
  view->resize(400, 1600);
  window.show();
  QApplication::setActiveWindow(&window);
  // Qt gives keyboard focus to a widget only in the active window, and activation may arrive late,
  // hence the wait of up to two seconds.
  ASSERT_TRUE(test::spinUntil([&] { return window.isActiveWindow(); }, 2000));
  const AppLocalizations t;
  // The controller comes twice: the first press opens it and the second closes it, which the store
  // check after the loop relies on. Each round finds its row afresh.
  for (const QString& title : {t.externalController(), t.authentication(), t.externalController()}) {
    ListItem* row = rowTitled(view, title);
    ASSERT_NE(row, nullptr) << title.toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return row->isVisible(); }, 2000));
    // The first focusable control in the row is the one that gets the Space key, so it must be the
    // switch.
    const auto controls = orvia::focusableInReadingOrder(row);
    ASSERT_FALSE(controls.empty()) << title.toStdString();
    controls.front()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(controls.front()->hasFocus());
    // Read before the key press. Waiting until the count exceeds this value shows that a rebuild
    // took place, and keeps the search below from finding the old row.
    const int builds = view->inboundBuilds();
    QTest::keyClick(controls.front(), Qt::Key_Space);
    ASSERT_TRUE(test::spinUntil([&] { return view->inboundBuilds() > builds; }, 2000)) << title.toStdString();
    // This lookup also carries out the pending deletions, so the old row may be gone from here on.
    // Only its address is compared afterwards.
    ListItem* rebuilt = rowTitled(view, title);
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt, row) << "the section was built anew";
    QWidget* focus = QApplication::focusWidget();
    // Focus may sit on the new row itself or on a control within it; both keep the user's place. A
    // null focus widget fails the check.
    EXPECT_TRUE(focus && (focus == rebuilt || rebuilt->isAncestorOf(focus)))
        << title.toStdString() << ": focus on " << (focus ? focus->metaObject()->className() : "nothing");
  }
  EXPECT_EQ(c.read(state::patchClashConfigProvider).externalController, ExternalControllerStatus::close)
      << "the two presses of the controller switch reached the store";
}

// A screen reader finds every row of the screen as a button named by its title, so it can
// press "On demand", "Port" or "About" by name.
TEST(GeneralSettings, EveryRowIsAButtonNamedByItsTitle) {
  state::Container c;
  GeneralView view(c);
  test::installComponentTexts(&view);
  view.resize(400, 1600);
  view.show();
  const AppLocalizations t;
  // The list mixes switch rows with rows that open something, because both kinds must be announced
  // as buttons.
  for (const QString& title : {t.autoLaunch(), t.onDemand(), t.addedRules(), t.port(), t.externalController(), t.about()}) {
    ListItem* row = rowTitled(&view, title);
    ASSERT_NE(row, nullptr) << title.toStdString();
    // The accessible node is taken from the card within the row, not from the row widget. Role and
    // name must be set there for a screen reader to find them.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row->card());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button) << title.toStdString();
    EXPECT_EQ(node->text(QAccessible::Name), title);
  }
}

// The switch lives in a nested settings object, so a write that built a new Tun with only the
// enable flag would lose the user's other values.
TEST(GeneralSettings, TunSwitchKeepsTheRestOfTheTunSettings) {
  state::Container c;
  // Distinct values are stored before the view exists, so anything lost or reset by the tap shows
  // up below.
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.tun.device = QStringLiteral("utun9");
    p.tun.mtu = 1400;
    p.tun.routeAddress = {QStringLiteral("10.0.0.0/8")};
    return p;
  });
  GeneralView view(c);
  rowTitled(&view, AppLocalizations().virtualNetworkTun())->tap();
  const Tun tun = c.read(state::patchClashConfigProvider).tun;
  EXPECT_TRUE(tun.enable);
  EXPECT_EQ(tun.device, QStringLiteral("utun9"));
  EXPECT_EQ(tun.mtu, 1400);
  EXPECT_EQ(tun.routeAddress, QStringList{QStringLiteral("10.0.0.0/8")});
}

TEST(GeneralSettings, AnOpenControllerNeverStandsWithoutASecretWhicheverRowWrites) {
  state::Container c;
  // A stored patch that opened the controller without a secret (an older layout).
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    // The plain update on the notifier adds no secret by itself. That leaves the incomplete state
    // which the next write through updatePatch has to repair.
    p.externalController = ExternalControllerStatus::open;
    return p;
  });
  // Allow LAN is a different row; its write still completes the controller.
  updatePatch(c, [](PatchClashConfig& p) { p.allowLan = true; });
  EXPECT_EQ(c.read(state::patchClashConfigProvider).secret.size(), 32);
  // Here the change itself empties the secret while the controller is open. The value is completed
  // within the same updatePatch call, so a reader never finds it empty afterwards.
  updatePatch(c, [](PatchClashConfig& p) { p.secret.clear(); });
  EXPECT_EQ(c.read(state::patchClashConfigProvider).secret.size(), 32) << "an emptied secret is replaced at once";
}

TEST(GeneralSettings, AuthenticationRowsRefuseWhatTheCoreCannotCarry) {
  const AppLocalizations t;
  // Normalising trims the ends and then removes every colon. Emptiness is judged on the result, so
  // ":" becomes "" and is refused just like three spaces.
  const ConfigTextRule account{.title = t.account(),
                               .normalize = [](const QString& s) -> std::optional<QString> { return s.trimmed().remove(u':'); }};
  EXPECT_EQ(checkConfigText(account, QStringLiteral("   "), t), t.emptyTip(t.account()));
  EXPECT_EQ(checkConfigText(account, QStringLiteral(":"), t), t.emptyTip(t.account())) << "a name of colons only is empty";
  // Traced: " alice:x " is trimmed to "alice:x", then loses its colon and is written as "alicex".
  // The text is repaired, not refused.
  EXPECT_EQ(configTextToWrite(account, QString(), QStringLiteral(" alice:x ")), QStringLiteral("alicex"));
}

TEST(CoreRestartRow, TheSpinnerHoldsSixHundredMillisecondsAndADisconnectEndsItAtOnce) {
  // The fake clock is installed before the row is created and moves only through advance(), so the
  // 600 ms hold is tested exactly and without waiting.
  FakeClock clock;
  ScopedClock scoped(clock);
  state::Container c;
  int restarts = 0;
  // The question is answered with yes every time, so the restart count depends only on whether the
  // row lets the tap through.
  CoreStatusButton row(c, CoreStatusHooks{.confirm = [](QString, QWidget*) -> QCoro::Task<std::optional<bool>> { co_return true; },
                                          .restart = [&]() -> QCoro::Task<void> {
                                            ++restarts;
                                            co_return;
                                          },
                                          .showError = [](QString) {}});
  EXPECT_EQ(row.displayedStatus(), CoreStatus::disconnected);
  c.notifier(state::coreStatusProvider).setState(CoreStatus::connecting);
  EXPECT_EQ(row.displayedStatus(), CoreStatus::connecting);
  EXPECT_FALSE(row.row()->tapAction()) << "no taps while connecting";
  // The hold counts from the start of connecting: 200 ms here and 400 ms further down make exactly
  // 600, the moment at which connected may show.
  clock.advance(Millis(200));
  c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  EXPECT_EQ(row.displayedStatus(), CoreStatus::connecting) << "held until 600 ms after the connecting began";
  // Called directly, past the missing tap action, to show that the handler itself refuses during
  // the hold and not just the row.
  row.handleConnection();
  QCoreApplication::processEvents();
  EXPECT_EQ(restarts, 0) << "taps during the hold are ignored";
  clock.advance(Millis(400));
  EXPECT_EQ(row.displayedStatus(), CoreStatus::connected);
  EXPECT_TRUE(row.row()->tapAction());

  c.notifier(state::coreStatusProvider).setState(CoreStatus::connecting);
  clock.advance(Millis(100));
  // Only 100 ms into a new hold. Unlike connected above, disconnected is not delayed, and the row
  // accepts a restart straight away.
  c.notifier(state::coreStatusProvider).setState(CoreStatus::disconnected);
  EXPECT_EQ(row.displayedStatus(), CoreStatus::disconnected) << "a disconnect ends the spinner at once";
  row.handleConnection();
  QCoreApplication::processEvents();
  EXPECT_EQ(restarts, 1);
}

TEST(CoreRestartRow, AsksWithTheStatusMessageAndShowsAFailure) {
  // The failure's text is read in the language in use, as the program loads it at start.
  AppLocalizations::load(Locale{QStringLiteral("en")});
  state::Container c;
  c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  std::vector<QString> asked;
  // Captured by reference, so the same row can be declined first and accepted later by changing
  // this variable between presses.
  std::optional<bool> answer = false;
  std::vector<QString> errors;
  int restarts = 0;
  auto row = std::make_unique<CoreStatusButton>(
      c, CoreStatusHooks{.confirm = [&](QString m, QWidget*) -> QCoro::Task<std::optional<bool>> {
                           asked.push_back(m);
                           co_return answer;
                         },
                         .restart = [&]() -> QCoro::Task<void> {
                           ++restarts;
                           // The co_return after the throw makes this lambda a coroutine. The
                           // exception is therefore kept in the task and reaches the row when it
                           // awaits the restart, not when it calls the hook.
                           throw MessageException(QStringLiteral("core gone"));
                           co_return;
                         },
                         .showError = [&](QString e) { errors.push_back(e); }});
  const AppLocalizations t;
  row->handleConnection();
  QCoreApplication::processEvents();
  // Comparing the whole list also proves that one press asks exactly once. While connected, the
  // question is the one for a forced restart.
  EXPECT_EQ(asked, std::vector<QString>{t.forceRestartCoreTip()});
  EXPECT_EQ(restarts, 0) << "cancelling changes nothing";
  answer = true;
  row->handleConnection();
  QCoreApplication::processEvents();
  EXPECT_EQ(restarts, 1);
  // The exception's own message reaches the error hook without any added text, and only once.
  EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("core gone")});
  c.notifier(state::coreStatusProvider).setState(CoreStatus::disconnected);
  row->handleConnection();
  QCoreApplication::processEvents();
  // With the core disconnected the same press asks the ordinary restart question, so the message
  // follows the status at the time of the press.
  EXPECT_EQ(asked.back(), t.restartCoreTip());
}
