// The dialogs service on a fake frame clock: askers take turns and each gets its own answer,
// a dialog asked for from inside an open one stacks above it, the TUN explanation is asked
// until confirmed once, the input dialogs' validation, banners and failure summaries without
// secrets in addresses, and external links that name their host or are refused.

#include <QApplication>
#include <QSet>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <QAccessible>

#include "base/completion.h"
#include "base/exceptions.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "manager/qr_code_view.h"
#include "manager/tray_plugin.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "support/test_support.h"

// Inside the namespace, so that the names here win over other files' in a unity batch.
namespace veldra::manager {
namespace {

using orvia::AlertDialog;
using orvia::BannerEntry;
using orvia::InputDialog;
using orvia::Navigator;

template <typename W>
W* findDialogPart(QWidget* root) {
  if (!root) return nullptr;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* found = dynamic_cast<W*>(w)) return found;
  }
  return nullptr;
}

// A window with a banner host around the root navigator and a home page, on a fake clock.
struct DialogsRig {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride clockOverride{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  std::unique_ptr<orvia::Theme> host;
  orvia::BannerHost* banners = nullptr;
  Navigator* navigator = nullptr;
  QWidget* home = nullptr;
  AppLocalizations texts = AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});

  bool rootShown = true;
  bool confirmedEarlier = false;
  int recorded = 0;
  int raises = 0;
  QList<QUrl> opened;
  std::unique_ptr<Dialogs> dialogs;

  DialogsRig() {
    host = std::make_unique<orvia::Theme>(orvia::ThemeData::create({}));
    orvia::setFrameClockOf(host.get(), &clock);
    orvia::setUiLocalizationsOf(host.get(), &orvia::fallbackUiLocalizations());
    host->resize(800, 600);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    // The window's focus root, as the kit's frame is: Tab's order is its coordinator's.
    auto* root = new orvia::FocusRoot(host.get());
    root->setGeometry(host->rect());
    banners = new orvia::BannerHost(true, 0, root);
    banners->setGeometry(root->rect());
    navigator = new Navigator();
    banners->setChild(navigator);
    navigator->setGeometry(host->rect());
    host->show();
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    navigator->push(std::make_unique<orvia::FadePageRoute>([this](QWidget* parent) {
      home = new QWidget(parent);
      home->setFocusPolicy(Qt::StrongFocus);
      return home;
    }));
    settle();

    DialogsEnv env;
    env.rootNavigator = [this]() -> Navigator* { return rootShown ? navigator : nullptr; };
    env.hasConfirmedTunAuthorization = [this]() -> QCoro::Task<bool> { co_return confirmedEarlier; };
    env.recordTunAuthorization = [this]() -> QCoro::Task<void> {
      ++recorded;
      confirmedEarlier = true;
      co_return;
    };
    env.bringWindowToFront = [this]() -> QCoro::Task<void> {
      ++raises;
      co_return;
    };
    env.openExternalUrl = [this](const QUrl& url) {
      opened.push_back(url);
      return true;
    };
    env.localizations = [this] { return texts; };
    dialogs = std::make_unique<Dialogs>(std::move(env));
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      clock.pumpUntilIdle();
    }
  }
  QWidget* top() const { return navigator->current() ? navigator->current()->page() : nullptr; }
  AlertDialog* alert() const { return findDialogPart<AlertDialog>(top()); }
  InputDialog* input() const { return findDialogPart<InputDialog>(top()); }
  QString message() const {
    auto* label = top() ? top()->findChild<QLabel*>(QStringLiteral("dialog-message")) : nullptr;
    return label ? label->text() : QString();
  }
  QStringList actionLabels() const {
    QStringList out;
    if (AlertDialog* a = alert()) {
      for (auto* b : a->actions()->buttons()) out << b->label();
    }
    return out;
  }
  void press(int action) {
    alert()->actions()->buttons().at(static_cast<std::size_t>(action))->activate();
    settle();
  }
  void key(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    settle();
  }
  // The escape key where the user's focus is (the dialog takes it when it opens).
  void escape() {
    QWidget* focus = QApplication::focusWidget();
    const bool inDialog = focus && top() && top()->isAncestorOf(focus);
    key(inDialog ? focus : top()->findChild<QWidget*>(QStringLiteral("dialog-frame")), Qt::Key_Escape);
  }
  // Types into the input dialog's field as the user would (one edit).
  void type(const QString& text) {
    QLineEdit* editor = input()->field()->editor();
    editor->selectAll();
    if (text.isEmpty()) key(editor, Qt::Key_Delete);
    else key(editor, 0, text);
  }
  QString fieldError() const {
    const auto decoration = input()->field()->config().decoration;
    return decoration && decoration->errorText ? *decoration->errorText : QString();
  }
  QStringList bannerTexts() const {
    QStringList out;
    for (const BannerEntry& e : banners->entries()) out << e.message.text;
    for (const auto& m : banners->queue()) out << m.text;
    return out;
  }
};

}  // namespace

TEST(Dialogs, AskersTakeTurnsInOrderAndEachGetsItsOwnAnswer) {
  DialogsRig r;
  r.home->setFocus();
  // A background action (no screen) and a screen ask at once; then a third, which is cancelled.
  auto background = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("From the update")));
  MessageOptions fromScreen;
  fromScreen.context = r.home;
  fromScreen.title = QStringLiteral("Delete?");
  fromScreen.destructive = true;
  auto screen = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("From the screen"), fromScreen));
  auto third = Completion<std::optional<bool>>::from(r.dialogs->showSaveChanges());
  r.settle();

  EXPECT_EQ(r.navigator->depth(), 2);
  EXPECT_EQ(r.message(), "From the update");
  EXPECT_EQ(r.actionLabels(), (QStringList{"Cancel", "Confirm"}));
  EXPECT_EQ(r.dialogs->waitingCount(), 2);

  r.escape();  // dismissed: the caller gets none, the next asker its dialog
  ASSERT_TRUE(background.isDone());
  EXPECT_EQ(background.get(), std::nullopt);
  EXPECT_EQ(r.navigator->depth(), 2);
  EXPECT_EQ(r.message(), "From the screen");
  EXPECT_EQ(r.alert()->actions()->buttons()[1]->role(), orvia::AlertActionRole::destructive);
  EXPECT_FALSE(third.isDone());

  r.press(1);
  ASSERT_TRUE(screen.isDone());
  EXPECT_EQ(screen.get(), std::optional<bool>(true));
  EXPECT_EQ(r.message(), r.texts.saveChanges());

  r.press(0);
  ASSERT_TRUE(third.isDone());
  EXPECT_EQ(third.get(), std::optional<bool>(false));
  EXPECT_EQ(r.navigator->depth(), 1);
  EXPECT_EQ(r.dialogs->openCount(), 0);
  EXPECT_EQ(r.dialogs->waitingCount(), 0);
}

// A question opens with the keyboard on its default, Confirm, so Return confirms it; a
// destructive one (sign out, delete) opens on Cancel, so Return, Return never confirms it. Tab
// visits the two actions only: the frame around the dialog is no stop of its own.
TEST(Dialogs, AQuestionOpensOnItsDefaultADestructiveOneOnCancelAndTabVisitsOnlyTheActions) {
  for (const bool destructive : {false, true}) {
    SCOPED_TRACE(destructive ? "destructive" : "plain");
    DialogsRig r;
    r.home->setFocus();
    MessageOptions options;
    options.context = r.home;
    options.title = QStringLiteral("Sign out");
    options.destructive = destructive;
    auto answer = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("Sure?"), options));
    r.settle();
    ASSERT_NE(r.alert(), nullptr);
    const auto& buttons = r.alert()->actions()->buttons();
    EXPECT_EQ(QApplication::focusWidget(), buttons[destructive ? 0 : 1]);
    QSet<QWidget*> stops;
    for (int i = 0; i < 4; ++i) {
      r.key(QApplication::focusWidget(), Qt::Key_Tab);
      stops.insert(QApplication::focusWidget());
    }
    EXPECT_EQ(stops, (QSet<QWidget*>{buttons[0], buttons[1]}));
    // Back where it opened (an even number of Tabs), Return answers as the opening focus says.
    r.key(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(answer.isDone());
    EXPECT_EQ(answer.get(), std::optional<bool>(!destructive));
  }
}

TEST(Dialogs, AnAlertHasOnlyConfirmAndMayRefuseToBeDismissed) {
  DialogsRig r;
  auto alert = Completion<std::optional<bool>>::from(
      r.dialogs->showAlert(QStringLiteral("Core stopped"), std::nullopt, /*dismissible=*/false));
  r.settle();
  EXPECT_EQ(r.actionLabels(), QStringList{"Confirm"});
  r.escape();
  EXPECT_FALSE(alert.isDone());
  r.press(0);
  ASSERT_TRUE(alert.isDone());
  EXPECT_EQ(alert.get(), std::optional<bool>(true));

  // A dialog that cannot be built fails its caller and keeps nobody waiting.
  orvia::setUiLocalizationsOf(r.host.get(), nullptr);
  auto broken = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("broken")));
  ASSERT_TRUE(broken.failed());
  orvia::setUiLocalizationsOf(r.host.get(), &orvia::fallbackUiLocalizations());
  auto next = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("next")));
  r.settle();
  EXPECT_EQ(r.message(), "next");
  r.escape();
  EXPECT_EQ(next.get(), std::nullopt);

  // Nowhere to show a dialog: none at once, nothing waits.
  r.rootShown = false;
  auto orphan = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("lost")));
  ASSERT_TRUE(orphan.isDone());
  EXPECT_EQ(orphan.get(), std::nullopt);
  EXPECT_EQ(r.dialogs->waitingCount(), 0);
}

namespace {
// Dialog content that asks for another dialog when clicked.
class AskOnClick : public QWidget {
 public:
  AskOnClick(std::function<void()> ask, QWidget* parent) : QWidget(parent), ask_(std::move(ask)) {}
  QSize sizeHint() const override { return QSize(240, 120); }
  void click() {
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(this, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(this, &release);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent*) override { ask_(); }

 private:
  std::function<void()> ask_;
};
}  // namespace

TEST(Dialogs, ADialogAskedFromInsideAnOpenDialogStacksAboveItAndOthersWait) {
  DialogsRig r;
  std::optional<Completion<std::optional<bool>>> inner;
  auto outer = Completion<QVariant>::from(r.dialogs->showCommonDialog([&](QWidget* parent) {
    return new AskOnClick([&] { inner = Completion<std::optional<bool>>::from(r.dialogs->showMessage("Inner")); },
                          parent);
  }));
  r.settle();
  auto* content = findDialogPart<AskOnClick>(r.top());
  ASSERT_NE(content, nullptr);
  // The open dialog holds the focus, so dialogs stack in its navigator.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(r.top()->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(r.dialogs->dialogContext(), r.navigator);

  // A background ask waits its turn, focus or not.
  auto background = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("Later")));
  r.settle();
  EXPECT_EQ(r.dialogs->waitingCount(), 1);
  EXPECT_EQ(r.navigator->depth(), 2);

  // The dialog's own click asks for another: it stacks at once instead of waiting for itself.
  content->click();
  r.settle();
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(r.navigator->depth(), 3);
  EXPECT_EQ(r.message(), "Inner");
  r.press(1);
  EXPECT_EQ(inner->get(), std::optional<bool>(true));
  EXPECT_FALSE(outer.isDone());

  closeDialogOf(content, QVariant(QStringLiteral("done")));
  r.settle();
  ASSERT_TRUE(outer.isDone());
  EXPECT_EQ(outer.get().toString(), "done");
  EXPECT_EQ(r.message(), "Later");
  r.press(0);
  EXPECT_EQ(background.get(), std::optional<bool>(false));
  EXPECT_EQ(r.navigator->depth(), 1);
}

TEST(Dialogs, TheDialogContextIsTheNavigatorOfTheInnermostAlertRouteAroundTheFocus) {
  DialogsRig r;
  EXPECT_EQ(r.dialogs->dialogContext(), r.navigator);  // no focus: the root
  // A navigator of its own inside the home page, with a page and then a dialog on it.
  auto* inner = new Navigator(r.home);
  inner->setGeometry(r.home->rect());
  inner->show();
  QWidget* innerPage = nullptr;
  inner->push(std::make_unique<orvia::FadePageRoute>([&](QWidget* parent) {
    innerPage = new QWidget(parent);
    innerPage->setFocusPolicy(Qt::StrongFocus);
    return innerPage;
  }));
  r.settle();
  innerPage->setFocus();
  EXPECT_EQ(r.dialogs->dialogContext(), r.navigator);  // a plain page: climbs to the root

  orvia::showFloatingDialog(innerPage, [](QWidget* parent) {
    auto* field = new QLineEdit(parent);
    return field;
  });
  r.settle();
  auto* field = findDialogPart<QLineEdit>(inner->current()->page());
  ASSERT_NE(field, nullptr);
  field->setFocus();
  EXPECT_EQ(r.dialogs->dialogContext(), inner);  // dialogs opened now stack above that dialog
}

TEST(Dialogs, TheTunExplanationIsAskedUntilConfirmedOnce) {
  DialogsRig r;
  r.rootShown = false;  // no interface: false without asking or raising the window
  EXPECT_FALSE(test::runSync(r.dialogs->confirmTunAuthorization()));
  EXPECT_EQ(r.raises, 0);

  r.rootShown = true;
  auto declined = Completion<bool>::from(r.dialogs->confirmTunAuthorization());
  r.settle();
  EXPECT_EQ(r.raises, 1);
  EXPECT_EQ(r.alert() ? r.message() : QString(),
            r.texts.tunAuthorizationWindowsMessage() + "\n\n" + r.texts.tunAuthorizationPrompt());
  EXPECT_EQ(r.actionLabels(), (QStringList{r.texts.cancel(), r.texts.tunAuthorizationContinue()}));
  r.press(0);
  EXPECT_FALSE(declined.get());
  EXPECT_EQ(r.recorded, 0);

  auto accepted = Completion<bool>::from(r.dialogs->confirmTunAuthorization());
  r.settle();
  r.press(1);
  EXPECT_TRUE(accepted.get());
  EXPECT_EQ(r.recorded, 1);

  // Confirmed once: true at once, nothing shown, the window left alone.
  auto again = Completion<bool>::from(r.dialogs->confirmTunAuthorization());
  EXPECT_TRUE(again.isDone() && again.get());
  EXPECT_EQ(r.raises, 2);
  EXPECT_EQ(r.navigator->depth(), 1);
}

TEST(Dialogs, TheAddressInputValidatesAsTypedAndReturnsTheTextOrNothing) {
  DialogsRig r;
  auto plain = Completion<std::optional<QString>>::from(r.dialogs->showUrlInput(QStringLiteral("Add profile")));
  r.settle();
  ASSERT_NE(r.input(), nullptr);
  // An address is cut to its limit as it is typed.
  r.type(QStringLiteral("https://example.com/") + QString(kUrlInputLimit, QLatin1Char('a')));
  EXPECT_EQ(r.input()->field()->text().size(), kUrlInputLimit);
  const QString value = r.texts.value();
  r.type(QStringLiteral("vmess://abc"));  // a share link is no web address without `accepts`
  EXPECT_EQ(r.fieldError(), r.texts.urlTip(value));
  r.input()->submit();
  r.settle();
  EXPECT_FALSE(plain.isDone());
  r.type(QString());
  r.input()->submit();
  EXPECT_EQ(r.fieldError(), r.texts.emptyTip(value));
  r.type(QStringLiteral("https://example.com/sub"));
  EXPECT_EQ(r.fieldError(), QString());
  r.input()->submit();
  r.settle();
  ASSERT_TRUE(plain.isDone());
  EXPECT_EQ(plain.get(), std::optional<QString>(QStringLiteral("https://example.com/sub")));

  auto shareLinks = Completion<std::optional<QString>>::from(r.dialogs->showUrlInput(
      QStringLiteral("Import"), QStringLiteral("vmess://abc"), [](const QString& t) { return t.startsWith("vmess://"); }));
  r.settle();
  EXPECT_EQ(r.input()->field()->text(), "vmess://abc");
  r.input()->submit();
  r.settle();
  EXPECT_EQ(shareLinks.get(), std::optional<QString>(QStringLiteral("vmess://abc")));

  auto cancelled = Completion<std::optional<QString>>::from(r.dialogs->showUrlInput(QStringLiteral("Add")));
  r.settle();
  r.type(QStringLiteral("https://example.com"));
  r.escape();
  ASSERT_TRUE(cancelled.isDone());
  EXPECT_EQ(cancelled.get(), std::nullopt);
  EXPECT_EQ(r.navigator->depth(), 1);
}

TEST(Dialogs, TheAgeKeyInputRefusesBlankTextAndNoKeyAndKeepsSpacesAroundAKey) {
  DialogsRig r;
  auto key = Completion<std::optional<QString>>::from(r.dialogs->showAgeSecretKeyInput());
  r.settle();
  ASSERT_NE(r.input(), nullptr);
  EXPECT_EQ(r.input()->field()->editor()->echoMode(), QLineEdit::Password);
  r.type(QStringLiteral("   "));
  r.input()->submit();
  r.settle();
  EXPECT_FALSE(key.isDone());
  // A text that is no key is refused at its field.
  r.type(QStringLiteral("AGE-SECRET-KEY-1XYZ"));
  r.input()->submit();
  r.settle();
  EXPECT_FALSE(key.isDone());
  EXPECT_EQ(r.fieldError(), r.texts.ageSecretKeyInvalidTip());
  const QString valid = QStringLiteral(" AGE-SECRET-KEY-1QUYQJZSTPSXSURCSZYFPX9Q4ZCT3SXG6RVWP68SLYQSJYGEYY5NQ23P5FC ");
  r.type(valid);
  r.input()->submit();
  r.settle();
  ASSERT_TRUE(key.isDone());
  EXPECT_EQ(key.get(), std::optional<QString>(valid));

  // A press beside the card dismisses it with nothing.
  auto dismissed = Completion<std::optional<QString>>::from(r.dialogs->showAgeSecretKeyInput());
  r.settle();
  QWidget* frame = r.top()->findChild<QWidget*>(QStringLiteral("dialog-frame"));
  ASSERT_NE(frame, nullptr);
  QMouseEvent beside(QEvent::MouseButtonPress, QPointF(4, 4), frame->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &beside);
  r.settle();
  ASSERT_TRUE(dismissed.isDone());
  EXPECT_EQ(dismissed.get(), std::nullopt);
}

// Content of its own (not the kit's alert): a widget whose state is no alert's.
class OwnDialogContent : public QWidget {
 public:
  OwnDialogContent() { std::fill(std::begin(bytes), std::end(bytes), '\x5a'); }
  QSize sizeHint() const override { return {240, 120}; }
  char bytes[512];
};

// Return on a dialog of its own content, while the frame holds the focus, is no alert's
// confirmation: the dialog stays open until its content closes it.
TEST(Dialogs, ReturnInADialogOfItsOwnContentConfirmsNoAlert) {
  DialogsRig r;
  auto shown = Completion<QVariant>::from(r.dialogs->showCommonDialog([](QWidget* parent) -> QWidget* {
    auto* content = new OwnDialogContent;
    content->setParent(parent);
    return content;
  }));
  r.settle();
  QWidget* frame = r.top()->findChild<QWidget*>(QStringLiteral("dialog-frame"));
  ASSERT_NE(frame, nullptr);
  r.key(frame, Qt::Key_Return);
  r.key(frame, Qt::Key_Enter);
  EXPECT_FALSE(shown.isDone());
  OwnDialogContent* content = nullptr;
  for (QWidget* w : frame->findChildren<QWidget*>())
    if (auto* own = dynamic_cast<OwnDialogContent*>(w)) content = own;
  ASSERT_NE(content, nullptr);
  closeDialogOf(content, QStringLiteral("done"));
  r.settle();
  ASSERT_TRUE(shown.isDone());
  EXPECT_EQ(shown.get().toString(), QStringLiteral("done"));
}

TEST(Dialogs, BannersAreLoggedAndShownWithoutSecretsInAddresses) {
  DialogsRig r;
  test::LogCapture log;
  r.dialogs->showBanner(QString());
  EXPECT_TRUE(log.lines().isEmpty());
  EXPECT_TRUE(r.bannerTexts().isEmpty());

  r.dialogs->showBanner(QStringLiteral("Update of https://me:pw@sub.example/get?token=s3cret failed"),
                        BannerLevel::warning);
  ASSERT_EQ(r.bannerTexts().size(), 1);
  const QString shown = r.bannerTexts().front();
  EXPECT_TRUE(shown.contains("sub.example")) << shown.toStdString();
  for (const char* secret : {"s3cret", "me:pw", "pw@"}) {
    EXPECT_FALSE(shown.contains(secret)) << shown.toStdString();
    EXPECT_FALSE(log.lines().join('\n').contains(secret));
  }
  EXPECT_EQ(log.lines(LogLevel::info).size(), 1);
  EXPECT_TRUE(log.lines(LogLevel::info).front().contains("banner: " + shown));
}

// The tray-less notice is no banner that times out: it stays until the user closes it, with
// the keyboard on its "System settings", whose Return opens the switch.
TEST(Dialogs, TheTraylessNoticeStaysUntilClosedWithTheKeyboardOnItsWayToTheSwitch) {
  DialogsRig r;
  int opened = 0;
  auto told = Completion<>::from(showTrayUnavailableNotice(*r.dialogs, [&] { ++opened; }));
  r.settle();
  ASSERT_NE(r.alert(), nullptr);
  EXPECT_EQ(r.message(), trayUnavailableNoticeText());
  EXPECT_TRUE(r.bannerTexts().isEmpty());
  // Longer than any banner stays.
  for (int i = 0; i < 10 * 60; ++i) r.clock.pump(orvia::milliseconds(16));
  r.settle();
  ASSERT_NE(r.alert(), nullptr) << "still there";
  EXPECT_FALSE(told.isDone());
  EXPECT_EQ(r.actionLabels(), (QStringList{r.texts.close(), r.texts.generalSettings()}));
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(r.top()->isAncestorOf(focused)) << "the keyboard reaches it";
  EXPECT_EQ(QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name), r.texts.generalSettings())
      << "on its way to the switch";
  r.key(focused, Qt::Key_Return);
  EXPECT_TRUE(test::spinUntil([&] { return told.isDone(); }, 2000));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(r.alert(), nullptr);
}

TEST(Dialogs, FailuresShowOneBannerAndTheirDetailsOncePerEntry) {
  EXPECT_EQ(groupFailures({{"a", "timeout"}, {"b", "404"}, {"c", "timeout"}}),
            (QList<FailureGroup>{{"timeout", {"a", "c"}}, {"404", {"b"}}}));

  DialogsRig r;
  r.dialogs->showFailures({});
  EXPECT_TRUE(r.bannerTexts().isEmpty());
  r.dialogs->showFailures({{QStringLiteral("Office"), QStringLiteral("timed out")}});
  ASSERT_EQ(r.banners->entries().size(), 1u);
  EXPECT_EQ(r.banners->entries()[0].message.text, r.texts.failedItem("Office", "timed out"));
  EXPECT_EQ(r.banners->entries()[0].message.level, BannerLevel::error);
  EXPECT_FALSE(r.banners->entries()[0].message.onTap);

  const QList<UpdatingMessage> three{{"Office", "timed out"},
                                     {"https://sub.example/a?token=s3cret", "HTTP 404"},
                                     {"Home", "timed out"}};
  r.dialogs->showFailures(three);
  const BannerEntry count = r.banners->entries().front();
  EXPECT_EQ(count.message.text, r.texts.failedCount(3));
  ASSERT_TRUE(count.message.onTap);
  count.message.onTap();
  r.settle();

  auto* sheet = findDialogPart<FailureDetailsSheet>(r.navigator->current()->page());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->findChild<QLabel*>("failure-title")->text(), r.texts.errorDetails());
  QStringList labels, messages;
  for (QLabel* l : sheet->findChildren<QLabel*>("failure-label")) labels << l->toolTip();
  for (QLabel* l : sheet->findChildren<QLabel*>("failure-message")) messages << l->text();
  EXPECT_EQ(messages, (QStringList{"timed out", "HTTP 404"}));
  ASSERT_EQ(labels.size(), 3);
  EXPECT_EQ(labels[0], "Office");
  EXPECT_EQ(labels[1], "Home");
  EXPECT_FALSE(labels[2].contains("s3cret"));
  EXPECT_TRUE(labels[2].contains("sub.example"));
}

TEST(Dialogs, AnExternalLinkNamesItsHostAndOpensOnlyWhenConfirmed) {
  DialogsRig r;
  // The user information hides the real host: the dialog names the host the opener reaches.
  const QString link = QStringLiteral("https://trusted.example@evil.example/login");
  auto go = Completion<>::from(r.dialogs->openUrl(link));
  r.settle();
  EXPECT_TRUE(r.message().startsWith(link));
  EXPECT_TRUE(r.message().endsWith(r.texts.host() + ": evil.example")) << r.message().toStdString();
  EXPECT_EQ(r.actionLabels(), (QStringList{r.texts.cancel(), r.texts.go()}));
  r.press(1);
  ASSERT_TRUE(go.isDone());
  EXPECT_EQ(r.opened, QList<QUrl>{QUrl(link)});

  auto declined = Completion<>::from(r.dialogs->openUrl(QStringLiteral("http://example.com"), QStringLiteral("Docs")));
  r.settle();
  r.press(0);
  EXPECT_TRUE(declined.isDone());
  EXPECT_EQ(r.opened.size(), 1);

  for (const QString& refused : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                                QStringLiteral("smb://host/share"), QStringLiteral("https:///nohost")}) {
    test::LogCapture log;
    auto done = Completion<>::from(r.dialogs->openUrl(refused));
    r.settle();
    EXPECT_TRUE(done.isDone()) << refused.toStdString();
    EXPECT_EQ(r.navigator->depth(), 1) << refused.toStdString();
    EXPECT_EQ(log.lines(LogLevel::warning).size(), 1) << refused.toStdString();
  }
  EXPECT_EQ(r.opened.size(), 1);
  EXPECT_THROW(test::runSync(r.dialogs->openUrl(QStringLiteral("http://exa mple.com"))), AppException);
}

namespace {
QString dialogShotPath(const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/gallery");
  QDir().mkpath(dir);
  return dir + QStringLiteral("/dialogs_") + name + QStringLiteral(".png");
}
}  // namespace

TEST(Dialogs, TheConfirmationTheBannerAndTheDetailsSheetRender) {
  DialogsRig r;
  const QImage before = r.host->grab().toImage();
  auto asked = Completion<>::from(r.dialogs->openUrl(QStringLiteral("https://docs.example.org/start?ref=app")));
  r.settle();
  const QImage confirmation = r.host->grab().toImage();
  EXPECT_TRUE(confirmation.save(dialogShotPath("confirmation")));
  EXPECT_NE(confirmation.pixelColor(400, 300), confirmation.pixelColor(5, 5));  // the card over the scrim
  EXPECT_NE(confirmation.pixelColor(5, 5), before.pixelColor(5, 5));            // the scrim over the page
  r.press(0);

  r.dialogs->showFailures({{"Office", "Connection timed out"},
                           {"Home", "Connection timed out"},
                           {"https://sub.example/get?token=s3cret", "HTTP 404 from the server"}});
  for (int i = 0; i < 30; ++i) r.clock.pump();  // the banner has dropped in, well before it leaves
  const QImage banner = r.host->grab().toImage();
  EXPECT_TRUE(banner.save(dialogShotPath("failures_banner")));
  EXPECT_NE(banner.pixelColor(400, 30), before.pixelColor(400, 30));

  r.banners->entries().front().message.onTap();
  r.settle();
  const QImage sheet = r.host->grab().toImage();
  EXPECT_TRUE(sheet.save(dialogShotPath("failure_details")));
  EXPECT_NE(sheet.pixelColor(700, 300), before.pixelColor(700, 300));
}

}  // namespace veldra::manager

namespace veldra::manager {

TEST(Dialogs, AQrCodeShowsTheSymbolWithItsCaptionOrTheTooLongMessage) {
  DialogsRig r;
  const QString link = QStringLiteral("https://example.test/sub?token=abc");
  auto shown = Completion<>::from(r.dialogs->showQrCode(link, QStringLiteral("My profile"), QStringLiteral("QR code")));
  r.settle();
  ASSERT_NE(r.alert(), nullptr);
  EXPECT_EQ(r.actionLabels(), QStringList{r.texts.close()});
  auto* code = dynamic_cast<QrCodeView*>(r.top()->findChild<QWidget*>(QStringLiteral("qr-code-view")));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->data(), link);
  EXPECT_EQ(code->size(), QSize(240, 240));
  auto* caption = r.top()->findChild<QLabel*>(QStringLiteral("qr-dialog-caption"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "My profile");
  EXPECT_FALSE(shown.isDone());
  r.press(0);
  EXPECT_TRUE(shown.isDone());

  auto tooLong = Completion<>::from(r.dialogs->showQrCode(QString(2332, QLatin1Char('a')), QStringLiteral("c"), QStringLiteral("t")));
  r.settle();
  EXPECT_EQ(r.top()->findChild<QWidget*>(QStringLiteral("qr-code-view")), nullptr);
  auto* message = r.top()->findChild<QLabel*>(QStringLiteral("qr-dialog-too-long"));
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), r.texts.qrcodeTooLongTip());
  r.press(0);
  EXPECT_TRUE(tooLong.isDone());
}

}  // namespace veldra::manager
