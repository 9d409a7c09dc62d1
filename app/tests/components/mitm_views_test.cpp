// The MITM exchange screens: the texts and the hexadecimal dump, the body notes, the exchange
// menu's entries and module lines, a loaded exchange's page and the module editor's save. The
// screens over the development core are in mitm_screens_test.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "actions/actions_test_support.h"
#include "base/completion.h"
#include "base/exceptions.h"
#include "components/components_test_support.h"
#include "components/mitm_views_test_support.h"
#include "components/page_scaffold.h"
#include "components/record/detail_tabs.h"
#include "components/record/record_copy.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_rpc_client.h"
#include "core/sealed_data.h"
#include "database/database.h"
#include "database/mitm_modules_dao.h"
#include "state/collections/profiles.h"
#include "state/collections/resources.h"
#include "kelvo_api/kelvo_lib.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "manager/dialogs.h"
#include "manager/picker.h"
#include "mitm/mitm_test_support.h"
#include "mitm/module_lines.h"
#include "mitm/module_translator.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "state/providers/mitm_readers.h"
#include "state/providers/route_tracker.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "support/test_support.h"
#include "views/connection/tracker_info_detail_view.h"
#include "views/mitm/mitm_body_section.h"
#include "views/mitm/mitm_exchange_menu.h"
#include "views/mitm/mitm_exchange_texts.h"
#include "views/mitm/mitm_exchanges_view.h"
#include "views/mitm/mitm_module_editor.h"

using namespace veldra;
using namespace mitm_views_test;
using test::spinUntil;

TEST(MitmTexts, PathsDurationsStatusAndRuleLabels) {
  const AppLocalizations l10n;
  EXPECT_EQ(mitmPathOf("http://host?a=1"), "/?a=1");
  EXPECT_EQ(mitmPathOf("http://host/x/y"), "/x/y");
  EXPECT_EQ(mitmPathOf("not a url"), "not a url");
  for (const auto& [ms, text] : std::vector<std::pair<qint64, QString>>{
           {0, "0 ms"}, {999, "999 ms"}, {1000, "1.0 s"}, {1500, "1.5 s"}, {1949, "1.9 s"}, {61250, "61.3 s"}}) {
    EXPECT_EQ(mitmMillis(ms), text) << ms;
  }
  EXPECT_EQ(mitmStatusText(l10n, true, 0), "In progress");
  EXPECT_EQ(mitmStatusText(l10n, false, 0), "");
  EXPECT_EQ(mitmStatusText(l10n, true, 204), "204");
  EXPECT_EQ(mitmActionLabel(l10n, {"map-local", "response", ""}), "Map local");
  EXPECT_EQ(mitmActionLabel(l10n, {"x-custom", "", ""}), "x-custom");
  EXPECT_EQ(mitmPhaseLabel(l10n, "response"), "Response");
  EXPECT_EQ(mitmPhaseLabel(l10n, "early"), "early");
}

TEST(MitmHex, LinesOffsetsAndBytesPerLine) {
  QByteArray twenty;
  for (int i = 0; i < 20; ++i) twenty.append(char('a' + i));
  EXPECT_EQ(mitmHexLine(twenty, 0, 16),
            "000000  61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70  abcdefghijklmnop");
  // The second line: 4 bytes, 12 gaps of three blanks, one blank, 4 characters.
  EXPECT_EQ(mitmHexLine(twenty, 16, 16), "000010  71 72 73 74 " + QString(36, ' ') + " qrst");
  EXPECT_EQ(mitmHexLine(test::bytesOf({0x41, 0x00, 0x7F}), 0, 4), "000000  41 00 7f     A..");
  EXPECT_EQ(mitmHexOffsetDigits(20), 6);
  EXPECT_EQ(mitmHexOffsetDigits(0xFFFFFF), 6);
  EXPECT_EQ(mitmHexOffsetDigits(16777216), 7);
  // Wide enough for 16 (6 + 64 + 3 = 73 characters of 8 px + 32 margin), then 12, 8, else 4.
  EXPECT_EQ(mitmHexPerLine(32 + 73 * 8, 8, 20), 16);
  EXPECT_EQ(mitmHexPerLine(32 + 73 * 8 - 1, 8, 20), 12);
  EXPECT_EQ(mitmHexPerLine(32 + 41 * 8, 8, 20), 8);
  EXPECT_EQ(mitmHexPerLine(100, 8, 20), 4) << "4 even when it does not fit";
}

// The hexadecimal lines are read by keys: Tab in focuses the first line in view, the arrows
// move down them, and the line the keyboard is on shows the kit's ring, clear of the text, which
// keeps the page's margin; a theme change paints the lines in the new colours.
TEST(MitmHex, TheKeyboardsLineShowsTheKitsRingAndFollowsTheTheme) {
  orvia::RemoteFocusAdapter keys(false);  // as the frame has: focus moved by keys is tracked
  MitmShotHost h(false, {1280, 800});
  MitmBodyContent content;
  content.kind = MitmBodyKind::binary;
  content.bytes = QByteArray(400, 'a');
  auto* hex = h.host(new MitmHexView("Response body", content, h.theme));
  mitmSettle();
  orvia::OrviaListView& list = *hex->list();
  h.theme->activateWindow();
  QApplication::setActiveWindow(h.theme);
  QApplication::processEvents();
  list.clearFocus();  // the window's activation may have given it the focus already
  list.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(list.hasFocus());
  ASSERT_EQ(list.focusedIndex(), std::optional<std::size_t>(0));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(&list, &down);
  ASSERT_EQ(list.focusedIndex(), std::optional<std::size_t>(1));
  mitmSettle();
  const QRect row = list.itemRect(1)->toAlignedRect();
  const auto schemeColours = [&] {
    const orvia::ColorScheme scheme = orvia::colorSchemeOf(orvia::WidgetThemeContext(hex));
    return std::pair{orvia::focusRingSide(scheme).color.toQColor(), scheme.onSurface.toQColor()};
  };
  const auto [ring, text] = schemeColours();
  const QImage focused = list.grab().toImage();
  h.shoot(QStringLiteral("mitm_hex_ring"));
  list.clearFocus();
  mitmSettle();
  const QImage unfocused = list.grab().toImage();
  EXPECT_GT(test::pixelsOfColour(focused, row, ring) - test::pixelsOfColour(unfocused, row, ring), 2 * row.width());
  // The text starts 16 in from the page's edge, inside the ring (2 wide at the row's edge).
  const QPoint inList = list.mapTo(hex, QPoint(0, 0));
  const QColor ground = unfocused.pixelColor(row.left(), row.center().y());
  int firstInk = -1;
  for (int x = row.left(); x <= row.right() && firstInk < 0; ++x) {
    for (int y = row.top(); y <= row.bottom() && firstInk < 0; ++y) {
      if (std::abs(unfocused.pixelColor(x, y).lightness() - ground.lightness()) > 60) firstInk = x;
    }
  }
  ASSERT_GE(firstInk, 0);
  EXPECT_GE(inList.x() + firstInk, 16);
  EXPECT_LE(inList.x() + firstInk, 20);

  h.theme->setData(orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::dark, orvia::Color::fromArgb(0xFF007AFF))}));
  const QColor darkText = schemeColours().second;
  ASSERT_NE(darkText.rgb(), text.rgb());
  EXPECT_TRUE(spinUntil([&] {
    const QImage now = list.grab().toImage();
    return test::pixelsOfColour(now, row, darkText) > 20;
  })) << "the lines are painted again in the dark scheme's colours";
}

TEST(MitmBodyNotes, FooterLinesFollowHowTheBodyWasRead) {
  const AppLocalizations l10n;
  MitmBodyContent c;
  c.bytes = "x";
  EXPECT_FALSE(mitmBodyFooter(l10n, c));
  c.truncated = true;
  c.format = MitmBodyFormat::protobuf;
  EXPECT_EQ(*mitmBodyFooter(l10n, c), l10n.httpBodyTruncated() + "\n" + l10n.httpBodyProtobufGuess());
  c.encoding = "br";
  EXPECT_EQ(*mitmBodyFooter(l10n, c), "Could not decode br, so this is the data as it was sent.");
}

TEST(MitmBodySection, RowsByKind) {
  state::Container c;
  QWidget host;
  test::installComponentTexts(&host);
  const auto shown = [&](MitmBodyContent content) {
    auto* s = new MitmBodySection(c, "Response body", std::move(content), &host);
    host.resize(400, 600);
    s->resize(400, 600);
    return mitmTexts(s);
  };
  MitmBodyContent none;
  none.truncated = true;
  EXPECT_TRUE(shown(none).contains("Not recorded while memory was short."));

  MitmBodyContent text;
  text.kind = MitmBodyKind::text;
  text.bytes = "hello world";
  text.text = "hello world";
  text.preview = "hello world";
  QStringList rows = shown(text);
  EXPECT_TRUE(rows.contains("hello world"));
  EXPECT_FALSE(rows.contains("View all")) << "the preview is the whole text";
  EXPECT_TRUE(rows.contains("Hex"));
  text.preview = "hello";
  EXPECT_TRUE(shown(text).contains("View all"));

  MitmBodyContent notImage;
  notImage.kind = MitmBodyKind::image;
  notImage.bytes = "GIF89a but cut";
  auto* section = new MitmBodySection(c, "Response body", notImage, &host);
  EXPECT_FALSE(mitmTexts(section).contains("Binary data")) << "the bytes are decoded in a worker, not while building";
  test::spinUntil([&] { return mitmTexts(section).contains("Binary data"); }, 3000);
  EXPECT_TRUE(mitmTexts(section).contains("Binary data"));
  EXPECT_TRUE(mitmTexts(section).contains("Hex"));
}

// Pictures up to the cap are decoded as they are; larger ones scaled down under it, in shape.
TEST(MitmBodySection, PicturesAreDecodedUnderThePixelCap) {
  const auto png = [](QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
  };
  const struct {
    QSize size;
    qint64 cap;
    QSize decoded;
  } cases[] = {{{200, 100}, 20000, {200, 100}}, {{200, 100}, 5000, {100, 50}}, {{300, 10}, 750, {150, 5}}};
  for (const auto& c : cases) EXPECT_EQ(decodeMitmBodyImage(png(c.size), c.cap).size(), c.decoded) << c.cap;
  const QImage big = decodeMitmBodyImage(png(QSize(5000, 4000)));
  EXPECT_LE(qint64(big.width()) * big.height(), kMitmBodyImageMaxPixels);
  EXPECT_GT(big.width(), 4000);
  EXPECT_NEAR(double(big.width()) / big.height(), 1.25, 0.01);
  EXPECT_TRUE(decodeMitmBodyImage("no picture").isNull());
}

TEST(MitmModuleLines, CaptureLinesCarryNoCredentials) {
  MitmExchange x;
  x.id = 7;
  x.url = "http://alice:s3cret@example.com/api/v1/photo.png?token=abc";
  x.status = 200;
  x.requestHeader = {{"Cookie", {"sid=XYZ"}}, {"Authorization", {"Basic YWxpY2U6czNjcmV0"}}};
  x.responseHeader = {{"Set-Cookie", {"sid=NEW"}}, {"Content-Type", {"image/png"}}};
  const QString reject = mitmRejectLine(mitmCaptureLineAddress(x));
  MitmBody body = test::bodyOf("PNGDATA");
  const MitmMapLocal local = mitmMapLocalOf(x, body, std::nullopt);
  for (const QString& text : {reject, local.line}) {
    for (const char* secret : {"s3cret", "alice", "token", "sid=", "YWxpY2U", "Cookie", "Authorization"}) {
      EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString() << " has " << secret;
    }
    EXPECT_TRUE(text.contains("example\\.com/api/v1/photo\\.png")) << text.toStdString();
  }
  ASSERT_EQ(local.attachments.size(), 1u);
  EXPECT_EQ(local.attachments.begin()->first, "photo.png");
  EXPECT_EQ(local.attachments.begin()->second, "PNGDATA");
  EXPECT_TRUE(local.line.contains("data=photo.png"));

  // A truncated response, or one whose coding was left undone, carries no attachment.
  EXPECT_TRUE(mitmMapLocalOf(x, test::bodyOf("PNG", true), std::nullopt).attachments.empty());
  EXPECT_TRUE(mitmMapLocalOf(x, test::bodyOf("PNG", false, "gzip"), std::nullopt).attachments.empty());
  // A module that holds the name already gets the next free one.
  MitmModule m;
  m.resources = {{"photo.png", "stored1.png"}};
  EXPECT_EQ(mitmMapLocalOf(x, body, m).attachments.begin()->first, "photo-2.png");
}

TEST(MitmModuleEditor, TemplateReadsAsAnEmptyModuleWithBothSections) {
  const QString text = mitmModuleTemplate("Module");
  EXPECT_EQ(text.count('\n'), 7);
  const MitmModuleContent parsed = parseMitmModule(text, {}, {});
  EXPECT_EQ(parsed.name, "Module");
  EXPECT_TRUE(parsed.skips.empty());
  const std::optional<QString> withLine = mitmAddLine(text, "URL Rewrite", mitmRejectLine("http://example.com/ads"));
  ASSERT_TRUE(withLine);
  EXPECT_TRUE(parseMitmModule(*withLine, {}, {}).skips.empty()) << withLine->toStdString();
}

TEST(MitmExchangeMenu, EntriesFollowTheExchange) {
  state::Container c;
  QWidget host;
  MitmExchangeLoader none = []() -> QCoro::Task<std::optional<MitmExchange>> { co_return std::nullopt; };
  MitmModule local;
  local.name = "Mine";
  const auto items = [&](bool pending, qint64 size, qint64 status) {
    return mitmLabels(mitmExchangeMenuItems(&host, c, none, {local}, pending, size, status, "http://h/"));
  };
  EXPECT_EQ(items(true, 0, 0), (QStringList{"Copy link", "Copy as cURL", "Copy request", "Export HAR",
                                            "Export HAR with cookies", "Add a reject rule"}));
  EXPECT_EQ(items(false, 0, 200), (QStringList{"Copy link", "Copy as cURL", "Copy request", "Copy response", "Export HAR",
                                               "Export HAR with cookies", "Add a reject rule", "Add a map local rule"}));
  EXPECT_TRUE(items(false, 5, 200).contains("Copy response body"));
  const auto all = mitmExchangeMenuItems(&host, c, none, {local}, false, 5, 200, "http://h/");
  EXPECT_EQ(mitmLabels(all.back()->children), (QStringList{"New module", "Mine"}));

  // Copy link asks nothing, even as the first action of a run.
  resetPrivateDataWarning();
  all.front()->onSelected();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://h/");
  // An exchange the core no longer keeps ends the action before any warning.
  QGuiApplication::clipboard()->setText("before");
  all[1]->onSelected();
  mitmSettle();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_FALSE(c.read(state::mitmExportWarnedProvider));
}

TEST(MitmExchangeMenu, DeclinedWarningCopiesNothingAndStaysUnset) {
  AppLocalizations::load(Locale{QStringLiteral("en")});
  state::Container c;
  resetPrivateDataWarning();
  // No window to ask in: the question goes unanswered, which counts as a refusal.
  EXPECT_FALSE(test::runSync(mitmExportWarned(c, "Export HAR")));
  EXPECT_FALSE(c.read(state::mitmExportWarnedProvider));
  c.notifier(state::mitmExportWarnedProvider).accept();
  EXPECT_TRUE(test::runSync(mitmExportWarned(c, "Copy request")));
}

namespace {
// A state that holds exchange 7 as `x`, over a database of its own.
struct LoadedExchange {
  explicit LoadedExchange(const MitmExchange& x)
      : c(std::vector<state::Override>{state::databaseProvider.overrideWithValue(&db),
                                       state::mitmExchangeProvider(7).overrideWith(
                                           [x](state::Ref&) -> QCoro::Task<std::optional<MitmExchange>> { co_return x; })}),
        keep(c.listen(state::mitmExchangeProvider(7), [](const auto&, const auto&) {})) {}
  // The exchange read into the state.
  bool held() { return spinUntil([&] { return c.read(state::mitmExchangeProvider(7)).hasValue(); }); }
  QTemporaryDir dataDir;
  Database db{dataDir.filePath("database.sqlite")};
  state::Container c;
  Subscription keep;
};
}  // namespace

// An exchange the state already holds (opened again, or from its list) shows its overview in
// the page's first frame: no turn of the event loop between opening and the filled page.
TEST(MitmExchangePage, ALoadedExchangeShowsItsOverviewAtOnce) {
  AppLocalizations::load(Locale{QStringLiteral("en")});
  MitmExchange x;
  x.id = 7;
  x.start = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0));
  x.method = "GET";
  x.url = "http://127.0.0.1:45329/api/a/rather/long/path/of/the/user.json?with=a&query=too";
  x.proto = "HTTP/1.1";
  x.status = 200;
  x.responseSize = 10;
  LoadedExchange loaded(x);
  ASSERT_TRUE(loaded.held());
  state::Container& c = loaded.c;

  MitmShotHost page(false, {1280, 800});
  auto* view = new MitmExchangeView(c, 7, page.theme);
  EXPECT_EQ(view->slot(), MitmViewSlot::content);
  ASSERT_NE(view->tabs(), nullptr);
  ASSERT_NE(view->tabs()->page(), nullptr);
  const QStringList overview = mitmTexts(view->tabs()->page());
  for (const char* shown : {"GET", "200", "HTTP/1.1", "http://127.0.0.1:45329/api/a/rather/long/path/of/the/user.json?with=a&query=too"}) EXPECT_TRUE(overview.contains(shown)) << shown;
  EXPECT_FALSE(view->scaffold()->config().menuItems.empty()) << "the menu of the loaded exchange";

  // On a narrow window the long URL is cut and its label keeps its room.
  MitmShotHost narrow(false, {400, 800});
  auto* small = narrow.host(new MitmExchangeView(c, 7, narrow.theme));
  QLabel* label = nullptr;
  for (auto* l : small->findChildren<QLabel*>()) {
    if (l->text() == "URL" && l->isVisible()) label = l;
  }
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance("URL")) << "the label is not squeezed away";
  narrow.shoot("mitm_exchange_overview_400_light");
}

// The page's menu offers the stored modules a rule can go to, read once the page has shown; a
// list that comes back as the menu already has it leaves the bar as it was built.
TEST(MitmExchangePage, TheMenuOffersTheStoredModulesOnceTheyAreRead) {
  AppLocalizations::load(Locale{QStringLiteral("en")});
  MitmExchange x;
  x.id = 7;
  x.method = "GET";
  x.url = "http://127.0.0.1/a.json";
  x.status = 200;
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored);
    LoadedExchange loaded(x);
    if (stored) {
      MitmModule mine;
      mine.id = 1;
      mine.name = "Mine";
      test::runSync(loaded.db.mitmModulesDao().putAll({toCompanion(mine)}));
    }
    ASSERT_TRUE(loaded.held());
    MitmShotHost page(false, {1280, 800});
    auto* view = page.host(new MitmExchangeView(loaded.c, 7, page.theme));
    const auto rejectTargets = [&] {
      for (const auto& item : view->scaffold()->config().menuItems) {
        if (item->label == "Add a reject rule") return mitmLabels(item->children);
      }
      return QStringList();
    };
    const QPointer<orvia::AppBar> bar = view->scaffold()->appBar();
    ASSERT_FALSE(bar.isNull());
    const QStringList wanted = stored ? QStringList{"New module", "Mine"} : QStringList{"New module"};
    ASSERT_TRUE(spinUntil([&] { return rejectTargets() == wanted; })) << rejectTargets().join(", ").toStdString();
    QTest::qWait(100);
    mitmSettle();
    EXPECT_EQ(rejectTargets(), wanted);
    if (!stored) EXPECT_TRUE(!bar.isNull() && view->scaffold()->appBar() == bar.data()) << "the bar built once";
  }
}

// One side of the page is built a turn after its tab is chosen: its headers first, its body
// asked for only once they have shown, then the body's section below them; the headers stay
// as built while the body is read. A body that cannot be read shows its error in the body's
// place; one still in transfer is never asked for.
TEST(MitmExchangePage, ASideShowsItsHeadersThenItsBody) {
  AppLocalizations::load(Locale{QStringLiteral("en")});
  const AppLocalizations l10n;
  MitmExchange x;
  x.id = 9;
  x.method = "GET";
  x.url = "http://127.0.0.1/a.txt";
  x.status = 200;
  x.responseSize = 11;
  x.responseHeader = {{"X-B", {"2"}}, {"Content-Type", {"text/plain"}}, {"X-A", {"1"}}};
  MitmBodyContent text;
  text.kind = MitmBodyKind::text;
  text.bytes = "hello world";
  text.text = "hello world";
  text.preview = "hello world";
  // The classes below are no QObjects of their own: qobject_cast would take any widget for them.
  const auto sectionIn = [](QWidget* root) -> MitmBodySection* {
    for (QWidget* w : root->findChildren<QWidget*>()) {
      if (auto* section = dynamic_cast<MitmBodySection*>(w)) return section;
    }
    return nullptr;
  };
  const auto labelIn = [](QWidget* root, const QString& shown) -> QLabel* {
    for (QLabel* l : root->findChildren<QLabel*>()) {
      if (l->text() == shown && l->isVisibleTo(root)) return l;
    }
    return nullptr;
  };
  enum class Read { decoded, fails, inTransfer };
  for (const Read read : {Read::decoded, Read::fails, Read::inTransfer}) {
    SCOPED_TRACE(int(read));
    MitmExchange side = x;
    side.pending = read == Read::inTransfer;
    int asked = 0;
    Completion<> answer;  // the read comes back when the test lets it
    state::Container c(std::vector<state::Override>{
        state::mitmBodyProvider(state::MitmBodyKey{9, "text/plain", true})
            .overrideWith([&asked, &answer, read, text](state::Ref&) -> QCoro::Task<std::optional<MitmBodyContent>> {
              ++asked;
              co_await answer.wait();
              if (read == Read::fails) throw MessageException("The core no longer keeps this body.");
              co_return text;
            })});
    MitmShotHost page(false, {1280, 800});
    auto* view = new MitmSideView(c, side, true, page.theme);
    page.theme->setChild(view);
    page.theme->show();
    EXPECT_EQ(view->content(), nullptr) << "nothing built in the turn the tab is chosen";
    ASSERT_TRUE(spinUntil([&] { return view->content() != nullptr; }));
    EXPECT_EQ(asked, 0) << "the body is asked for once the headers have shown";
    const QPointer<QLabel> header = labelIn(view, "X-A");
    ASSERT_FALSE(header.isNull());
    if (read != Read::inTransfer) {
      ASSERT_TRUE(spinUntil([&] { return asked == 1; }));
      mitmSettle();
      EXPECT_EQ(sectionIn(view), nullptr) << "no body before it is read";
    }
    answer.complete();
    const auto headersKept = [&] { return !header.isNull() && header.data() == labelIn(view, "X-A"); };

    if (read == Read::decoded) {
      MitmBodySection* body = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (body = sectionIn(view)) != nullptr && body->isVisible(); }));
      ASSERT_TRUE(headersKept()) << "the headers stay as built";
      EXPECT_LT(header->mapTo(view, QPoint()).y(), body->mapTo(view, QPoint()).y()) << "the body below its headers";
      EXPECT_TRUE(mitmTexts(body).contains("hello world"));
    } else if (read == Read::fails) {
      ASSERT_TRUE(spinUntil([&] { return mitmTexts(view).contains("The core no longer keeps this body."); }));
      EXPECT_EQ(sectionIn(view), nullptr);
    } else {
      QTest::qWait(100);
      mitmSettle();
      EXPECT_TRUE(mitmTexts(view).contains(l10n.inProgress()));
    }
    EXPECT_EQ(asked, read == Read::inTransfer ? 0 : 1);
    EXPECT_TRUE(headersKept()) << "the headers stay as built";
    EXPECT_EQ(view->slot(), MitmViewSlot::content);
    for (QWidget* w : view->findChildren<QWidget*>()) {
      if (dynamic_cast<orvia::ActivityIndicator*>(w)) EXPECT_FALSE(w->isVisibleTo(view)) << "nothing left loading";
    }
  }
}

// ---- the module editor's save, over the module actions

namespace {

struct MitmEditorRig {
  test::ActionsRig rig;
  Subscription keep;
  MitmEditorRig() {
    keep = rig.c().listen(state::mitmModulesProvider, [](const auto&, const auto&) {});
    spinUntil([this] { return rig.c().notifier(state::mitmModulesProvider).state().hasValue(); });
  }
  ~MitmEditorRig() {
    spinUntil([this] { return rig.c().notifier(state::mitmModulesProvider).pendingWrites() == 0; });
    QTest::qWait(50);
  }
  QList<MitmModule> modules() { return rig.c().notifier(state::mitmModulesProvider).value(); }
  QStringList files(QString folder) { return QDir(folder).entryList(QDir::Files); }
};

}  // namespace

TEST(MitmModuleEditorSave, ARejectLineInANewModuleSavesAModuleThatParsesWithoutSkips) {
  MitmEditorRig r;
  const QString text = *mitmAddLine(mitmModuleTemplate("Module"), "URL Rewrite", mitmRejectLine("http://example.com/ads"));
  const std::optional<MitmModule> saved = test::runSync(saveMitmModule(r.rig.c(), std::nullopt, text, {}));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "Module");
  EXPECT_TRUE(saved->enabled) << "no scripts: on at once";
  ASSERT_FALSE(r.modules().isEmpty());
  EXPECT_EQ(r.modules().front().id, saved->id) << "a new module goes first";
  QFile file(QDir(test::runSync(r.rig.paths->mitmModulesDirPath())).filePath(saved->fileName()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const MitmModuleContent parsed = parseMitmModule(QString::fromUtf8(file.readAll()), {}, {});
  EXPECT_TRUE(parsed.skips.empty());
}

TEST(MitmModuleEditorSave, MapLocalAttachesTheRecordedBodyAndRefusesOneOverTheLimit) {
  MitmEditorRig r;
  MitmExchange x;
  x.id = 3;
  x.url = "http://example.com/data/list.json";
  x.status = 200;
  x.responseHeader = {{"Content-Type", {"application/json"}}};
  const MitmMapLocal local = mitmMapLocalOf(x, test::bodyOf("[1,2,3]"), std::nullopt);
  const QString text = *mitmAddLine(mitmModuleTemplate("Module"), "Map Local", local.line);
  const std::optional<MitmModule> saved = test::runSync(saveMitmModule(r.rig.c(), std::nullopt, text, local.attachments));
  ASSERT_TRUE(saved);
  spinUntil([&] {
    for (const auto& m : r.modules()) {
      if (m.id == saved->id && m.resources.count("list.json")) return true;
    }
    return false;
  });
  MitmModule stored;
  for (const auto& m : r.modules()) {
    if (m.id == saved->id) stored = m;
  }
  ASSERT_EQ(stored.resources.count("list.json"), 1u);
  QFile attached(QDir(test::runSync(r.rig.paths->mitmResourcesDirPath())).filePath(stored.resources["list.json"]));
  ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
  EXPECT_EQ(attached.readAll(), "[1,2,3]");

  // Over the limit: the message, and neither the module nor its text is written.
  const qsizetype before = r.modules().size();
  const QString folder = test::runSync(r.rig.paths->mitmModulesDirPath());
  const QStringList filesBefore = r.files(folder);
  QStringList alerts;
  state::GlobalState::instance().setDialogs({{}, [&](const QString&, const QString& text) { alerts << text; }, {}});
  const std::map<QString, QByteArray> big{{"huge.bin", QByteArray(16 * 1024 * 1024 + 1, 'x')}};
  EXPECT_FALSE(test::runSync(saveMitmModule(r.rig.c(), std::nullopt, text, big)));
  EXPECT_EQ(alerts, QStringList{"The file is larger than 16 MB"});
  EXPECT_EQ(r.modules().size(), before);
  EXPECT_EQ(r.files(folder), filesBefore);
}
