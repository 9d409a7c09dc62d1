// The MITM screens over the development core recording exchanges from a local HTTP server (JSON,
// gzip, an image, a protobuf body, a gRPC stream, opaque bytes), with their screenshots.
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
#include "components/mitm_views_test_support.h"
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
using namespace mitm_views_test;
using test::spinUntil;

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
    if (t.metadata->mitm) intercepted = t;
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
