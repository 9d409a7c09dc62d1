#pragma once
// The test window of the profile screens' program runs: the program's frame with a blank home
// page, the profiles page opened in its sheet over the program's state container, database,
// core manager and the development core, with local HTTPS subscription servers. The window
// itself is built in its own unit; this header stays light for the tests that use it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "base/json_fwd.h"
#include "manager/picker.h"
#include "l10n/app_localizations.h"
#include "models/core_messages.h"
#include "models/profile.h"
#include "models/rule.h"
#include "state/container/provider.h"

namespace orvia {
class InputDialog;
class AlertDialog;
}

namespace veldra {

class AppPath;
class LocalConfigEncryption;
class ProfilesView;
struct ProgramWindow;

namespace {

const AppLocalizations programEn;

template <typename W>
std::vector<W*> allOf(QWidget* root) {
  std::vector<W*> out;
  if (!root) return out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* found = dynamic_cast<W*>(w)) out.push_back(found);
  }
  return out;
}

template <typename W>
W* newestOf(QWidget* root) {
  const auto all = allOf<W>(root);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if ((*it)->isVisible()) return *it;
  }
  return all.empty() ? nullptr : all.back();
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The platform's open and save dialogs as the user answers them: queued paths.
struct QueuedFileDialogs : manager::FileDialogs {
  std::deque<std::optional<QString>> opens;
  std::deque<std::optional<QUrl>> saves;
  QStringList filters;
  std::optional<QUrl> save(const QString&, const QString&) override {
    if (saves.empty()) return std::nullopt;
    auto next = saves.front();
    saves.pop_front();
    return next;
  }
  std::optional<QString> open(const QString&, const QString& filter) override {
    filters << filter;
    if (opens.empty()) return std::nullopt;
    auto next = opens.front();
    opens.pop_front();
    return next;
  }
};

// Puts the program's picker on the queued dialogs for one test and back afterwards.
struct PickerOverride {
  std::shared_ptr<QueuedFileDialogs> dialogs = std::make_shared<QueuedFileDialogs>();
  std::shared_ptr<manager::FileDialogs> keptDialogs;
  std::function<QCoro::Task<QString>()> keptFolder;
  QTemporaryDir folder;
  PickerOverride() {
    auto& picker = manager::Picker::instance();
    keptDialogs = picker.dialogs;
    keptFolder = picker.startFolder;
    picker.dialogs = dialogs;
    const QString path = folder.path();
    picker.startFolder = [path]() -> QCoro::Task<QString> { co_return path; };
  }
  ~PickerOverride() {
    auto& picker = manager::Picker::instance();
    picker.dialogs = keptDialogs;
    picker.startFolder = keptFolder;
  }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
};

}  // namespace

// The newest shown alert under `root`, its texts joined, and a press on its action of that label.
orvia::AlertDialog* shownAlert(QWidget* root);
QString alertText(orvia::AlertDialog* alert);
bool pressAlert(orvia::AlertDialog* alert, const QString& label);

// The test window: /custom.yaml serves `importedText()`; /sub/N a subscription with the group
// "SubN" whose used figure grows with each fetch (a 500 while `failing`); `nodesUrl()` a
// proxy provider over plain HTTP.
class EditorProgram {
 public:
  explicit EditorProgram(QSize windowSize = QSize(1280, 800), bool darkTheme = false);
  ~EditorProgram();

 private:
  std::unique_ptr<ProgramWindow> impl_;

 public:
  QWidget*& home;
  std::shared_ptr<state::Container>& c;
  std::atomic<bool>& failing;
  std::atomic<int>& fetches;
  std::atomic<int>& nodesServed;
  QSize size;
  bool dark;

  // The program's window.
  QWidget* window() const;
  void settle();
  void wait(int ms);
  QString importUrl() const;
  // A picture served over HTTPS; `name` tells addresses apart.
  QString iconUrl(const QString& name) const;
  QString subUrl(int n) const;
  std::optional<Profile> profileWithUrl(const QString& url);
  // Types the lines into the focused editor as the keyboard would, Return between them.
  void type(QWidget* editor, const QStringList& lines);
  // Whether the core runs a group of that name.
  bool coreHasGroup(const QString& name);
  ProfilesView* openProfilesSheet();
  orvia::InputDialog* input();
  // Types into the dialog's field as one edit, then presses its submit button.
  void answer(orvia::InputDialog* dialog, const QString& text);
  std::optional<Profile> profile(qint64 id);
  QList<Rule> rules(qint64 id);
  // Sets the profile up in the core again and reads back the configuration the core runs (a
  // custom profile's compiled file).
  Json running();
  QStringList runningRules();
  // The configuration the development core builds for a file or subscription profile (its
  // file with the set-up's overlay laid over it, as the set-up hands it to the core and the
  // preview shows it): its rules in order.
  QStringList builtRules(qint64 id);
  // Waits until the widget stands still in the window (sheets and pages slide in).
  void waitStill(QWidget* widget);
  // Saves the window's picture under "screens/" beside the test program; the number of colours.
  int shoot(const QString& name, QWidget* moving = nullptr);
  // `shoot`, then the same state in the other theme and at 400 px wide (suffixed "_dark",
  // "_400", …); the window is put back as it was.
  int shootEveryLook(const QString& name, QWidget* moving = nullptr);

  // The banners and alerts the window showed, in order.
  QStringList banners() const;
  AppPath& paths() const;
  QString rootFilePath(const QString& name) const;
  LocalConfigEncryption* encryption() const;
  // The providers the running core reports.
  QList<ExternalProvider> externalProviders();
  // What /custom.yaml serves: two proxies, two groups, four rules of which one names a group
  // the file lacks.
  static QByteArray importedText();
  // A plain HTTP address the core fetches from itself: each fetch serves one proxy more
  // (n0 … nN after N fetches), counted in `nodesServed`.
  QString nodesUrl() const;
};

}  // namespace veldra
