// The editor page: read-only and quick-edit forms, dirtiness from the text and the title,
// save once while a save runs, leaving asks only when dirty, the edit transform as one undo
// step, the unavailable state, and the view's find panel, completion popup and theme.

#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QDir>
#include <QSet>

#include <functional>

#include "components/components_test_support.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "kelvo_api/kelvo_editor.h"
#include "orvia_ui/codeedit/undo_history.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/textinput/text_field.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"
#include "state/providers/settings.h"
#include "support/test_support.h"

namespace veldra {
namespace {

// The native buffer counts as ready; texts then live in plain line stores.
struct NativeReady {
  // The old hook is copied in the initializer list, before the body replaces it. `ready` is
  // captured by value, so the hook stays valid after the constructor's argument is gone.
  explicit NativeReady(bool ready = true) : saved(kelvo::editorNativeReady) {
    kelvo::editorNativeReady = [ready] { return ready; };
  }
  // Puts the previous hook back, so one test's answer never reaches the next. Nested guards must
  // end in reverse order, as scopes do, or an older answer would be restored last.
  ~NativeReady() { kelvo::editorNativeReady = saved; }
  std::function<bool()> saved;
};

// One editor page on an 800 by 600 host, driven without a navigator. Members are destroyed in
// reverse order: `host` goes first, then `container`, which the page was built with, and last
// `native`, which gives the readiness hook back. Keep that order when adding members.
struct PageRig {
  // With `ready` false the wait below can't be met, since it needs an available view, so it runs
  // its full two seconds. Its result is dropped on purpose: the constructor returns either way,
  // and tests that need a controller assert it themselves.
  explicit PageRig(EditorPageConfig config, bool ready = true)
      : native(ready), host(orvia::ThemeData::create({})) {
    test::installComponentTexts(&host);
    host.resize(800, 600);
    page = new EditorPage(container, std::move(config), &host);
    page->setGeometry(host.rect());
    host.show();
    // No route animation runs here to end, so the rig reports the settled route by hand, and does
    // it after the host is shown. The wait for a controller follows.
    page->didSettleRoute();
    (void)QTest::qWaitFor([this] { return !page->view()->unavailable() && page->view()->controller() != nullptr; }, 2000);
    QCoreApplication::processEvents();
  }
  orvia::CodeEditController* controller() const { return page->view()->controller(); }
  // Sends one key press per QChar straight to the editor, with key code 0 so that only the event's
  // text counts. It needs no focus and works synchronously, so the text can be checked on the next
  // line. A character outside the basic plane would arrive as two halves, one event each.
  void type(const QString& text) {
    for (QChar c : text) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(page->view()->codeEditor(), &key);
    }
  }
  // For keys that act by their code, such as End or Backspace: a full press and release, unlike
  // `type`, which sends presses carrying only text.
  void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(page->view()->codeEditor(), static_cast<Qt::Key>(key), mods); }
  NativeReady native;
  state::Container container;
  orvia::Theme host;
  EditorPage* page = nullptr;
};

// The folder of the pictures, made when missing.
QString editorShotDir() {
  // The folder lies beside the test binary, so the pictures land in the same place whatever the
  // working directory is.
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  return dir;
}

// Runs `body` on a themed host at the program's widths, light and dark.
void eachEditorShotHost(const std::function<void(orvia::Theme& host, int width, bool dark)>& body) {
  // Four passes: light at 400 and 1280, then dark at 400 and 1280. Each has its own host,
  // destroyed when the pass ends, so `body` must not keep the host or its children.
  for (bool dark : {false, true}) {
    for (int width : {400, 1280}) {
      const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                   orvia::Color::fromArgb(0xFF007AFF));
      orvia::Theme host(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
      test::installComponentTexts(&host);
      // The facts repeat the size given to the host below and are provided before `body` builds
      // anything, so a page can already read the right width class while it is constructed.
      orvia::ViewScope::provide(&host, orvia::ViewFacts{QSizeF(width, 800), orvia::isMobileWidth(width), QSizeF()});
      host.resize(width, 800);
      body(host, width, dark);
    }
  }
}

// A config with neither `onSave` nor `readOnly` gives a read-only page; `LeavingAsksOnlyWhenDirty`
// shows the explicit `readOnly = false` that makes such a page editable.
TEST(EditorPage, ReadOnlyPageHasNoSaveAndFindsWithoutReplace) {
  PageRig rig(EditorPageConfig{.title = QStringLiteral("Preview"), .text = QStringLiteral("a: 1\nb: 2")});
  ASSERT_NE(rig.controller(), nullptr);
  // The title that cannot be edited reads as the bar's title: no border, the bar's style.
  auto* title = dynamic_cast<orvia::TextField*>(rig.page->findChild<QWidget*>(QStringLiteral("editorTitleField")));
  ASSERT_NE(title, nullptr);
  // Compared with a filled optional, so a field that leaves `enabled` unset fails here too.
  EXPECT_EQ(title->config().enabled, std::optional<bool>(false));
  ASSERT_TRUE(title->config().decoration.has_value());
  // Both borders are checked because a disabled field can draw `disabledBorder` in place of
  // `border`.
  for (const auto& border : {title->config().decoration->border, title->config().decoration->disabledBorder})
    EXPECT_EQ(border, std::optional<orvia::InputBorder>(orvia::InputBorder::noBorder()));
  auto* bar = dynamic_cast<orvia::AppBar*>(title->parentWidget());
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(title->config().style.has_value());
  EXPECT_EQ(title->config().style->fontSize, bar->titleStyle().fontSize);
  EXPECT_TRUE(rig.page->readOnly());
  EXPECT_FALSE(rig.page->hasSaveAction());
  rig.type("x");
  EXPECT_EQ(rig.controller()->text(), "a: 1\nb: 2");
  // There is no save callback to run, so the call only has to return and leave the page usable for
  // the steps below.
  rig.page->save();
  // Asks for the replace form; the page being read-only must win over the request, and the panel
  // opens with find alone.
  rig.page->search(true);
  ASSERT_TRUE(rig.page->view()->findController()->isOpen());
  auto* panel = dynamic_cast<FindPanel*>(rig.page->view()->codeEditor()->findPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->showsReplaceRow());
}

// Dirtiness is a comparison with the loaded text and title, not a flag set by the first edit.
// Typing ";" and deleting it therefore ends clean, and a changed title is dirty on its own while
// the text is as loaded.
TEST(EditorPage, DirtinessFollowsTheTextAndTheTitle) {
  bool saved = false;
  PageRig rig(EditorPageConfig{.title = QStringLiteral("rules"),
                               .text = QStringLiteral("const main = (config) => config"),
                               .language = Language::javaScript,
                               .titleEditable = true,
                               .onSave = [&](QWidget*, QString, EditorContent) -> QCoro::Task<void> {
                                 saved = true;
                                 co_return;
                               }});
  ASSERT_NE(rig.controller(), nullptr);
  EXPECT_FALSE(rig.page->barState().dirty);
  rig.key(Qt::Key_End, Qt::ControlModifier);
  rig.type(";");
  EXPECT_TRUE(rig.page->barState().dirty);
  EXPECT_TRUE(rig.page->barState().canUndo);
  rig.key(Qt::Key_Backspace);
  // The same text as loaded is clean again, with history left.
  EXPECT_FALSE(rig.page->barState().dirty);
  rig.page->save();
  EXPECT_FALSE(saved) << "a clean page saves nothing";
  rig.page->setTitleText(QStringLiteral("rules 2"));
  EXPECT_TRUE(rig.page->barState().dirty);
  rig.page->save();
  // Checked with no event loop in between: `save` must run the callback up to its first suspension
  // before it returns.
  EXPECT_TRUE(saved);
}

// Qt's own warnings while a page opens, as the process's message handler sees them.
struct QtWarnings {
  // Qt takes a plain function pointer as its handler, which can carry no object; that is why
  // `record` and its list are static.
  QtWarnings() { previous = qInstallMessageHandler(&QtWarnings::record); }
  ~QtWarnings() { qInstallMessageHandler(previous); }
  static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Keeps everything above debug level, info included. Messages are not passed on to the
    // previous handler, so they don't print while the guard lives.
    if (type != QtDebugMsg) seen() << text;
  }
  // The list outlives the guard and would carry lines from one use to the next, hence the `clear`
  // before a new guard is made.
  static QStringList& seen() {
    static QStringList all;
    return all;
  }
  QtMessageHandler previous;
};

TEST(EditorPage, OpeningConnectsTheTextOnceWithoutQtWarnings) {
  QtWarnings::seen().clear();
  // Installed before the rig, because the connections of interest are made while the page opens.
  QtWarnings warnings;
  PageRig rig(EditorPageConfig{.title = QStringLiteral("t"),
                               .text = QStringLiteral("a: 1"),
                               .onSave = [](QWidget*, QString, EditorContent) -> QCoro::Task<void> { co_return; }});
  ASSERT_NE(rig.controller(), nullptr);
  // Qt prints these words when a unique connection is asked for with a lambda, and then makes no
  // connection. The typed "x" below covers the other half: the change signal does arrive.
  for (const QString& line : QtWarnings::seen()) EXPECT_FALSE(line.contains("unique connections")) << line.toStdString();
  rig.key(Qt::Key_End, Qt::ControlModifier);
  rig.type("x");
  EXPECT_TRUE(rig.page->barState().dirty) << "a text change reaches the bar";
}

TEST(EditorPage, TheEditThatMakesThePageDirtyKeepsTheKeyboardInTheText) {
  PageRig rig(EditorPageConfig{.title = QStringLiteral("t"),
                               .text = QStringLiteral("x"),
                               .onSave = [](QWidget*, QString, EditorContent) -> QCoro::Task<void> { co_return; }});
  ASSERT_NE(rig.controller(), nullptr);
  // A widget gets keyboard focus only in the active window, so this comes before `setFocus`.
  QApplication::setActiveWindow(&rig.host);
  rig.page->view()->codeEditor()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rig.page->view()->codeEditor()->hasFocus(); }, 2000));
  rig.type("y");
  ASSERT_TRUE(rig.page->barState().dirty) << "the bar was built again";
  // This is the check that counts for the keyboard: `type` sends to the editor even without focus,
  // so the text alone would not show a lost one.
  EXPECT_TRUE(rig.page->view()->codeEditor()->hasFocus());
  rig.type("z");
  // The caret starts at 0, so "y" gives "yx" and "z" goes in after it: "yzx". A caret reset by the
  // first edit would give "zyx".
  EXPECT_EQ(rig.controller()->text(), "yzx");
}

TEST(EditorPage, SaveTwiceWhileSavingCallsOnce) {
  int calls = 0;
  // Holds the first save open until the test completes it, so the second call surely falls within
  // the first.
  auto gate = std::make_shared<orvia::RouteFuture<bool>>();
  PageRig rig(EditorPageConfig{.title = QStringLiteral("t"),
                               .text = QStringLiteral("x"),
                               .onSave = [&](QWidget*, QString, EditorContent content) -> QCoro::Task<void> {
                                 ++calls;
                                 EXPECT_EQ(content.readText(), "xy");
                                 co_await *gate;
                               }});
  rig.key(Qt::Key_End);
  rig.type("y");
  rig.page->save();
  EXPECT_TRUE(rig.page->saving());
  // Arrives while `saving()` is true and must be dropped, not queued: `calls` stays 1.
  rig.page->save();
  EXPECT_EQ(calls, 1);
  gate->complete(true);
  (void)QTest::qWaitFor([&] { return !rig.page->saving(); }, 2000);
  EXPECT_FALSE(rig.page->saving());
}

TEST(EditorPage, LeavingAsksOnlyWhenDirty) {
  int asked = 0;
  bool answer = false;
  PageRig rig(EditorPageConfig{.title = QStringLiteral("quick"),
                               .text = QStringLiteral("a"),
                               .onPop = [&](QWidget*, QString, EditorContent) -> QCoro::Task<bool> {
                                 ++asked;
                                 co_return answer;
                               },
                               .readOnly = false});
  EXPECT_FALSE(rig.page->readOnly());
  EXPECT_FALSE(rig.page->hasSaveAction());
  std::optional<bool> result;
  rig.page->handlePop().then([&](const bool& v) { result = v; });
  // Read straight after `then`, without running events: on an unchanged page the answer is already
  // there.
  EXPECT_EQ(result, true);
  EXPECT_EQ(asked, 0) << "an unchanged page never asks";
  rig.type("b");
  result.reset();
  rig.page->handlePop().then([&](const bool& v) { result = v; });
  (void)QTest::qWaitFor([&] { return result.has_value(); }, 2000);
  // The callback's false becomes the result of `handlePop`, which means the page stays.
  EXPECT_EQ(result, false);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(rig.controller()->text(), "ba") << "cancel keeps the text";
}

// The transform runs on the loaded text, but the loaded text remains the measure of dirtiness. The
// page thus opens dirty, and a single undo brings back "[General]" and a clean state.
TEST(EditorPage, EditTransformIsOneUndoableStep) {
  PageRig rig(EditorPageConfig{.title = QStringLiteral("m"),
                               .text = QStringLiteral("[General]"),
                               .language = Language::ini,
                               .edit = [](const QString& text) { return text + QStringLiteral("\nkey = 1"); },
                               .onSave = [](QWidget*, QString, EditorContent) -> QCoro::Task<void> { co_return; }});
  (void)QTest::qWaitFor([&] { return rig.page->barState().dirty; }, 2000);
  EXPECT_EQ(rig.controller()->text(), "[General]\nkey = 1");
  EXPECT_TRUE(rig.page->barState().dirty);
  rig.page->view()->controller()->undoHistory()->undo();
  EXPECT_EQ(rig.controller()->text(), "[General]");
  EXPECT_FALSE(rig.page->barState().dirty);
}

// A loader that fails at once (a file that cannot be read, the worker done before it is
// awaited) fails while the route is still being built: the page closes once it is on the
// stack, and the page below stays.
TEST(EditorPage, ALoadThatFailsAtOnceClosesThePageOnceItIsPushed) {
  NativeReady native;
  state::Container container;
  orvia::ScopedAnimationsDisabled still;
  orvia::Theme host(orvia::ThemeData::create({}));
  test::installComponentTexts(&host);
  host.resize(800, 600);
  auto* navigator = new orvia::Navigator(&host);
  host.setChild(navigator);
  host.show();
  // A plain page underneath, so that closing the failed one leaves a depth of 1.
  navigator->push(std::make_unique<orvia::FadePageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  QPointer<EditorPage> page;
  navigator->push(std::make_unique<orvia::FadePageRoute>([&](QWidget* parent) -> QWidget* {
    EditorPageConfig config{.title = QStringLiteral("bad")};
    // QCoro tasks start at once and this one never suspends, so its null store, the sign of a
    // failed load, is ready before the route's builder returns.
    config.loadDocument = []() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> {
      co_return std::shared_ptr<orvia::TextStore>();
    };
    page = new EditorPage(container, std::move(config), parent);
    return page;
  }));
  EXPECT_TRUE(test::spinUntil([&] { return navigator->depth() == 1; }, 5000)) << "the failed page closes";
  // QPointer turns null when the page is destroyed. That is waited for apart from the depth, as a
  // route can leave the stack before its widget is deleted.
  EXPECT_TRUE(test::spinUntil([&] { return page.isNull(); }, 5000));
}

TEST(EditorPage, UnavailableNativeBufferOpensNothing) {
  PageRig rig(EditorPageConfig{.title = QStringLiteral("x"), .text = QStringLiteral("text")}, false);
  EXPECT_TRUE(rig.page->view()->unavailable());
  EXPECT_EQ(rig.controller(), nullptr);
  EXPECT_FALSE(rig.page->view()->loading());
  std::optional<bool> result;
  // With no document there is nothing to lose, so leaving is allowed at once.
  rig.page->handlePop().then([&](const bool& v) { result = v; });
  EXPECT_EQ(result, true);
}

TEST(EditorPage, ViewSettingsFollowTheGlobalSettings) {
  PageRig rig(EditorPageConfig{.title = QStringLiteral("x"), .text = QStringLiteral("a")});
  // Read before the change, so that 14 to 18 proves an open page follows the setting instead of
  // reading it only when built.
  const int before = rig.page->view()->codeEditor()->textFont().pixelSize();
  rig.container.notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.editorFontSize = EditorFontSize::extraLarge;
    p.editorLineWrap = true;
    return p;
  });
  QCoreApplication::processEvents();
  EXPECT_EQ(before, 14);
  EXPECT_EQ(rig.page->view()->codeEditor()->textFont().pixelSize(), 18);
  EXPECT_TRUE(rig.page->view()->codeEditor()->wordWrap());
}

TEST(EditorView, HighlightThemeRemapsScopesAndFollowsTheScheme) {
  const orvia::ColorScheme dark = orvia::ThemeData::create({.brightness = orvia::Brightness::dark})->colorScheme();
  const orvia::ColorScheme light = orvia::ThemeData::create({})->colorScheme();
  const orvia::HighlightTheme d = editorHighlightTheme(dark, Language::yaml);
  // Scopes are remapped per language: in YAML "attr" takes the colour of "name", and in JSON,
  // below, "keyword" takes that of "literal".
  EXPECT_EQ(d.find("attr")->colour, d.find("name")->colour);
  EXPECT_EQ(d.find("title.class")->colour, QColor("#e6c07b"));
  EXPECT_EQ(d.background, dark.surface.toQColor());
  EXPECT_EQ(d.find("root")->colour, dark.onSurface.toQColor());
  EXPECT_NE(editorHighlightTheme(light, Language::yaml).find("keyword")->colour, d.find("keyword")->colour);
  EXPECT_EQ(editorHighlightTheme(dark, Language::json).find("keyword")->colour, d.find("literal")->colour);
}

TEST(EditorView, FindPanelCounterAndLayout) {
  PageRig rig(EditorPageConfig{.title = QStringLiteral("x"), .text = QStringLiteral("ab ab ab"),
                               .onSave = [](QWidget*, QString, EditorContent) -> QCoro::Task<void> { co_return; }});
  rig.page->search(true);
  auto* panel = dynamic_cast<FindPanel*>(rig.page->view()->codeEditor()->findPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->showsReplaceRow());
  // An empty counter means no query yet; "None" means a query without matches.
  EXPECT_EQ(panel->counterText(), QString());
  rig.page->view()->findController()->setQuery(QStringLiteral("ab"));
  // The matches start at columns 0, 3 and 6, and the first is current as soon as the query is set.
  EXPECT_EQ(panel->counterText(), "1/3");
  rig.page->view()->findController()->setQuery(QStringLiteral("zz"));
  EXPECT_EQ(panel->counterText(), "None");
  // The table from 440 at text scale 1, from 880 at text scale 2.
  const std::tuple<double, int, bool> widths[] = {{1, 439, false}, {1, 440, true}, {2, 879, false}, {2, 880, true}};
  // The threshold grows with the text: 440 times 2 is 880, so 879 at scale 2 still gets the narrow
  // layout.
  for (const auto& [scale, width, wide] : widths) {
    orvia::Scope<orvia::TextScale>::provide(rig.page, orvia::TextScale{scale});
    // Qt sends no resize event for an unchanged size; the second call, one pixel taller, always
    // differs from this one.
    panel->resize(width, panel->height());
    panel->resize(width, panel->height() + 1);  // a resize lays it out again under the new scale
    EXPECT_EQ(panel->wideLayout(), wide) << scale << " " << width;
  }
}

TEST(EditorView, CompletionPopupSizesAndRows) {
  orvia::SuggestionDetails details;
  details.suggestions = {{QStringLiteral("a"), {}, std::nullopt}};
  QFont font;
  font.setPixelSize(14);
  EditorCompletionPopup one(details, font);
  // A single one-letter suggestion still asks for 160 pixels.
  EXPECT_EQ(one.sizeHint().width(), 160);
  EXPECT_EQ(one.rowExtent(), 32);
  font.setPixelSize(20);
  EXPECT_EQ(EditorCompletionPopup(details, font).rowExtent(), 44);
  // Moving the selection below the visible rows scrolls just far enough.
  for (int i = 0; i < 20; ++i) details.suggestions.push_back({QStringLiteral("item%1").arg(i), {}, std::nullopt});
  // An index into 21 rows, the "a" from above being row 0, so this selects "item9".
  details.selected = 10;
  font.setPixelSize(14);
  EditorCompletionPopup many(details, font);
  many.resize(200, 6 * 32 + 12);
  many.show();
  // Works out as 320 + 32 + 12 - 204 = 160, which is five rows of 32. Rows 5 to 10 then show, the
  // selected one last.
  EXPECT_EQ(many.scrollOffset(), 10 * 32 + 32 + 12 - (6 * 32 + 12));
}

// Searched without regard to case, "proxy" occurs twice, both times in the last entry: "PROXY" and
// "proxy group". "proxies" does not match.
const char* kShotYaml =
    "mixed-port: 7890\nallow-lan: true\nmode: rule\n# the DNS section\ndns:\n  enable: true\n  nameserver:\n"
    "    - 223.5.5.5\n    - \"https://dns.example/dns-query\"\nproxies:\n  - {name: a, type: ss, port: 443}\n"
    "rules:\n  - DOMAIN-SUFFIX,example.com,DIRECT\n  - MATCH,PROXY # the rest of the traffic goes through the proxy group\n";

// The editor page with its find panel open, at the program's widths, light and dark.
TEST(ScreenShots, EditorPageWithFindPanelLightAndDark) {
  NativeReady native;
  const QString dir = editorShotDir();
  eachEditorShotHost([&](orvia::Theme& host, int width, bool dark) {
    state::Container c;
    auto* page = new EditorPage(c, EditorPageConfig{.title = QStringLiteral("config.yaml"), .text = QString::fromUtf8(kShotYaml),
                                                    .onSave = [](QWidget*, QString, EditorContent) -> QCoro::Task<void> { co_return; }},
                                &host);
    host.setChild(page);
    host.show();
    page->didSettleRoute();
    (void)QTest::qWaitFor([&] { return page->view()->controller() != nullptr; }, 2000);
    page->search(true);
    page->view()->findController()->setQuery(QStringLiteral("proxy"));
    // Runs from the start of "dns:" over the whole next line to column 8 of "  nameserver:", so
    // the picture shows a selection across several lines.
    page->view()->controller()->setSelection({{4, 0}, {6, 8}});
    // Several rounds, since handling one event can post others, such as a new layout followed by a
    // repaint.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QImage image = host.grab().toImage();
    image.save(dir + QStringLiteral("/editor_page_%1_%2.png").arg(width).arg(dark ? "dark" : "light"));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
    // Every fourth pixel in both directions is sampled. More than 20 colours shows that something
    // was painted; the picture is not compared with a stored one, so its look has to be judged by
    // eye.
    EXPECT_GT(colours.size(), 20) << width << (dark ? " dark" : " light");
  });
}

}  // namespace
}  // namespace veldra
