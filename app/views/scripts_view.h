#pragma once
// The override scripts: the list in the user's order (dragged in sort mode), a new script from
// the template, scripts imported from a file or an address, each opened in the editor page,
// where its name is its title. Saving writes the text to the script's own file, named by its
// numeric id alone. Remote scripts sync and change their address from the row's menu. The
// screen never runs a script; a downloaded text is stored only once the user has seen it.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "models/script.h"
#include "state/container/provider.h"

class QTimer;

namespace orvia {
class WidgetThemeContext;
class ContextMenuRegion;
class NullStatusSwitcher;
class OrviaReorderableListView;
struct PopupMenuItem;
}  // namespace orvia

namespace veldra {

class EditorContent;
class Scaffold;
struct ScriptRowLook;

// The text of a new script.
QString scriptTemplate();

// A name without its last extension (a leading dot is no extension).
QString scriptNameStem(const QString& name);
// The last non-empty path segment of an address, empty when there is none.
QString scriptNameOfUrl(const QString& url);

// What the screen asks the user and reaches outside itself; the defaults are the process's.
struct ScriptsViewEnv {
  // A question: true (confirm), false (cancel) or none (dismissed).
  std::function<QCoro::Task<std::optional<bool>>(QString message, manager::MessageOptions options)> showMessage;
  std::function<QCoro::Task<void>(QString message, QString title)> showAlert;
  std::function<void(QString text)> showError;
  // The name dialog with its check; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(std::function<std::optional<QString>(const QString&)> check)> askName;
  // The address dialog: titled, filled with `value`, with `failure` shown under the field while
  // the field holds that value (a download that failed); none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QString title, QString value, std::optional<QString> failure)> askUrl;
  std::function<QCoro::Task<std::optional<manager::PickedFile>>()> pickFile;
  std::function<QCoro::Task<QString>(QString url)> download;
  // Shows a downloaded script's text; true stores it.
  std::function<QCoro::Task<bool>(QString title, QString text)> reviewText;

  static ScriptsViewEnv processDefaults();
};

class ScriptsView : public QWidget {
 public:
  explicit ScriptsView(state::Container& container, QWidget* parent = nullptr);
  // Unset members of `env` take the process's defaults.
  ScriptsView(state::Container& container, ScriptsViewEnv env, QWidget* parent = nullptr);
  ~ScriptsView() override;

  // Opens a script (or a new one) in the editor page.
  void openEditor(std::optional<Script> script);
  // The editor's save: false when no name is given, the name is taken or the file write failed
  // (the editor stays open).
  QCoro::Task<bool> saveFromEditor(QString title, QString text, std::optional<Script> script);
  // Removes the script and its file once the user confirms.
  QCoro::Task<void> handleDelete(Script script);
  // Removes the script and its file.
  QCoro::Task<void> deleteScript(Script script);
  QCoro::Task<void> importFromFile();
  QCoro::Task<void> importFromUrl();
  // Stores `text` as a new script named after `name` (unique label), with `url` when remote.
  QCoro::Task<std::optional<Script>> importText(QString text, QString name, std::optional<QString> url);
  // Writes the script's file; a failure is reported (banner) and gives none.
  QCoro::Task<std::optional<Script>> writeScript(Script script, QString text);
  // Downloads the script again; a failure shows an error and keeps it as it was.
  QCoro::Task<void> syncScript(Script script);
  QCoro::Task<void> editUrl(Script script);
  // The row's menu, empty while the script is updating.
  std::vector<std::shared_ptr<const orvia::PopupMenuItem>> menuItemsOf(const Script& script) const;
  // Opens the row's menu at a global position.
  void openMenu(std::size_t row, QPointF globalPosition);

  Scaffold* scaffold() const { return scaffold_; }
  orvia::OrviaReorderableListView* list() const { return list_; }
  orvia::NullStatusSwitcher* switcher() const { return switcher_; }
  // The rows' labels as shown.
  QStringList shownLabels() const { return shown_; }
  // The trailing text of each row (relative update time, empty while updating).
  QStringList shownTrailing() const;
  // How much of a built row's spinner shows against its update time (0..1; -1: no such row).
  double spinnerShare(const Script& script) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void rebuildBar();
  void tickSpinners();
  AppPath& paths() const;
  std::vector<Script> scripts() const;
  QCoro::Task<bool> leaveEditor(QWidget* page, QString title, QString text, std::optional<Script> script);
  QCoro::Task<void> runSync(Script script);

  state::Container& container_;
  ScriptsViewEnv env_;
  Scaffold* scaffold_;
  orvia::NullStatusSwitcher* switcher_ = nullptr;
  orvia::ContextMenuRegion* menuRegion_ = nullptr;
  orvia::OrviaReorderableListView* list_ = nullptr;
  std::unique_ptr<ScriptRowLook> look_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  QList<Script> rows_;
  QSet<QString> updating_;
  QHash<QString, qint64> switchedAt_;  // on the row look's clock
  qint64 fadeUntil_ = 0;
  Subscription watching_, watchingKeys_, watchingLoading_;
  QStringList shown_;
  QTimer* spinner_ = nullptr;
  QTimer* minute_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace veldra
