#pragma once
// The override scripts: the list in the user's order, a new script from the template, and each
// script opened in the editor page, where its name is its title. Saving writes the text to the
// script's own file, named by its numeric id. The screen never runs a script.

#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "base/subscription.h"
#include "models/script.h"
#include "state/container/provider.h"

namespace veldra {

class EditorContent;
class Scaffold;

// The text of a new script.
QString scriptTemplate();

class ScriptsView : public QWidget {
 public:
  explicit ScriptsView(state::Container& container, QWidget* parent = nullptr);
  ~ScriptsView() override;

  // Opens a script (or a new one) in the editor page.
  void openEditor(std::optional<Script> script);
  // The editor's save: false when the name is empty or taken (the editor stays open).
  QCoro::Task<bool> saveFromEditor(QString title, QString text, std::optional<Script> script);
  // Removes the script and its file.
  QCoro::Task<void> deleteScript(Script script);
  Scaffold* scaffold() const { return scaffold_; }
  // The rows' labels as shown.
  QStringList shownLabels() const { return shown_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QCoro::Task<bool> leaveEditor(QWidget* page, QString title, QString text, std::optional<Script> script);

  state::Container& container_;
  Scaffold* scaffold_;
  Subscription watching_;
  QStringList shown_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The interim settings page's row that opens the scripts screen.
QWidget* SettingsScriptsItem(state::Container& container, QWidget* parent = nullptr);

}  // namespace veldra
