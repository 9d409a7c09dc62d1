// The program's own questions take their turn in the dialogs service's queue: one asked while
// another dialog is open waits for it, shows its own content, and the test answer closes the
// shown dialog as a click would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>

#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "shell/app_host.h"
#include "support/test_support.h"

namespace veldra::shell {
namespace {

// A window with a root navigator over a home page, on a fake frame clock, and its own service.
struct QuestionRig {
  // Members are destroyed in reverse order: the dialogs service goes first, then the host with its
  // child navigator, and the clock they run on goes last.
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride clockOverride{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  std::unique_ptr<orvia::Theme> host;
  // Owned by the host through Qt parentage, so setting this pointer to null only hides the
  // navigator from the service.
  orvia::Navigator* navigator = nullptr;
  std::unique_ptr<manager::Dialogs> dialogs;

  QuestionRig() {
    host = std::make_unique<orvia::Theme>(orvia::ThemeData::create({}));
    orvia::setFrameClockOf(host.get(), &clock);
    orvia::setUiLocalizationsOf(host.get(), &orvia::fallbackUiLocalizations());
    host->resize(800, 600);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    navigator = new orvia::Navigator(host.get());
    navigator->setGeometry(host->rect());
    host->show();
    navigator->push(std::make_unique<orvia::FadePageRoute>([](QWidget* parent) { return new QWidget(parent); }));
    settle();
    manager::DialogsEnv env;
    // Reads the member at each call rather than keeping its present value, so a test can take the
    // navigator away later.
    env.rootNavigator = [this]() -> orvia::Navigator* { return navigator; };
    env.localizations = [] { return AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt}); };
    dialogs = std::make_unique<manager::Dialogs>(std::move(env));
  }

  // Handling events can start animations, and pumped frames can post new events, so one round may
  // not be enough; three let a closing dialog give way to the next.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      clock.pumpUntilIdle();
    }
  }
  QWidget* top() const { return navigator->current() ? navigator->current()->page() : nullptr; }
  // Returns the first alert found among the top page's descendants, or null when there is no page
  // or no alert on it.
  orvia::AlertDialog* alert() const {
    for (QWidget* w : top() ? top()->findChildren<QWidget*>() : QList<QWidget*>()) {
      if (auto* a = dynamic_cast<orvia::AlertDialog*>(w)) return a;
    }
    return nullptr;
  }
  // Needs an alert on top, since the result of alert() is used directly. Buttons count from 0:
  // here 0 cancels a question and 1 accepts.
  void press(int action) {
    alert()->actions()->buttons().at(static_cast<std::size_t>(action))->activate();
    settle();
  }
};

TEST(ProgramQuestions, WaitForAnOpenDialogAndAreAnsweredByTheUserOrTheTestAnswer) {
  QuestionRig r;
  auto earlier = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("Earlier")));
  r.settle();
  // The address carries &, < and >, so the label's rich text is right only if each one is escaped.
  const QString url = QStringLiteral("https://sub.example/p?a=1&b=<2>");
  const QString text = AppLocalizations().createProfileFromUrlTip(url);
  // The builder keeps its own copies of the text and address, so it does not matter when the queue
  // calls it.
  auto asked = Completion<bool>::from(askInTurn(*r.dialogs, QStringLiteral("Add profile"), text, [text, url] {
    return addressQuestionLabel(text, url, QColor(0x3F51B5));
  }));
  r.settle();
  // The count covers the question alone; the dialog already open is not part of it.
  EXPECT_EQ(r.dialogs->waitingCount(), 1) << "the question waits for the open dialog";
  EXPECT_FALSE(asked.isDone());

  // The settling inside press() also brings up the next dialog, so the question's label can be
  // looked up straight afterwards.
  r.press(1);
  ASSERT_TRUE(earlier.isDone());
  EXPECT_FALSE(asked.isDone());
  auto* shown = r.top()->findChild<QLabel*>(QStringLiteral("dialog-message"));
  ASSERT_NE(shown, nullptr) << "its own content shows";
  // "?a=1&b=<2>" must come out as "?a=1&amp;b=&lt;2&gt;", underlined in the colour passed to the
  // label.
  EXPECT_TRUE(shown->text().contains(QStringLiteral("<u style=\"color:#3f51b5\">https://sub.example/p?a=1&amp;b=&lt;2&gt;</u>")))
      << shown->text().toStdString();
  const QString folder = QStringLiteral(VELDRA_OUT_DIR "/../tests/shell");
  // QImage::save does not create folders, so the folder has to exist first.
  QDir().mkpath(folder);
  EXPECT_TRUE(r.host->grab().toImage().save(folder + "/add_profile_question.png"));
  r.press(0);
  ASSERT_TRUE(asked.isDone());
  EXPECT_FALSE(asked.get()) << "cancelled";

  // The test answers close the shown dialog in its turn, behind a dialog that is open.
  for (const auto& [answer, expected] : {std::pair{DialogAnswer::confirm, true}, std::pair{DialogAnswer::cancel, false}}) {
    auto blocking = Completion<std::optional<bool>>::from(r.dialogs->showMessage(QStringLiteral("Blocking")));
    r.settle();
    auto answered = Completion<bool>::from(
        askInTurn(*r.dialogs, QStringLiteral("Tip"), QStringLiteral("The cache is corrupted. Clear it?"), {}, answer));
    r.settle();
    EXPECT_FALSE(answered.isDone()) << "a test answer still waits for its turn";
    r.press(1);
    // The fake clock moves only when pumped, so the condition itself settles on each try; waiting
    // alone would not run the closing animation.
    ASSERT_TRUE(test::spinUntil([&] {
      r.settle();
      return answered.isDone();
    }, 3000));
    EXPECT_EQ(answered.get(), expected);
    EXPECT_EQ(r.dialogs->openCount(), 0);
    // A depth of 1 is the home page alone, so the answered dialog's route has left the navigator
    // too.
    EXPECT_EQ(r.navigator->depth(), 1);
  }

  // Nowhere to show it: no.
  r.navigator = nullptr;
  // No settling follows: the question must finish at once, and with false even though the test
  // answer is confirm.
  auto nowhere = Completion<bool>::from(askInTurn(*r.dialogs, QStringLiteral("Tip"), QStringLiteral("t"), {},
                                                  DialogAnswer::confirm));
  ASSERT_TRUE(nowhere.isDone());
  EXPECT_FALSE(nowhere.get());
}

}  // namespace
}  // namespace veldra::shell
