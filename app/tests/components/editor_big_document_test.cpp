// A 100,000-line, 5 MB YAML file in the editor page's read-only form, held in the native rope as
// the program holds it: it opens, scrolls to its end and back by keyboard and scrollbar, finds a
// term typed into the find panel (count, selection and caret on the match, the match brought into
// view), and no key, paste, input method commit or replace changes it. Pictures at the program's
// widths, light and dark, go to "screens/".
#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>

#include "components/components_test_support.h"
#include "kelvo_api/kelvo_lib.h"
#include "orvia_ui/codeedit/find_controller.h"
#include "support/test_support.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/textinput/field_line_edit.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "pages/editor_page.h"
#include "pages/editor_view.h"

namespace veldra {
namespace {

constexpr int kLines = 100'000;
constexpr int kNeedleEvery = 997;  // lines holding the term: 0, 997, 1994, …

// About 50 bytes a line; the term "needle" sits in a comment on every 997th line and on the last.
QString bigYaml() {
  QString text;
  text.reserve(5'200'000);
  for (int i = 0; i < kLines; ++i) {
    QString line;
    switch (i % 4) {
      case 0: line = QStringLiteral("  - name: \"proxy-node-%1 hk premium line 0001\"").arg(i, 6, 10, QChar(u'0')); break;
      case 1: line = QStringLiteral("    type: ss # shadowsocks over tcp and udp is ok!"); break;
      case 2: line = QStringLiteral("    server: server-%1.proxy.example.com # eu-1").arg(i, 6, 10, QChar(u'0')); break;
      default: line = QStringLiteral("    port: %1 # the port of the server node!!").arg(10000 + i % 50000); break;
    }
    if (i == 0) line = QStringLiteral("proxies: # needle");
    else if (i % kNeedleEvery == 0 || i == kLines - 1) line += QStringLiteral(" # needle");
    text += line;
    if (i != kLines - 1) text += QLatin1Char('\n');
  }
  return text;
}

int expectedNeedles() {
  int n = 0;
  for (int i = 0; i < kLines; ++i) n += (i % kNeedleEvery == 0 || i == kLines - 1) ? 1 : 0;
  return n;
}

int colourCount(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  return colours.size();
}

// The file on disk and the page's loader reading it as the program's pages do.
struct BigFile {
  BigFile() {
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    text = bigYaml();
    path = dir.filePath(QStringLiteral("big.yaml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
  }
  EditorDocumentLoader loader() const {
    return [path = path]() -> QCoro::Task<std::shared_ptr<orvia::TextStore>> {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) co_return std::shared_ptr<orvia::TextStore>();
      co_return co_await textDocumentFromBytes(file.readAll());
    };
  }
  QTemporaryDir dir;
  QString path;
  QString text;
};

struct BigPage {
  BigPage(const BigFile& file, bool dark, QSize size)
      : host(orvia::ThemeData::create(orvia::ThemeDataParams{
            .colorScheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                    orvia::Color::fromArgb(0xFF007AFF))})) {
    test::installComponentTexts(&host);
    orvia::ViewScope::provide(&host, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    host.resize(size);
    page = new EditorPage(container, EditorPageConfig{.title = QStringLiteral("big.yaml"), .loadDocument = file.loader()}, &host);
    host.setChild(page);
    host.show();
    QApplication::setActiveWindow(&host);
    page->didSettleRoute();
    opened = QTest::qWaitFor([this] { return page->view()->controller() != nullptr; }, 20000);
    QCoreApplication::processEvents();
  }
  orvia::CodeEditor* editor() const { return page->view()->codeEditor(); }
  orvia::CodeEditController* controller() const { return page->view()->controller(); }
  orvia::FindController* find() const { return page->view()->findController(); }
  // The last document line shows inside the viewport.
  bool lastLineVisible() const {
    const auto rect = editor()->positionRect({kLines - 1, 0});
    return rect && editor()->viewport()->rect().contains(rect->center().toPoint());
  }
  bool lineVisible(int line) const {
    const auto rect = editor()->positionRect({line, 0});
    return rect && editor()->viewport()->rect().contains(rect->center().toPoint());
  }
  QImage shoot(const QString& name) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QImage image = host.grab().toImage();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
  }
  state::Container container;
  orvia::Theme host;
  EditorPage* page = nullptr;
  bool opened = false;
};

TEST(EditorBigDocument, OpensReadOnlyScrollsFindsAndStaysUnchanged) {
  BigFile file;
  ASSERT_EQ(file.text.count(QLatin1Char('\n')) + 1, kLines);
  ASSERT_GT(file.text.toUtf8().size(), 4'500'000);
  BigPage rig(file, false, QSize(1280, 800));
  ASSERT_TRUE(rig.opened) << "the page never showed the document";
  ASSERT_TRUE(kelvo::isKelvoLibInitialized());
  ASSERT_EQ(dynamic_cast<const orvia::LineTextStore*>(&rig.controller()->store()), nullptr) << "not the native rope";
  EXPECT_TRUE(rig.page->readOnly());
  EXPECT_FALSE(rig.page->hasSaveAction());
  EXPECT_TRUE(rig.editor()->isReadOnly());
  ASSERT_EQ(rig.controller()->lineCount(), kLines);
  EXPECT_EQ(rig.controller()->store().line(kLines - 1), file.text.section(QLatin1Char('\n'), -1));
  EXPECT_EQ(rig.editor()->topLine(), 0);

  // Scrolling: the keyboard to the end and back, then the scrollbar to the end and back.
  rig.editor()->setFocus();
  QTest::keyClick(rig.editor(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(rig.controller()->selection().caret.line, kLines - 1);
  EXPECT_TRUE(rig.lastLineVisible()) << "top line " << rig.editor()->topLine();
  QTest::keyClick(rig.editor(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(rig.controller()->selection().caret, (orvia::TextPos{0, 0}));
  EXPECT_EQ(rig.editor()->topLine(), 0);
  QScrollBar* bar = rig.editor()->verticalScrollBar();
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  EXPECT_TRUE(rig.lastLineVisible()) << "top line " << rig.editor()->topLine();
  EXPECT_GT(colourCount(rig.editor()->viewport()->grab().toImage()), 4) << "the end of the document painted nothing";
  bar->setValue(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.editor()->topLine(), 0);

  // Find by keyboard: Control+F, the term typed into the panel's field.
  QTest::keyClick(rig.editor(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(rig.find()->isOpen()) << "Control+F did not open the find panel";
  auto* panel = dynamic_cast<FindPanel*>(rig.editor()->findPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->showsReplaceRow());
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->findField()->editor()->hasFocus(); }, 2000)) << "the find field has no focus";
  QTest::keyClicks(panel->findField()->editor(), QStringLiteral("NEEDLE"));
  const int needles = expectedNeedles();
  ASSERT_EQ(static_cast<int>(rig.find()->matches().size()), needles) << "find is case-insensitive by default";
  EXPECT_EQ(panel->counterText(), QStringLiteral("1/%1").arg(needles));
  const auto onMatch = [&](int index) {
    const orvia::FindMatch& match = rig.find()->matches().at(index);
    const orvia::TextSelection selection = rig.controller()->selection();
    EXPECT_EQ(selection.start(), match.start) << "match " << index;
    EXPECT_EQ(selection.end(), match.end) << "match " << index;
    EXPECT_EQ(rig.controller()->store().slice(match.start, match.end), QStringLiteral("needle"));
    EXPECT_TRUE(rig.lineVisible(match.start.line)) << "match " << index << " on line " << match.start.line << " is out of view";
  };
  ASSERT_EQ(rig.find()->current(), 0);
  // Enter selects the current match, then goes on; Shift+Enter goes back, from the first
  // wrapping to the last, on the last line.
  QTest::keyClick(panel->findField()->editor(), Qt::Key_Return);
  EXPECT_EQ(rig.find()->current(), 0);
  onMatch(0);
  QTest::keyClick(panel->findField()->editor(), Qt::Key_Return);
  EXPECT_EQ(rig.find()->current(), 1);
  onMatch(1);
  EXPECT_EQ(rig.find()->matches().at(1).start.line, kNeedleEvery);
  QTest::keyClick(panel->findField()->editor(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(panel->findField()->editor(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(rig.find()->current(), needles - 1);
  onMatch(needles - 1);
  EXPECT_EQ(rig.find()->matches().back().start.line, kLines - 1);
  EXPECT_EQ(panel->counterText(), QStringLiteral("%1/%1").arg(needles));

  // Nothing writes: typing, deleting, new lines, tabs, paste, cut, undo, an input method commit,
  // and the replace form (Control+H shows no replace row on a read-only page).
  rig.editor()->setFocus();
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  QTest::keyClicks(rig.editor(), QStringLiteral("typed"));
  for (const auto& [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
           {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier},
           {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_V, Qt::ControlModifier},
           {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Backspace, Qt::ControlModifier}}) {
    QTest::keyClick(rig.editor(), key, mods);
  }
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("committed"));
  QCoreApplication::sendEvent(rig.editor(), &commit);
  QTest::keyClick(rig.editor(), Qt::Key_H, Qt::ControlModifier);
  EXPECT_FALSE(panel->showsReplaceRow());
  EXPECT_FALSE(rig.controller()->modified());
  EXPECT_FALSE(rig.page->isDirty());
  EXPECT_FALSE(rig.page->barState().canUndo);
  EXPECT_EQ(rig.controller()->lineCount(), kLines);
  EXPECT_TRUE(rig.controller()->text() == file.text) << "the read-only document changed";
}

// The found term in the middle of the document, at the program's widths, light and dark.
TEST(EditorBigDocument, ScreenShotsOfAFoundTermLightAndDark) {
  BigFile file;
  for (bool dark : {false, true}) {
    for (int width : {400, 1280}) {
      BigPage rig(file, dark, QSize(width, 800));
      ASSERT_TRUE(rig.opened);
      rig.page->search(false);
      rig.find()->setQuery(QStringLiteral("needle"));
      for (int i = 0; i < 200 && rig.find()->current() != 50; ++i) rig.find()->next();
      ASSERT_EQ(rig.find()->current(), 50);
      // The match shows whole, also where the line is wider than a phone.
      const orvia::FindMatch match = rig.find()->matches().at(50);
      const auto from = rig.editor()->positionRect(match.start), to = rig.editor()->positionRect(match.end);
      ASSERT_TRUE(from && to);
      EXPECT_TRUE(rig.editor()->viewport()->rect().contains(from->center().toPoint())) << width;
      EXPECT_TRUE(rig.editor()->viewport()->rect().contains(to->center().toPoint())) << width;
      const QImage image = rig.shoot(QStringLiteral("editor_big_yaml_%1_%2").arg(width).arg(dark ? "dark" : "light"));
      EXPECT_GT(colourCount(image), 20) << width << (dark ? " dark" : " light");
    }
  }
}

// An edit inside one line is applied to the line as the store read it, not read again from the
// rope (a 10 MB line took longer than a keystroke to read), and columns count as code points
// only where the line holds a surrogate pair: after each edit the store reads as the rope does.
TEST(EditorRopeStore, EditsInsideALineKeepTheStoreAsTheRopeReads) {
  if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
  ASSERT_TRUE(kelvo::isKelvoLibInitialized());
  const QString face = QString::fromUcs4(U"\U0001F600");
  const std::shared_ptr<orvia::TextStore> store =
      makeTextDocument(QStringLiteral("plain line\nwith ") + face + QStringLiteral(" face\nlast"));
  ASSERT_EQ(dynamic_cast<const orvia::LineTextStore*>(store.get()), nullptr) << "not the native rope";
  struct Edit {
    orvia::TextPos from, to;
    QString text;
  };
  const std::vector<Edit> edits{
      {{0, 5}, {0, 5}, "new "}, {{1, 8}, {1, 8}, "x"},         {{1, 4}, {1, 7}, face},     {{2, 4}, {2, 4}, " one"},
      {{0, 0}, {0, 3}, ""},     {{1, 0}, {1, 0}, face + face}, {{0, 2}, {1, 2}, "joined"}, {{0, 1}, {0, 1}, "a\nb"},
  };
  for (const Edit& e : edits) {
    (void)store->line(e.from.line);  // the store holds the line when it is edited
    store->replace(e.from, e.to, e.text);
    SCOPED_TRACE(e.text.toStdString());
    // The text is the rope's own; the lines are the store's.
    const QStringList lines = store->text().split(u'\n');
    ASSERT_EQ(store->lineCount(), lines.size());
    for (int i = 0; i < store->lineCount(); ++i) EXPECT_EQ(store->line(i), lines[i]) << i;
  }
}

// A file's bytes become a document only when they are UTF-8: in one call up to 256 KiB, in
// chunks above it (a character cut by a chunk's end still reads whole); other bytes fail the
// open instead of reading with replacement characters.
TEST(EditorRopeStore, BytesOpenOnlyAsUtf8WhateverTheirSize) {
  if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
  const QByteArray euro = QStringLiteral("\u20AC").toUtf8();  // three bytes
  QByteArray across(256 * 1024 - 1, 'a');  // the euro sign spans the first chunk's end
  across += euro + QByteArray(10, 'b');
  QByteArray latin1Big(300 * 1024, 'c');
  latin1Big += "caf\xE9";
  const struct {
    const char* name;
    QByteArray bytes;
    bool opens;
  } cases[] = {
      {"small UTF-8", "key: " + euro, true},
      {"small Latin-1", "caf\xE9: 1", false},
      {"large UTF-8 cut inside a character", across, true},
      {"large Latin-1", latin1Big, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<orvia::TextStore> store;
    std::optional<kelvo::EditorOpenErrorKind> failure;
    try {
      store = test::runSync(textDocumentFromBytes(c.bytes));
    } catch (const kelvo::EditorOpenError& e) {
      failure = e.kind();
    }
    if (c.opens) {
      ASSERT_TRUE(store);
      EXPECT_EQ(store->text(), QString::fromUtf8(c.bytes));
    } else {
      EXPECT_EQ(failure, kelvo::EditorOpenErrorKind::notUtf8);
    }
  }
}

}  // namespace
}  // namespace veldra
