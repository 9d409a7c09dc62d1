// The MITM exchange screens: the texts and the hexadecimal dump, the body notes, the exchange
// menu's entries and module lines, the module editor's save, and the screens over the
// development core recording exchanges from a local HTTP server (JSON, gzip, an image, a
// protobuf body, a gRPC stream, opaque bytes), with their screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "actions/actions_test_support.h"
#include "components/components_test_support.h"
#include "components/page_scaffold.h"
#include "components/record/detail_tabs.h"
#include "components/record/record_copy.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "core/core_rpc_client.h"
#include "core/sealed_data.h"
#include "database/database.h"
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
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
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
using test::spinUntil;

namespace {

void mitmSettle(int turns = 5) {
  for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

QStringList mitmTexts(const QWidget* root) {
  QStringList out;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    if (const auto* t = dynamic_cast<const orvia::EmojiText*>(w)) out << t->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) out << l->text();
  }
  return out;
}

QStringList mitmLabels(const std::vector<orvia::PopupMenuItemPtr>& items) {
  QStringList out;
  for (const auto& i : items) out << i->label;
  return out;
}

}  // namespace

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
  rows = shown(notImage);
  EXPECT_TRUE(rows.contains("Binary data"));
  EXPECT_TRUE(rows.contains("Hex"));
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

// ---- over the development core

namespace {

// Answers by path with a status, header lines and a body; keeps the connection open.
class MitmOrigin {
 public:
  struct Route {
    QByteArray headers;
    QByteArray body;
  };
  MitmOrigin() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          for (;;) {
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            qsizetype length = 0;
            const QByteArray head = buffer->left(end);
            for (const QByteArray& line : head.split('\n')) {
              if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length) return;
            QByteArray path = head.split(' ').value(1);
            if (path.startsWith("http://")) path = path.mid(path.indexOf('/', 7));
            received << head + "\r\n\r\n" + buffer->mid(end + 4, length);
            buffer->remove(0, end + 4 + length);
            const Route r = routes.value(path, Route{"Content-Type: text/plain\r\n", "missing"});
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\n" + r.headers +
                          "\r\n" + r.body);
          }
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  QHash<QByteArray, Route> routes;
  QList<QByteArray> received;

 private:
  QTcpServer server_;
};

// The development core over the application's pipe transport, capturing through its mixed port.
struct MitmCoreRig {
  QTemporaryDir home;
  QByteArray key = QByteArray(32, '\0');
  DesktopCoreTransportBinding binding{std::make_unique<IpcCoreTransport>(
      "\\\\.\\pipe\\CorvaneCore_" + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(32, '0'))};
  std::shared_ptr<SpilledResults> spill;
  QProcess core;
  std::unique_ptr<CoreRpcClient> client;
  CoreEventManager events;
  quint16 mixed = 0;

  MitmCoreRig() {
    if (!kelvo::isKelvoLibInitialized()) test::runSync(kelvo::KelvoLib::initFrom(VELDRA_OUT_DIR "/libkelvo.so"));
    for (int i = 0; i < 32; ++i) key[i] = char(i * 5 + 3);
    const QByteArray k = key;
    spill = std::make_shared<SpilledResults>(home.path(), [k] { return std::optional<QByteArray>(k); });
    test::runSync(binding.open());
    client = std::make_unique<CoreRpcClient>(binding, spill, &events);
    core.start(VELDRA_OUT_DIR "/VELDRACore", {binding.transport().address()});
    core.waitForStarted(5000);
    binding.setExpectedPeerPid(core.processId());
    call(CoreMethod::coreInit, {{"home-dir", home.path().toStdString()}, {"version", 1},
                                {"config-encryption-key", key.toBase64().toStdString()}});
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    mixed = probe.serverPort();
    probe.close();
    QFile config(home.filePath("config.yaml"));
    config.open(QIODevice::WriteOnly);
    config.write(sealData(QStringLiteral("mixed-port: %1\n").arg(mixed).toUtf8(), key));
    config.close();
    call(CoreMethod::configSetup, {{"options", {{"mitm-capture", true}}}});
    call(CoreMethod::listenerStart);
  }
  ~MitmCoreRig() {
    test::runSync(client->close());
    core.kill();
    core.waitForFinished(5000);
    test::runSync(binding.close());
  }
  Json call(CoreMethod m, Json args = nullptr) { return test::runSync(client->invoke(std::move(args), m, Millis(10000))); }
};

// The application's core interface over the rig's client.
class MitmRigCore : public CoreHandlerInterface {
 public:
  explicit MitmRigCore(CoreRpcClient& client) : client_(client) {}
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments, std::optional<Millis> timeout) override {
    Json result = co_await client_.invoke(arguments.value_or(Json()), method, timeout.value_or(Millis(10000)));
    co_return result;
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }

 private:
  CoreRpcClient& client_;
};

QByteArray mitmPng() {
  QImage image(96, 64, QImage::Format_ARGB32);
  image.fill(QColor(0x2a, 0x7a, 0xe2));
  QPainter p(&image);
  p.setBrush(QColor(0xff, 0xc1, 0x07));
  p.drawEllipse(QRect(24, 8, 48, 48));
  p.end();
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

struct MitmShotHost {
  orvia::Theme* theme;
  MitmShotHost(bool dark, QSize size) {
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  ~MitmShotHost() { delete theme; }
  template <typename W>
  W* host(W* w) {
    theme->setChild(w);
    theme->show();
    mitmSettle();
    return w;
  }
  void shoot(const QString& name) {
    QTest::qWait(300);
    mitmSettle();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    theme->grab().toImage().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  }
};

template <typename T>
T* mitmFindIn(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* t = dynamic_cast<T*>(w); t && w->isVisibleTo(root)) return t;
  }
  return nullptr;
}

class MitmFixedSave : public manager::FileDialogs {
 public:
  explicit MitmFixedSave(QString path) : path_(std::move(path)) {}
  std::optional<QUrl> save(const QString& suggested, const QString&) override {
    suggestedNames << suggested;
    return QUrl::fromLocalFile(path_);
  }
  std::optional<QString> open(const QString&, const QString&) override { return std::nullopt; }
  QStringList suggestedNames;

 private:
  QString path_;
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
  QTemporaryDir dataDir;
  Database db{dataDir.filePath("database.sqlite")};
  state::Container c(std::vector<state::Override>{
      state::databaseProvider.overrideWithValue(&db),
      state::mitmExchangeProvider(7).overrideWith(
          [x](state::Ref&) -> QCoro::Task<std::optional<MitmExchange>> { co_return x; })});
  const Subscription keep = c.listen(state::mitmExchangeProvider(7), [](const auto&, const auto&) {});
  ASSERT_TRUE(spinUntil([&] { return c.read(state::mitmExchangeProvider(7)).hasValue(); }));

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

TEST(MitmScreens, ExchangesRecordedByTheDevelopmentCore) {
  MitmOrigin origin;
  const QByteArray json = R"({"name":"veldra","items":[1,2,3],"ok":true})";
  const QByteArray proto = test::pbVarint(1, 150) + test::pbBytes(2, "testing");
  QByteArray binary;
  for (int i = 0; i < 5000; ++i) binary.append(char((i * 37) & 0xFF));
  origin.routes["/api/user.json"] = {"Content-Type: application/json\r\nSet-Cookie: sid=SECRET\r\n", json};
  origin.routes["/gz"] = {"Content-Type: application/json\r\nContent-Encoding: gzip\r\n", test::gzipped(json)};
  origin.routes["/logo.png"] = {"Content-Type: image/png\r\n", mitmPng()};
  origin.routes["/item.pb"] = {"Content-Type: application/x-protobuf\r\n", proto};
  origin.routes["/svc/Get"] = {"Content-Type: application/grpc\r\n", test::grpcFrame(proto) + test::grpcFrame(test::pbVarint(3, 7))};
  origin.routes["/blob"] = {"Content-Type: application/octet-stream\r\n", binary};
  origin.routes["/sjis"] = {"Content-Type: text/plain; charset=shift_jis\r\n", test::bytesOf({0x82, 0xA0, 0xFF, 0xFF, 0x82})};

  MitmCoreRig rig;
  QTcpSocket client;
  QByteArray received;
  QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
  client.connectToHost(QHostAddress::LocalHost, rig.mixed);
  ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
  const QByteArray host = "127.0.0.1:" + QByteArray::number(origin.port());
  const QList<QByteArray> paths{"/api/user.json", "/gz", "/logo.png", "/item.pb", "/svc/Get", "/blob", "/sjis"};
  for (const QByteArray& path : paths) {
    const QByteArray body = path == "/api/user.json" ? QByteArray("{\"q\":1}") : QByteArray();
    client.write((body.isEmpty() ? "GET " : "POST ") + QByteArray("http://") + host + path + " HTTP/1.1\r\nHost: " + host +
                 "\r\nCookie: sid=SECRET\r\nAuthorization: Bearer TOKEN\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(spinUntil([&] { return received.endsWith(origin.routes[path].body); })) << path.constData();
  }

  AppLocalizations::load(Locale{QStringLiteral("en")});
  MitmRigCore rigCore(*rig.client);
  CoreController controller(rigCore, CoreController::Parts{});
  QTemporaryDir dataDir;
  Database db{dataDir.filePath("database.sqlite")};
  state::Container c(std::vector<state::Override>{state::coreHandlerProvider.overrideWithValue(&controller),
                                                  state::databaseProvider.overrideWithValue(&db)});
  c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  const QList<TrackerInfo> connections = test::runSync(rig.client->getConnections());
  std::optional<TrackerInfo> intercepted;
  for (const auto& t : connections) {
    if (t.metadata.mitm) intercepted = t;
  }
  ASSERT_TRUE(intercepted) << "the recording connection is marked intercepted";

  // The connection detail: the "HTTP requests" tab only while interception and capture are on.
  MitmShotHost wide(false, {1280, 800});
  auto* detail = wide.host(new TrackerInfoDetailView(c, *intercepted, "Connection details", wide.theme));
  EXPECT_FALSE(detail->showsExchanges());
  EXPECT_EQ(detail->tabs()->tabCount(), 1);
  c.notifier(state::patchClashConfigProvider).update([](PatchClashConfig p) {
    p.mitm.enable = true;
    p.mitm.capture = true;
    return p;
  });
  mitmSettle();
  ASSERT_TRUE(detail->showsExchanges());
  detail->tabs()->select(1);
  auto* list = dynamic_cast<MitmExchangesView*>(detail->tabs()->page());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(spinUntil([&] { return list->exchanges().size() == std::size_t(paths.size()) && !list->exchanges().back().pending; }));
  EXPECT_EQ(list->slot(), MitmViewSlot::content);
  EXPECT_TRUE(mitmTexts(list).contains("POST /api/user.json"));
  wide.shoot("mitm_exchanges_1280_light");

  const auto idOf = [&](const QByteArray& path) {
    for (const auto& s : list->exchanges()) {
      if (s.url.endsWith(QString::fromLatin1(path))) return s.id;
    }
    return qint64(-1);
  };

  // Each body decoded as its kind says, with its notes.
  struct Expect {
    QByteArray path;
    MitmBodyKind kind;
    MitmBodyFormat format;
    QString note;
  };
  const AppLocalizations l10n;
  for (const Expect& e : std::vector<Expect>{
           {"/api/user.json", MitmBodyKind::text, MitmBodyFormat::plain, {}},
           {"/gz", MitmBodyKind::binary, MitmBodyFormat::plain, l10n.httpBodyUndecoded("gzip")},
           {"/logo.png", MitmBodyKind::image, MitmBodyFormat::plain, {}},
           {"/item.pb", MitmBodyKind::text, MitmBodyFormat::protobuf, l10n.httpBodyProtobufGuess()},
           {"/svc/Get", MitmBodyKind::text, MitmBodyFormat::protobuf, l10n.httpBodyProtobufGuess()},
           {"/blob", MitmBodyKind::binary, MitmBodyFormat::plain, {}},
           {"/sjis", MitmBodyKind::binary, MitmBodyFormat::plain, {}},
       }) {
    MitmShotHost page(false, {1280, 800});
    auto* view = page.host(new MitmExchangeView(c, idOf(e.path), page.theme));
    ASSERT_TRUE(spinUntil([&] { return view->slot() == MitmViewSlot::content; })) << e.path.constData();
    EXPECT_EQ(view->scaffold()->config().title, "Request details");
    view->tabs()->select(2);
    MitmBodySection* body = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (body = mitmFindIn<MitmBodySection>(view->tabs()->page())) != nullptr; })) << e.path.constData();
    EXPECT_EQ(body->content().kind, e.kind) << e.path.constData();
    EXPECT_EQ(body->content().format, e.format) << e.path.constData();
    const std::optional<QString> footer = mitmBodyFooter(l10n, body->content());
    EXPECT_EQ(footer.value_or(QString()), e.note) << e.path.constData();
    if (e.path == "/api/user.json") {
      EXPECT_TRUE(body->content().text.contains("veldra"));
      page.shoot("mitm_exchange_response_1280_light");
      view->tabs()->select(0);
      mitmSettle();
      const QStringList overview = mitmTexts(view->tabs()->page());
      for (const char* shown : {"POST", "200", "HTTP/1.1"}) EXPECT_TRUE(overview.contains(shown)) << shown;
      page.shoot("mitm_exchange_overview_1280_light");
      view->tabs()->select(1);
      mitmSettle();
      const QStringList request = mitmTexts(view->tabs()->page());
      EXPECT_TRUE(request.contains("Bearer TOKEN")) << "headers show as captured";
      EXPECT_LT(request.indexOf("Authorization"), request.indexOf("Cookie")) << "names in code-unit order";
    }
    if (e.path == "/logo.png") page.shoot("mitm_exchange_image_1280_light");
    if (e.path == "/svc/Get") page.shoot("mitm_exchange_grpc_1280_light");
  }

  // The narrow and dark pictures.
  for (const bool dark : {false, true}) {
    for (const QSize size : {QSize(400, 800), QSize(1280, 800)}) {
      const QString suffix = QStringLiteral("%1_%2").arg(size.width()).arg(dark ? "dark" : "light");
      MitmShotHost h(dark, size);
      auto* d = h.host(new TrackerInfoDetailView(c, *intercepted, "Connection details", h.theme));
      d->tabs()->select(1);
      auto* l = dynamic_cast<MitmExchangesView*>(d->tabs()->page());
      ASSERT_TRUE(spinUntil([&] { return l && l->exchanges().size() == std::size_t(paths.size()); }));
      // Each row is as tall as its layout gives for its width (one line of title, one of status).
      QWidget* row = l->rowOf(l->exchanges().front().id);
      ASSERT_NE(row, nullptr);
      mitmSettle();
      EXPECT_EQ(row->height(), row->heightForWidth(row->width())) << suffix.toStdString();
      EXPECT_LT(row->height(), 72) << suffix.toStdString();
      h.shoot("mitm_exchanges_" + suffix);
      auto* v = h.host(new MitmExchangeView(c, idOf("/api/user.json"), h.theme));
      ASSERT_TRUE(spinUntil([&] { return v->slot() == MitmViewSlot::content; }));
      v->tabs()->select(2);
      ASSERT_TRUE(spinUntil([&] { return mitmFindIn<MitmBodySection>(v->tabs()->page()) != nullptr; }));
      h.shoot("mitm_exchange_response_" + suffix);
      auto* blob = h.host(new MitmExchangeView(c, idOf("/blob"), h.theme));
      ASSERT_TRUE(spinUntil([&] { return blob->slot() == MitmViewSlot::content; }));
      blob->tabs()->select(2);
      MitmBodySection* section = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (section = mitmFindIn<MitmBodySection>(blob->tabs()->page())) != nullptr; }));
      auto* hex = h.host(new MitmHexView("Response body", section->content(), h.theme));
      mitmSettle();
      EXPECT_EQ(hex->lineCount(), (binary.size() + hex->bytesPerLine() - 1) / hex->bytesPerLine());
      if (size.width() == 1280) EXPECT_EQ(hex->bytesPerLine(), 16);
      h.shoot("mitm_hex_" + suffix);
    }
  }

  // The hexadecimal page copies the bytes as Base64; they decode to what the server sent.
  {
    MitmShotHost h(false, {1280, 800});
    MitmBodyContent content;
    content.kind = MitmBodyKind::binary;
    content.bytes = binary;
    auto* hex = h.host(new MitmHexView("Response body", content, h.theme));
    resetPrivateDataWarning();
    EXPECT_FALSE(test::runSync(hex->copyBase64())) << "nowhere to ask: nothing copied";
    c.notifier(state::mitmExportWarnedProvider).accept();
    ASSERT_TRUE(test::runSync(mitmExportWarned(c, "x")));
    ASSERT_TRUE(test::runSync(hex->copyBase64()));
    EXPECT_EQ(QByteArray::fromBase64(QGuiApplication::clipboard()->text().toLatin1()), binary);
  }

  // Copy as cURL replays against the local server and reproduces the request.
  const qint64 postId = idOf("/api/user.json");
  MitmExchangeLoader load = [&c, postId]() { return state::fetchMitmExchange(c, postId); };
  const MitmExchange post = *test::runSync(state::fetchMitmExchange(c, postId));
  auto items = mitmExchangeMenuItems(wide.theme, c, load, {}, post.pending, post.responseSize, post.status, post.url);
  QGuiApplication::clipboard()->clear();
  items[1]->onSelected();
  ASSERT_TRUE(spinUntil([&] { return QGuiApplication::clipboard()->text().startsWith("curl"); }));
  const QString curl = QGuiApplication::clipboard()->text();
  EXPECT_FALSE(curl.contains("TOKEN")) << "authorisation redacted";
  EXPECT_FALSE(curl.contains("SECRET")) << "cookies redacted";
  const int before = origin.received.size();
  QProcess replay;
  replay.start("sh", {"-c", curl + " -s -o /dev/null"});
  // The origin answers from this event loop: turn it while curl runs.
  ASSERT_TRUE(spinUntil([&] { return replay.state() == QProcess::NotRunning; }, 15000));
  EXPECT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().constData();
  ASSERT_TRUE(spinUntil([&] { return origin.received.size() == before + 1; }));
  const QByteArray replayed = origin.received.last();
  EXPECT_TRUE(replayed.startsWith("POST /api/user.json HTTP/1.1")) << replayed.constData();
  EXPECT_TRUE(replayed.endsWith("{\"q\":1}"));

  // The HAR export: a file named after the host, redacted secrets, HAR 1.2.
  QTemporaryDir out;
  auto saver = std::make_shared<MitmFixedSave>(out.filePath("export.har"));
  manager::Picker::instance().dialogs = saver;
  manager::Picker::instance().startFolder = [path = out.path()]() -> QCoro::Task<QString> { co_return path; };
  items[5]->onSelected();
  ASSERT_TRUE(spinUntil([&] { return QFile::exists(out.filePath("export.har")); }));
  EXPECT_EQ(saver->suggestedNames, QStringList{"127.0.0.1-" + QString::number(postId) + ".har"});
  QFile har(out.filePath("export.har"));
  ASSERT_TRUE(har.open(QIODevice::ReadOnly));
  const QByteArray harText = har.readAll();
  const Json doc = Json::parse(harText.toStdString());
  EXPECT_EQ(doc["log"]["version"], "1.2");
  ASSERT_EQ(doc["log"]["entries"].size(), 1u);
  EXPECT_EQ(doc["log"]["entries"][0]["request"]["method"], "POST");
  EXPECT_EQ(doc["log"]["entries"][0]["response"]["status"], 200);
  EXPECT_FALSE(harText.contains("SECRET"));
  EXPECT_FALSE(harText.contains("TOKEN"));
  EXPECT_TRUE(harText.contains("<redacted>"));

  // "Export HAR with cookies" asks its own warning every time, even after the run's
  // private-data warning; declined, nothing is written; confirmed, the file keeps them.
  ASSERT_EQ(mitmLabels(items).at(6), mitmExportHarWithSecretsLabel());
  ASSERT_TRUE(c.read(state::mitmExportWarnedProvider));
  QFile::remove(out.filePath("export.har"));
  {
    QStringList asked;  // title and confirm label of each question
    std::optional<bool> answer;
    const auto platform = mitmMenuHooks();
    mitmMenuHooks().showMessage = [&](QString, manager::MessageOptions options) -> QCoro::Task<std::optional<bool>> {
      asked << options.title.value_or(QString()) + " / " + options.confirmText.value_or(QString());
      co_return answer;
    };
    const QString question = "Include cookies and authorisation? / " + mitmExportHarWithSecretsLabel();
    answer = false;
    items[6]->onSelected();
    ASSERT_TRUE(spinUntil([&] { return asked.size() == 1; }));
    mitmSettle();
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_FALSE(QFile::exists(out.filePath("export.har"))) << "declined: no file";

    answer = true;
    items[6]->onSelected();
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(out.filePath("export.har")); }));
    EXPECT_EQ(asked, (QStringList{question, question})) << "asked again, every time";
    mitmMenuHooks() = platform;
    QFile withSecrets(out.filePath("export.har"));
    ASSERT_TRUE(withSecrets.open(QIODevice::ReadOnly));
    const QByteArray kept = withSecrets.readAll();
    EXPECT_TRUE(kept.contains("SECRET")) << "the cookie is in the file";
    EXPECT_TRUE(kept.contains("TOKEN")) << "the authorisation is in the file";
    EXPECT_FALSE(kept.contains("<redacted>"));
    EXPECT_EQ(Json::parse(kept.toStdString())["log"]["version"], "1.2");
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
