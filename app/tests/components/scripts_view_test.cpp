// The scripts screen over a real database and scripts folder: names from files and addresses,
// unique labels, files named by the id alone, the editor's save with the name dialog and its
// refusals, delete, imports (a bad file, a failed download that keeps the address, a download
// stored only once reviewed), sync and address changes that fail without a trace, and the
// list's rows, menu, sort mode and empty state.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "actions/actions_test_support.h"
#include "actions/resource_action.h"
#include "components/components_test_support.h"
#include "components/page_scaffold.h"
#include "database/scripts_dao.h"
#include "l10n/date_format.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/null_status.h"
#include "state/collections/resources.h"
#include "state/providers/progress.h"
#include "state/global_state.h"
#include "views/scripts_view.h"
#include "database/database.h"
#include "kelvo_api/kelvo_lib.h"
#include "orvia_ui/codeedit/code_edit_controller.h"
#include "orvia_ui/codeedit/code_editor.h"
#include "orvia_ui/codeedit/find_controller.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "pages/editor_page.h"
#include "components/text_scale_probe.h"
#include "pages/editor_view.h"
#include <QKeyEvent>
#include <QTest>
#include "orvia_ui/textinput/text_field.h"

namespace veldra {
namespace {

using test::runSync;

// A question's answers and the asks seen, in order.
struct Asked {
  QStringList messages;
  std::deque<std::optional<bool>> answers;
  QStringList alerts;
  QStringList names;  // what the name dialog's check said, per probe
  std::deque<std::optional<QString>> nameAnswers;
  struct Url {
    QString title, value;
    std::optional<QString> failure;
  };
  QList<Url> urls;
  std::deque<std::optional<QString>> urlAnswers;
  std::optional<manager::PickedFile> picked;
  QStringList downloads;
  std::function<QString(QString)> download = [](QString) -> QString { throw MessageException("offline"); };
  QStringList reviewed;
  bool review = true;
};

ScriptsViewEnv envOf(Asked& a) {
  ScriptsViewEnv env;
  env.showMessage = [&a](QString message, manager::MessageOptions) -> QCoro::Task<std::optional<bool>> {
    a.messages << message;
    std::optional<bool> answer;
    if (!a.answers.empty()) {
      answer = a.answers.front();
      a.answers.pop_front();
    }
    co_return answer;
  };
  env.showAlert = [&a](QString message, QString) -> QCoro::Task<void> {
    a.alerts << message;
    co_return;
  };
  env.showError = [&a](QString text) { a.alerts << text; };
  env.askName = [&a](std::function<std::optional<QString>(const QString&)> check) -> QCoro::Task<std::optional<QString>> {
    for (const QString& probe : {QStringLiteral(" "), QStringLiteral("taken"), QStringLiteral("free")})
      a.names << check(probe).value_or(QStringLiteral("ok"));
    std::optional<QString> answer;
    if (!a.nameAnswers.empty()) {
      answer = a.nameAnswers.front();
      a.nameAnswers.pop_front();
    }
    co_return answer;
  };
  env.askUrl = [&a](QString title, QString value, std::optional<QString> failure) -> QCoro::Task<std::optional<QString>> {
    a.urls << Asked::Url{title, value, failure};
    std::optional<QString> answer;
    if (!a.urlAnswers.empty()) {
      answer = a.urlAnswers.front();
      a.urlAnswers.pop_front();
    }
    co_return answer;
  };
  env.pickFile = [&a]() -> QCoro::Task<std::optional<manager::PickedFile>> {
    auto picked = a.picked;  // a copy: co_return moves lvalues
    co_return picked;
  };
  env.download = [&a](QString url) -> QCoro::Task<QString> {
    a.downloads << url;
    co_return a.download(url);
  };
  env.reviewText = [&a](QString, QString text) -> QCoro::Task<bool> {
    a.reviewed << text;
    co_return a.review;
  };
  return env;
}

struct ScriptsRig {
  test::ActionsRig rig;
  Asked asked;
  Subscription keep;
  orvia::Theme* theme;
  ScriptsView* view = nullptr;

  ScriptsRig() {
    keep = c().listen(state::scriptsProvider, [](const auto&, const auto&) {});
    const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(800, 600), false, QSizeF()});
    theme->resize(800, 600);
    view = new ScriptsView(c(), envOf(asked), theme);
    theme->setChild(view);
    theme->show();
    settle();
  }
  ~ScriptsRig() {
    settle();
    delete theme;
  }
  state::Container& c() { return rig.c(); }
  state::Scripts& scripts() { return c().notifier(state::scriptsProvider); }
  QList<Script> stored() {
    settle();
    const std::vector<Script> rows = runSync(rig.db->scriptsDao().query().get());
    return QList<Script>(rows.begin(), rows.end());
  }
  void settle() {
    EXPECT_TRUE(test::spinUntil([&] { return scripts().pendingWrites() == 0 && !c().read(state::scriptsProvider).isLoading(); }));
    QApplication::processEvents();
  }
  Script byLabel(const QString& label) {
    for (const Script& s : stored())
      if (s.label == label) return s;
    ADD_FAILURE() << "no script " << label.toStdString();
    return {};
  }
  QString fileOf(const Script& s) { return runSync(s.path(*rig.paths)); }
  QString textOf(const Script& s) { return runSync(s.content(*rig.paths)).value_or(QStringLiteral("<none>")); }
  QStringList labels() {
    QStringList out;
    for (const Script& s : scripts().value()) out << s.label;
    return out;
  }
};

// The editor page under `root` (the page has no meta-object of its own to look it up by).
EditorPage* editorPageIn(QWidget* root) {
  if (!root) return nullptr;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* page = dynamic_cast<EditorPage*>(w)) return page;
  return nullptr;
}

QStringList menuLabels(const std::vector<orvia::PopupMenuItemPtr>& items) {
  QStringList out;
  for (const auto& i : items) out << i->label;
  return out;
}

TEST(ScriptNames, StemsAndAddressSegments) {
  const std::vector<std::pair<QString, QString>> stems{
      {"rules.js", "rules"}, {"a.b.js", "a.b"}, {".hidden", ".hidden"}, {"plain", "plain"}, {"", ""}};
  for (const auto& [name, stem] : stems) EXPECT_EQ(scriptNameStem(name), stem) << name.toStdString();
  const std::vector<std::pair<QString, QString>> urls{{"https://x.org/a/b.js", "b.js"},
                                                      {"https://x.org/a/dir/", "dir"},
                                                      {"https://x.org/a//", "a"},
                                                      {"https://x.org", ""},
                                                      {"https://x.org/", ""},
                                                      {"https://x.org/p%20q.js?x=1", "p q.js"},
                                                      {"::not a url", ""}};
  for (const auto& [url, name] : urls) EXPECT_EQ(scriptNameOfUrl(url), name) << url.toStdString();
}

TEST(ScriptsScreen, ImportsGetUniqueLabelsAndFilesNamedByTheId) {
  ScriptsRig r;
  for (int i = 0; i < 3; ++i) runSync(r.view->importText(QStringLiteral("// %1").arg(i), QStringLiteral("rules.js"), std::nullopt));
  runSync(r.view->importText("x", "", QStringLiteral("https://h.example/")));
  EXPECT_EQ(r.labels(), (QStringList{"rules", "rules(1)", "rules(2)", "Script"}));
  ASSERT_EQ(r.stored().size(), 4);
  const QStringList labels{"rules", "rules(1)", "rules(2)"};
  for (qsizetype i = 0; i < 3; ++i) {
    const Script s = r.byLabel(labels[i]);
    EXPECT_EQ(QFileInfo(r.fileOf(s)).fileName(), QString::number(s.id) + ".js");
    EXPECT_EQ(r.textOf(s), QStringLiteral("// %1").arg(i)) << "stored unchanged";
    EXPECT_FALSE(s.url.has_value());
  }
  EXPECT_EQ(r.byLabel("Script").url, QStringLiteral("https://h.example/"));
}

TEST(ScriptsScreen, SaveAsksForAMissingNameAndRefusesATakenOne) {
  ScriptsRig r;
  const Script taken = *runSync(r.view->importText("t", "taken.js", std::nullopt));

  // An empty title asks for a name; cancelling writes nothing and keeps the editor open.
  r.asked.nameAnswers = {std::nullopt};
  EXPECT_FALSE(runSync(r.view->saveFromEditor("  ", "body", std::nullopt)));
  const AppLocalizations t;
  EXPECT_EQ(r.asked.names, (QStringList{t.emptyTip(t.name()), t.existsTip(t.name()), "ok"}));
  EXPECT_EQ(r.stored().size(), 1);

  // A name from the dialog saves the text under the new id.
  r.asked.nameAnswers = {QStringLiteral("fresh")};
  EXPECT_TRUE(runSync(r.view->saveFromEditor("", "const main = (c) => c", std::nullopt)));
  ASSERT_EQ(r.stored().size(), 2);
  const Script fresh = r.byLabel("fresh");
  EXPECT_EQ(r.textOf(fresh), "const main = (c) => c");

  // Another script's label is refused with an alert; the script's own label is fine.
  EXPECT_FALSE(runSync(r.view->saveFromEditor(" taken ", "changed", fresh)));
  EXPECT_EQ(r.asked.alerts, (QStringList{t.existsTip(t.name())}));
  EXPECT_EQ(r.textOf(fresh), "const main = (c) => c") << "nothing written";
  EXPECT_TRUE(runSync(r.view->saveFromEditor("taken", "mine", taken)));
  const Script renamed = r.byLabel("taken");
  EXPECT_EQ(renamed.id, taken.id);
  EXPECT_EQ(r.textOf(renamed), "mine");
  EXPECT_EQ(QFileInfo(r.fileOf(renamed)).fileName(), QString::number(taken.id) + ".js");
}

// A write that fails is said in a banner; the editor's save answers false so the page stays open
// with its text, and an import stores no row for a file it could not write.
TEST(ScriptsScreen, AFailedFileWriteIsReportedAndKeepsTheEditorOpen) {
  ScriptsRig r;
  const Script kept = *runSync(r.view->importText("old", "kept.js", std::nullopt));
  const QDateTime storedTime = r.byLabel("kept").lastUpdateTime;
  const QString folder = QFileInfo(r.fileOf(kept)).absolutePath();
  // The scripts folder turns into a plain file: no write below it can succeed.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  const qsizetype before = r.rig.banners.size();
  EXPECT_FALSE(runSync(r.view->saveFromEditor("kept", "new", kept))) << "the editor would close";
  EXPECT_EQ(r.rig.banners.size(), before + 1) << "the failed save said nothing";
  EXPECT_EQ(r.byLabel("kept").lastUpdateTime, storedTime) << "the row took a save that failed";

  EXPECT_FALSE(runSync(r.view->importText("x", "other.js", std::nullopt)).has_value());
  EXPECT_EQ(r.rig.banners.size(), before + 2) << "the failed import said nothing";
  EXPECT_EQ(r.labels(), QStringList{"kept"});
}

TEST(ScriptsScreen, DeleteAsksThenDropsTheRowAndTheFile) {
  ScriptsRig r;
  const Script s = *runSync(r.view->importText("t", "a.js", std::nullopt));
  const QString file = r.fileOf(s);
  ASSERT_TRUE(QFile::exists(file));
  r.asked.answers = {false};
  runSync(r.view->handleDelete(s));
  EXPECT_EQ(r.labels(), QStringList{"a"});
  r.asked.answers = {true};
  auto task = r.view->handleDelete(s);
  // The row goes before the database write completes.
  EXPECT_TRUE(test::spinUntil([&] { return r.labels().isEmpty(); }));
  runSync(std::move(task));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(r.stored().isEmpty());
}

TEST(ScriptsScreen, FileImportDecodesStrictUtf8) {
  ScriptsRig r;
  QTemporaryDir dir;
  const QString good = dir.filePath("good.js"), bad = dir.filePath("bad.js");
  for (const auto& [path, bytes] : {std::pair{good, QByteArray("// caf\xc3\xa9")}, std::pair{bad, QByteArray("// caf\xe9")}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  r.asked.picked = manager::PickedFile{bad};
  runSync(r.view->importFromFile());
  EXPECT_TRUE(r.stored().isEmpty()) << "not UTF-8: nothing stored";
  EXPECT_EQ(r.rig.banners.size(), 1);
  r.asked.picked.reset();
  runSync(r.view->importFromFile());
  EXPECT_TRUE(r.stored().isEmpty()) << "a cancelled pick";
  r.asked.picked = manager::PickedFile{good};
  runSync(r.view->importFromFile());
  const QList<Script> stored = r.stored();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].label, "good");
  EXPECT_EQ(r.textOf(stored[0]), QString::fromUtf8("// caf\xc3\xa9"));
}

TEST(ScriptsScreen, UrlImportKeepsAFailedAddressAndStoresOnlyAReviewedText) {
  ScriptsRig r;
  const AppLocalizations t;
  // A failed download comes back to the field with its error; cancelling there stores nothing.
  r.asked.urlAnswers = {QStringLiteral("https://h.example/dir/x.js"), std::nullopt};
  runSync(r.view->importFromUrl());
  ASSERT_EQ(r.asked.urls.size(), 2);
  EXPECT_EQ(r.asked.urls[0].title, t.importUrl());
  EXPECT_EQ(r.asked.urls[0].value, "");
  EXPECT_EQ(r.asked.urls[1].value, "https://h.example/dir/x.js");
  EXPECT_EQ(r.asked.urls[1].failure, QStringLiteral("offline"));
  EXPECT_TRUE(r.stored().isEmpty());

  // A text the user declines after reading it is not stored.
  r.asked.download = [](QString) { return QStringLiteral("const main = (c) => c"); };
  r.asked.review = false;
  r.asked.urlAnswers = {QStringLiteral("https://h.example/dir/x.js")};
  runSync(r.view->importFromUrl());
  EXPECT_EQ(r.asked.reviewed, QStringList{"const main = (c) => c"});
  EXPECT_TRUE(r.stored().isEmpty());

  r.asked.review = true;
  r.asked.urlAnswers = {QStringLiteral("https://h.example/dir/")};
  runSync(r.view->importFromUrl());
  const QList<Script> stored = r.stored();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].label, "dir");
  EXPECT_EQ(stored[0].url, QStringLiteral("https://h.example/dir/"));
  EXPECT_EQ(r.textOf(stored[0]), "const main = (c) => c");
}

// A plain http address is refused before anything is fetched: the field comes back with the
// address and the refusal under it, and nothing is stored.
TEST(ScriptsScreen, APlainHttpAddressIsRefusedBesideItsField) {
  test::ActionsRig rig;
  Asked asked;
  ScriptsViewEnv env = envOf(asked);
  env.download = {};  // the screen's own download
  asked.urlAnswers = {QStringLiteral("http://127.0.0.1:1/a.js"), std::nullopt};
  auto* theme = new orvia::Theme(orvia::ThemeData::create({}));
  std::unique_ptr<orvia::Theme> owner(theme);
  test::installComponentTexts(theme);
  auto* view = new ScriptsView(rig.c(), env, theme);
  theme->setChild(view);
  runSync(view->importFromUrl());
  ASSERT_EQ(asked.urls.size(), 2);
  EXPECT_EQ(asked.urls[1].value, QStringLiteral("http://127.0.0.1:1/a.js")) << "the address stays in the field";
  ASSERT_TRUE(asked.urls[1].failure.has_value());
  EXPECT_FALSE(asked.urls[1].failure->isEmpty());
  EXPECT_TRUE(asked.reviewed.isEmpty()) << "nothing was fetched to review";
  EXPECT_TRUE(runSync(rig.db->scriptsDao().query().get()).empty());
}

// The screen as the first page of a 1280 × 800 navigator in `theme`; null until it is built.
ScriptsView* pushScriptsView(orvia::Theme* theme, state::Container& c, ScriptsViewEnv env) {
  orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(1280, 800), false, QSizeF()});
  theme->resize(1280, 800);
  auto* navigator = new orvia::Navigator(theme);
  theme->setChild(navigator);
  theme->show();
  auto view = std::make_shared<ScriptsView*>(nullptr);
  navigator->push(std::make_unique<orvia::CardPageRoute>([&c, env, view](QWidget* parent) {
    *view = new ScriptsView(c, env, parent);
    return *view;
  }));
  test::spinUntil([&] { return *view != nullptr; });
  return *view;
}

// A stored script whose file is not UTF-8 fails the editor's loader: the "Tip" alert names
// the failure, the page closes and the file is left as it was.
TEST(ScriptsScreen, AScriptFileThatIsNotUtf8ClosesTheEditorWithATipAndStaysUnwritten) {
  if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
  test::ActionsRig rig;
  QStringList alerts;
  state::GlobalState::instance().setDialogs(
      {[&](const QString& text, bool) { alerts << text; }, [&](const QString& title, const QString& text) { alerts << title + u'\n' + text; }, {}});
  Asked asked;
  orvia::ScopedAnimationsDisabled still;
  auto* theme = new orvia::Theme(orvia::ThemeData::create({}));
  std::unique_ptr<orvia::Theme> owner(theme);
  test::installComponentTexts(theme);
  ScriptsView* view = pushScriptsView(theme, rig.c(), envOf(asked));
  ASSERT_TRUE(test::spinUntil([&] { return view != nullptr; }));
  const Script script = *runSync(view->importText(QStringLiteral("x"), QStringLiteral("bad.js"), std::nullopt));
  const QString file = runSync(script.path(*rig.paths));
  const QByteArray bytes("// caf\xe9 \xff", 10);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  view->openEditor(script);
  ASSERT_TRUE(test::spinUntil([&] { return !alerts.isEmpty(); }, 5000));
  EXPECT_TRUE(alerts.front().startsWith(AppLocalizations().tip())) << alerts.front().toStdString();
  EXPECT_TRUE(test::spinUntil([&] { return editorPageIn(theme) == nullptr; }, 5000)) << "the page closes";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes) << "nothing written";
  state::GlobalState::instance().setDialogs({});
}

TEST(ScriptsScreen, FailedSyncAndAddressChangeKeepTheScript) {
  ScriptsRig r;
  // Nothing listens on port 1: the download fails at once.
  const Script s = *runSync(r.view->importText("old", "a.js", QStringLiteral("https://127.0.0.1:1/a.js")));
  runSync(r.view->syncScript(s));
  EXPECT_EQ(r.rig.banners.size(), 1);
  r.asked.urlAnswers = {QStringLiteral("https://127.0.0.1:1/b.js")};
  runSync(r.view->editUrl(s));
  ASSERT_EQ(r.asked.urls.size(), 1);
  EXPECT_EQ(r.asked.urls[0].value, "https://127.0.0.1:1/a.js");
  EXPECT_EQ(r.rig.banners.size(), 2);
  const QList<Script> stored = r.stored();
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored[0].url, QStringLiteral("https://127.0.0.1:1/a.js")) << "the new address needs a good download";
  EXPECT_EQ(r.textOf(stored[0]), "old");
  EXPECT_TRUE(r.c().read(state::updatingKeysProvider).isEmpty());
}

// A script written as a user writes it: a new one from the template in the editor page, typed
// edits with completions taken by the keyboard and by a click on the popup, replace all from
// the find panel, undo back to the template and redo, leaving asked (staying keeps the text),
// saved under a name, renamed in the editor's title, an edit discarded on leaving, and read
// again after a restart: the file under the scripts folder, named by the id, holds exactly the
// saved text.
TEST(ScriptsScreen, AScriptFromTheTemplateEditedSavedRenamedAndReadAfterARestart) {
  // The editor's text lives in the native library's rope, as in the program.
  if (!kelvo::isKelvoLibInitialized()) runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
  test::ActionsRig rig;
  Asked asked;
  orvia::ScopedAnimationsDisabled still;
  const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF));
  auto* theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
  std::unique_ptr<orvia::Theme> owner(theme);
  test::installComponentTexts(theme);
  ScriptsView* view = pushScriptsView(theme, rig.c(), envOf(asked));
  ASSERT_TRUE(test::spinUntil([&] { return view != nullptr && view->isVisible(); }));
  auto openPage = [&](std::optional<Script> script) -> EditorPage* {
    view->openEditor(script);
    EXPECT_TRUE(test::spinUntil([&] {
      auto* p = editorPageIn(theme);
      return p && p->isVisible() && p->view()->controller() && p->view()->codeEditor();
    }));
    return editorPageIn(theme);
  };
  EditorPage* page = openPage(std::nullopt);
  ASSERT_NE(page, nullptr);
  orvia::CodeEditController* text = page->view()->controller();
  orvia::CodeEditor* editor = page->view()->codeEditor();
  const QString tmpl = text->text();
  ASSERT_TRUE(tmpl.startsWith(QStringLiteral("const main = (config) => {")));
  editor->setFocus();

  // After the opening line: a completion taken with Enter, a member taken by a click.
  text->setCaret(orvia::TextPos{0, int(text->line(0).size())});
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, QStringLiteral("consol"));
  ASSERT_TRUE(editor->suggestions().has_value());
  ASSERT_FALSE(editor->suggestions()->suggestions.empty());
  EXPECT_EQ(editor->suggestions()->suggestions.front().label, QStringLiteral("console"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(text->line(1).endsWith(QStringLiteral("console"))) << text->line(1).toStdString();
  QTest::keyClicks(editor, QStringLiteral(".lo"));
  ASSERT_TRUE(test::spinUntil([&] { return editor->suggestionPopup() && editor->suggestionPopup()->isVisible(); }));
  auto* popup = dynamic_cast<EditorCompletionPopup*>(editor->suggestionPopup());
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(editor->suggestions()->suggestions.front().label, QStringLiteral("log"));
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(popup->width() / 2, 6 + popup->rowExtent() / 2));
  // The member is a call snippet: the caret lands between its parentheses.
  EXPECT_TRUE(text->line(1).endsWith(QStringLiteral("console.log()"))) << text->line(1).toStdString();
  EXPECT_EQ(text->selection().caret.column, int(text->line(1).size()) - 1);
  QTest::keyClicks(editor, QStringLiteral("config.mode"));
  QTest::keyClick(editor, Qt::Key_Escape);
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClicks(editor, QStringLiteral(";"));
  EXPECT_EQ(text->line(1).trimmed(), QStringLiteral("console.log(config.mode);"));

  // Replace all from the find panel: "config" becomes "cfg" everywhere, as one step.
  page->search(true);
  orvia::FindController* find = page->view()->findController();
  auto* panel = dynamic_cast<FindPanel*>(editor->findPanel());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->showsReplaceRow());
  auto typeInto = [](orvia::TextField* field, const QString& typed) {
    field->activeEditor()->setFocus();
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(field->activeEditor(), &key);
  };
  typeInto(panel->findField(), QStringLiteral("config"));
  EXPECT_EQ(find->matches().size(), 3U) << "the template's two and the typed one";
  typeInto(panel->replaceField(), QStringLiteral("cfg"));
  EXPECT_EQ(find->replacement(), QStringLiteral("cfg"));
  find->replaceAll();
  const QString edited = text->text();
  EXPECT_FALSE(edited.contains(QStringLiteral("config")));
  EXPECT_EQ(edited.count(QStringLiteral("cfg")), 3);
  EXPECT_TRUE(page->isDirty());

  // Undo all the way back to the template, and redo all of it.
  editor->setFocus();
  for (int i = 0; i < 40 && text->text() != tmpl; ++i) QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(text->text(), tmpl);
  EXPECT_FALSE(page->isDirty());
  for (int i = 0; i < 40 && text->text() != edited; ++i) QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(text->text(), edited);

  // Leaving asks; dismissing the question stays with the text.
  asked.answers = {std::nullopt};
  auto leaving = page->handlePop();
  ASSERT_TRUE(test::spinUntil([&] { return leaving.isDone(); }));
  EXPECT_FALSE(leaving.value());
  EXPECT_EQ(asked.messages.size(), 1);
  EXPECT_EQ(text->text(), edited);

  // Saved: the name dialog names it; the page closes.
  asked.nameAnswers = {QStringLiteral("greeting")};
  page->save();
  ASSERT_TRUE(test::spinUntil([&] { return editorPageIn(theme) == nullptr; }));
  ASSERT_TRUE(test::spinUntil([&] { return rig.c().notifier(state::scriptsProvider).pendingWrites() == 0; }));
  std::vector<Script> rows = runSync(rig.db->scriptsDao().query().get());
  ASSERT_EQ(rows.size(), 1U);
  const Script saved = rows[0];
  EXPECT_EQ(saved.label, "greeting");

  // Renamed in the editor's title and saved again: the same id and file.
  page = openPage(saved);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->view()->controller()->text(), edited);
  page->setTitleText(QStringLiteral("hello"));
  page->save();
  ASSERT_TRUE(test::spinUntil([&] { return editorPageIn(theme) == nullptr; }));
  ASSERT_TRUE(test::spinUntil([&] { return rig.c().notifier(state::scriptsProvider).pendingWrites() == 0; }));

  // Leaving with an edit and answering "Cancel" discards it: the page closes, the file is as saved.
  rows = runSync(rig.db->scriptsDao().query().get());
  ASSERT_EQ(rows.size(), 1U);
  page = openPage(rows[0]);
  ASSERT_NE(page, nullptr);
  page->view()->codeEditor()->setFocus();
  QTest::keyClicks(page->view()->codeEditor(), QStringLiteral("// lost"));
  ASSERT_TRUE(page->isDirty());
  asked.answers = {false};
  (void)orvia::Navigator::of(view)->maybePop();
  ASSERT_TRUE(test::spinUntil([&] { return editorPageIn(theme) == nullptr; })) << "discarded, the page closes";
  EXPECT_EQ(asked.messages.size(), 2);
  owner.reset();

  // A restart: a new connection to the database and the scripts folder.
  Database reopened(rig.root.filePath("database.sqlite"), rig.encryption.get());
  rows = runSync(reopened.scriptsDao().query().get());
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].id, saved.id);
  EXPECT_EQ(rows[0].label, "hello");
  const QString file = runSync(rows[0].path(*rig.paths));
  EXPECT_EQ(QFileInfo(file).fileName(), QString::number(saved.id) + ".js");
  EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(runSync(saved.path(*rig.paths))).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), edited);
}

TEST(ScriptsScreen, RowsMenusSortingAndEmptyState) {
  ScriptsRig r;
  EXPECT_EQ(r.view->switcher()->slot(), orvia::NullStatusSlot::empty);
  const Script local = *runSync(r.view->importText("l", "local.js", std::nullopt));
  r.settle();
  EXPECT_FALSE(r.view->scaffold()->config().sortable) << "one script: no sort mode";
  const Script remote = *runSync(r.view->importText("r", "remote.js", QStringLiteral("https://h.example/r.js")));
  r.settle();
  EXPECT_TRUE(r.view->scaffold()->config().sortable);
  EXPECT_TRUE(test::spinUntil([&] { return r.view->switcher()->slot() == orvia::NullStatusSlot::content; }));
  EXPECT_EQ(r.view->shownLabels(), (QStringList{"local", "remote"}));
  EXPECT_EQ(r.view->list()->options().itemCount, 2u);
  EXPECT_EQ(r.view->shownTrailing(), (QStringList{getLastUpdateTimeDesc(local.lastUpdateTime, true),
                                                  getLastUpdateTimeDesc(remote.lastUpdateTime, true)}));
  EXPECT_FALSE(r.view->shownTrailing().front().isEmpty());

  const AppLocalizations t;
  EXPECT_EQ(menuLabels(r.view->menuItemsOf(local)), (QStringList{t.edit(), t.delete_()}));
  EXPECT_EQ(menuLabels(r.view->menuItemsOf(remote)), (QStringList{t.edit(), t.url(), t.sync(), t.delete_()}));
  EXPECT_TRUE(r.view->menuItemsOf(remote).back()->destructive);

  // A running sync: a spinner in place of the time and no menu.
  // The spinner and the time cross-fade over 300 ms each way.
  auto& keys = r.c().notifier(state::updatingKeysProvider);
  EXPECT_TRUE(test::spinUntil([&] { return r.view->spinnerShare(remote) == 0.0; }));
  QElapsedTimer since;
  since.start();
  const qint64 token = keys.start(remote.updatingKey());
  QApplication::processEvents();
  const double rising = r.view->spinnerShare(remote);
  if (since.elapsed() < 250) EXPECT_LT(rising, 1.0) << "not switched at once";
  EXPECT_GE(rising, 0.0);
  EXPECT_TRUE(r.view->menuItemsOf(remote).empty());
  EXPECT_EQ(r.view->shownTrailing().back(), "");
  EXPECT_TRUE(test::spinUntil([&] { return r.view->spinnerShare(remote) == 1.0; }, 2000));
  EXPECT_GE(since.elapsed(), 290) << "took the cross-fade's time";
  since.restart();
  keys.stop(remote.updatingKey(), token);
  QApplication::processEvents();
  if (since.elapsed() < 250) EXPECT_GT(r.view->spinnerShare(remote), 0.0) << "fades out";
  EXPECT_FALSE(r.view->shownTrailing().back().isEmpty());
  EXPECT_TRUE(test::spinUntil([&] { return r.view->spinnerShare(remote) == 0.0; }, 2000));

  // A drop reorders the collection.
  r.view->list()->options().onReorderItem(1, 0);
  r.settle();
  EXPECT_EQ(r.labels(), (QStringList{"remote", "local"}));
  EXPECT_EQ(r.view->shownLabels(), (QStringList{"remote", "local"}));
}

// The painted rows take the frame's text scale: taller at 140 %, live, as a list opened there.
TEST(ScriptsScreen, RowsFollowTheTextScale) {
  ScriptsRig r;
  (void)runSync(r.view->importText("l", "local.js", std::nullopt));
  r.settle();
  test::ScaledHosts hosts;
  test::expectFollowsTextScale({
      .name = "scripts",
      .open = [&](double scale) -> QWidget* {
        if (scale == 1.0) return r.theme;  // the rig's list, opened at 100 %
        return hosts.open(scale, QSize(800, 600), [&](QWidget* h) { return new ScriptsView(r.c(), envOf(r.asked), h); }, r.theme->data());
      },
      .measure = [](QWidget* host) -> std::vector<double> { return {test::rowHeightOf(test::childOf<ScriptsView>(host)->list())}; },
  });
}

}  // namespace
}  // namespace veldra
