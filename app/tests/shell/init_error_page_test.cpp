// The start-up error page: what it copies, how long its notice stays, and what its buttons
// allow while the data is being cleared.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>

#include "base/clock.h"
#include "base/completion.h"
#include "base/file_utils.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/runtime/text_scale.h"
#include "shell/init_error_page.h"
#include "support/test_support.h"

using namespace veldra;
using namespace veldra::shell;
using namespace veldra::test;

namespace {

struct ErrorPageRig {
  FakeClock clock;
  ScopedClock scoped{clock};
  QStringList calls;
  QString clipboard;
  bool confirm = true;
  std::optional<Completion<>> clearGate;
  bool clearFails = false;
  std::unique_ptr<orvia::OrviaApp> app;

  ErrorPageRig() {
    AppLocalizations::load(Locale{QStringLiteral("en")});
    InitErrorActions actions;
    actions.confirm = [this](QString title, QString text) -> QCoro::Task<bool> {
      calls << "ask " + title + "|" + text;
      co_return confirm;
    };
    actions.clearData = [this]() -> QCoro::Task<void> {
      calls << "clear";
      if (clearGate) co_await clearGate->wait();
      if (clearFails) throw FileSystemException("disk full", "database.sqlite");
    };
    actions.exit = [this]() -> QCoro::Task<void> {
      calls << "exit";
      co_return;
    };
    actions.setClipboard = [this](const QString& text) { clipboard = text; };
    app.reset(makeInitErrorApp("Database is locked", "at start-up step \"profiles\"", actions));
    app->resize(680, 580);
  }
  InitErrorScreen& screen() { return *initErrorScreenOf(app.get()); }
};

}  // namespace

TEST(InitErrorPage, CopyPutsBothSectionsOnTheClipboardAndTheNoticeRestartsOnASecondCopy) {
  ErrorPageRig rig;
  ASSERT_NE(initErrorScreenOf(rig.app.get()), nullptr);
  rig.screen().copy();
  EXPECT_EQ(rig.clipboard,
            "=== ERROR ===\nDatabase is locked\n\n=== STACK TRACE ===\nat start-up step \"profiles\"");
  EXPECT_EQ(rig.screen().notice(), QString("Copied successfully"));
  rig.clock.advance(Millis(3000));
  rig.screen().copy();
  rig.clock.advance(Millis(3000));
  EXPECT_TRUE(rig.screen().notice().has_value()) << "still shown 6 s after the first copy";
  rig.clock.advance(Millis(1000));
  EXPECT_FALSE(rig.screen().notice().has_value()) << "hidden 4 s after the second copy";
}

TEST(InitErrorPage, WhileClearingOnlyCopyWorksAndSuccessExits) {
  ErrorPageRig rig;
  rig.clearGate.emplace();
  auto clearing = Completion<>::from(rig.screen().clearData());
  EXPECT_EQ(rig.calls, (QStringList{"ask Clear data|" + AppLocalizations().clearDataAndExitTip(), "clear"}));
  EXPECT_TRUE(rig.screen().busy());
  EXPECT_FALSE(rig.screen().clearButton()->isEnabled());
  EXPECT_FALSE(rig.screen().exitButton()->isEnabled());
  EXPECT_TRUE(rig.screen().copyButton()->isEnabled());
  rig.screen().copy();
  EXPECT_FALSE(rig.clipboard.isEmpty());
  rig.clearGate->complete();
  spinUntil([&] { return clearing.isDone(); }, 2000);
  EXPECT_EQ(rig.calls.last(), "exit");
}

TEST(InitErrorPage, FailedClearingShowsWhyAndReleasesTheButtons) {
  ErrorPageRig rig;
  rig.clearFails = true;
  runSync(rig.screen().clearData());
  EXPECT_FALSE(rig.calls.contains("exit"));
  EXPECT_FALSE(rig.screen().busy());
  EXPECT_TRUE(rig.screen().clearButton()->isEnabled());
  EXPECT_TRUE(rig.screen().exitButton()->isEnabled());
  EXPECT_EQ(rig.screen().notice(), QString("Couldn't clear the data: disk full"));
}

TEST(InitErrorPage, CancelledQuestionClearsNothing) {
  ErrorPageRig rig;
  rig.confirm = false;
  runSync(rig.screen().clearData());
  EXPECT_EQ(rig.calls.size(), 1);
  EXPECT_FALSE(rig.screen().busy());
}

TEST(InitErrorPage, RendersItsPageForReview) {
  ErrorPageRig rig;
  rig.app->show();
  QApplication::processEvents();
  const QImage shot = rig.app->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(680, 580));
  const QString folder = QStringLiteral(VELDRA_OUT_DIR "/../tests/shell");
  QDir().mkpath(folder);
  EXPECT_TRUE(shot.save(folder + "/init_error_page.png"));
}

// The page's texts are laid out at the text scale the frame publishes, and follow a change of it.
TEST(InitErrorPage, TheTextsFollowTheTextScaleLive) {
  ErrorPageRig rig;
  const auto heights = [&] {
    std::vector<double> out;
    for (const QLabel* label : rig.screen().findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) out.push_back(QFontMetricsF(label->font()).height());
    }
    return out;
  };
  const std::vector<double> plain = heights();
  ASSERT_GE(plain.size(), 4u) << "the title, the tip and the two section titles";
  orvia::Scope<orvia::TextScale>::provide(&rig.screen(), orvia::TextScale{1.4});
  const std::vector<double> scaled = heights();
  ASSERT_EQ(scaled.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(scaled[i] / plain[i], 1.4, 0.1) << i;
  orvia::Scope<orvia::TextScale>::provide(&rig.screen(), orvia::TextScale{1.0});
  EXPECT_EQ(heights(), plain);
}
