#pragma once
// The application inside the program's top-level window: the entry's steps (preferences
// store, failure texts, native library, bootstrap, HTTP overrides, root), the process's
// manager layers and the hooks the runtime actions reach, the in-application log list, and
// the start-up error page when start-up failed.
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "manager/tray_hooks.h"
#include "shell/app_entry.h"
#include "shell/application.h"
#include "state/global_state.h"

namespace veldra::manager {
class Dialogs;
}

namespace veldra::shell {

class InitErrorScreen;

// How confirmations are answered. `ask` leaves them to the user; the other two exist for the
// program's process tests only (the runner sets them from VELDRA_TEST_DIALOG_ANSWER).
enum class DialogAnswer { ask, confirm, cancel };

// One question of the program itself (the corrupted cache, "Add profile"), asked through the
// dialogs service in its turn; true only when confirmed. `content` builds what the dialog shows
// in place of `text`. A test answer still shows the dialog in its turn, then closes it with
// that answer, so the questions of the process tests take the same road as the user's.
QCoro::Task<bool> askInTurn(manager::Dialogs& dialogs, QString title, QString text,
                            std::function<QWidget*()> content = {}, DialogAnswer answer = DialogAnswer::ask);

// The text of a question about an address, with the address underlined in `primary`.
QLabel* addressQuestionLabel(const QString& text, const QString& url, const QColor& primary);

// What the tray's items and the global hot keys run in the program, over `container`.
manager::DesktopActionHooks desktopActionHooks(state::Container& container);

struct HostOptions {
  // The program's top-level window; the host fills it and shows it through the window glue.
  QWidget* window = nullptr;
  QStringList arguments;
  DialogAnswer dialogs = DialogAnswer::ask;
  state::PackageInfo packageInfo;
  // Ends the process; default: flush and leave with the code.
  std::function<void(int code)> exitProcess;
  // The layers another part of the program builds (locale, theme, window, application
  // state, core, connectivity); the host adds its own.
  ManagerFactories managers;
};

class AppHost {
 public:
  explicit AppHost(HostOptions options);
  ~AppHost();
  AppHost(const AppHost&) = delete;
  AppHost& operator=(const AppHost&) = delete;

  // The entry. Never throws: a failed start shows the error page.
  QCoro::Task<void> run();
  // A later launch's arguments: the window comes to the front and links go to the inbox.
  void receiveLaunch(const QStringList& arguments);
  // The desktop asks the program to end (session end, SIGTERM): the exit sequence.
  void requestExit();

  Application* root() const { return root_; }
  QWidget* errorApp() const { return errorApp_; }
  // The start-up page's application shown from the first frame until the root is placed.
  QWidget* startupApp() const { return startupApp_; }
  InitErrorScreen* errorScreen() const;
  state::Container* container() const { return container_.get(); }
  Bootstrap* bootstrap() const { return bootstrap_.get(); }

 private:
  QCoro::Task<void> start();
  void showRoot();
  void showError(const QString& error, const QString& trace);
  void installProcessHooks();
  ManagerFactories processManagers();
  QCoro::Task<bool> confirm(QString title, QString text, std::function<QWidget*()> content = {});
  void exitProcess(int code);
  void placeInWindow(QWidget* widget);

  HostOptions options_;
  std::unique_ptr<Bootstrap> bootstrap_;
  std::shared_ptr<state::Container> container_;
  QPointer<Application> root_;
  QPointer<QWidget> errorApp_;
  QPointer<QWidget> startupApp_;  // the start-up page's application until the root replaces it
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::shell
