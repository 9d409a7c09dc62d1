#pragma once
// The start-up error page: shown instead of the application when start-up failed. It shows
// the error and where it happened and offers copy, clear data and exit. It has a fixed theme
// and reads nothing from the settings or the state container.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "base/clock.h"
#include "lifetime/lifetime.h"

class QLabel;

namespace orvia {
class LabelButton;
class OrviaApp;
}  // namespace orvia

namespace veldra::shell {

struct InitErrorActions {
  // Removes the preferences, the database and the profiles; throws on failure.
  std::function<QCoro::Task<void>()> clearData;
  std::function<QCoro::Task<void>()> exit;
  // The clear-data question (title, text); true when confirmed. Empty: the page's dialog.
  std::function<QCoro::Task<bool>(QString title, QString text)> confirm;
  // Where copies go; empty: the system clipboard.
  std::function<void(const QString&)> setClipboard;
};

// The text the clipboard receives.
QString initErrorClipboardText(const QString& error, const QString& stackTrace);

class InitErrorScreen : public QWidget {
 public:
  static constexpr double kMaxContentWidth = 720;
  static constexpr Millis kNoticeTime{4000};
  static constexpr int kNoticeFadeMs = 200;

  InitErrorScreen(QString error, QString stackTrace, InitErrorActions actions, QWidget* parent = nullptr);
  ~InitErrorScreen() override;

  void copy();
  // The confirmation, then the clearing; on success the exit action.
  QCoro::Task<void> clearData();
  QCoro::Task<void> exit();

  bool busy() const { return busy_; }
  // The notice now shown (none when hidden).
  std::optional<QString> notice() const;
  orvia::LabelButton* clearButton() const { return clear_; }
  orvia::LabelButton* copyButton() const { return copy_; }
  orvia::LabelButton* exitButton() const { return exit_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showNotice(const QString& text);
  void hideNotice();
  void setBusy(bool busy);
  void placeNotice();
  QCoro::Task<bool> askToClear();

  QString error_;
  QString stackTrace_;
  InitErrorActions actions_;
  bool busy_ = false;
  QLabel* notice_ = nullptr;
  bool noticeShown_ = false;
  TimerHandle noticeTimer_;
  orvia::LabelButton* clear_ = nullptr;
  orvia::LabelButton* copy_ = nullptr;
  orvia::LabelButton* exit_ = nullptr;
  Lifetime lifetime_;  // last: ends first
};

// The whole error application: the kit's frame titled "VELDRA" with themes seeded from the
// opaque blue 0xFF007AFF, the theme following the system, and the screen as its only page.
orvia::OrviaApp* makeInitErrorApp(QString error, QString stackTrace, InitErrorActions actions,
                                  QWidget* parent = nullptr);
// The screen inside an error application made by makeInitErrorApp (null before it is built).
InitErrorScreen* initErrorScreenOf(QWidget* app);

}  // namespace veldra::shell
