// The custom profile editor's import refuses a file past 16 MiB with its message and changes
// nothing, and reads one of exactly 16 MiB; the DNS and NTP pages show the profile's issues of
// their section in a banner above the entries.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>


#include <zlib.h>

#include "actions/actions_test_support.h"
#include "actions/profiles_action.h"
#include "actions/setup_action.h"
#include "base/exceptions.h"
#include "components/components_test_support.h"
#include "components/custom_issue_views.h"
#include "l10n/app_localizations.h"
#include "manager/picker.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/collections/profiles.h"
#include "state/collections/rules.h"
#include "state/global_state.h"
#include "state/providers/custom_profile_providers.h"
#include "support/test_support.h"
#include "views/config/override_view.h"
#include "views/profiles/custom_profile_view.h"
#include "views/profiles/custom_sections.h"

namespace veldra {
namespace {

constexpr qint64 kLimit = kCustomImportMaxBytes;

// A configuration of exactly `size` bytes: one rule, then a comment that fills it up.
QByteArray configOfSize(qint64 size) {
  QByteArray out = "rules:\n  - MATCH,DIRECT\n#";
  out.append(QByteArray(size - out.size() - 1, 'x'));
  out.append('\n');
  return out;
}

class PickOne : public manager::FileDialogs {
 public:
  explicit PickOne(QString path) : path_(std::move(path)) {}
  std::optional<QUrl> save(const QString&, const QString&) override { return std::nullopt; }
  std::optional<QString> open(const QString&, const QString&) override { return path_; }

 private:
  QString path_;
};

// The editor in a themed window; alerts are recorded.
struct ImportRig {
  test::ActionsRig actions;
  orvia::ScopedAnimationsDisabled still;
  std::unique_ptr<orvia::Theme> window;
  CustomProfileView* view = nullptr;
  qint64 id = 0;
  QStringList alerts;
  std::shared_ptr<manager::FileDialogs> platformDialogs = manager::Picker::instance().dialogs;

  ImportRig() {
    id = actions.c().notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Limits"));
    test::spinUntil([&] { return actions.c().notifier(state::profilesProvider).pendingWrites() == 0; });
    state::GlobalState::instance().setDialogs({{}, [this](const QString&, const QString& text) { alerts << text; }, {}});
    window = std::make_unique<orvia::Theme>(orvia::ThemeData::create({}));
    test::installComponentTexts(window.get());
    window->resize(1280, 800);
    view = new CustomProfileView(actions.c(), id, false, window.get());
    window->setChild(view);
    window->show();
    test::spinUntil([&] { return view->loaded(); });
  }
  ~ImportRig() {
    window.reset();
    // The editor's leaving work is posted (marking the changed profile, applying it again):
    // let it finish while the state is still there.
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
    test::spinUntil([&] { return actions.c().notifier(state::profilesProvider).pendingWrites() == 0; });
    try {
      test::runSync(actions.c().notifier(actions::setupActionProvider).applyProfile(true));
    } catch (...) {
    }
    state::GlobalState::instance().setDialogs({});
    manager::Picker::instance().dialogs = platformDialogs;
    test::spinUntil([&] { return actions.c().notifier(state::profilesProvider).pendingWrites() == 0; });
  }
  qsizetype rules() {
    return actions.c().read(state::profileRulesProvider(id)).valueOrNull().value_or(QList<Rule>{}).size();
  }
};

}  // namespace

TEST(CustomImportLimits, AFileOverTheLimitIsRefusedAndOneAtTheLimitIsRead) {
  ImportRig rig;
  QTemporaryDir dir;
  const QString over = dir.filePath("over.yaml");
  const QString at = dir.filePath("at.yaml");
  {
    QFile f(over);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(configOfSize(kLimit + 1));
    QFile g(at);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(configOfSize(kLimit));
  }
  manager::Picker::instance().dialogs = std::make_shared<PickOne>(over);
  test::runSync(rig.view->handleImportFromFile());
  EXPECT_EQ(rig.alerts, QStringList{AppLocalizations().importConfigInvalid()});
  EXPECT_FALSE(rig.view->importing());
  for (int i = 0; i < 8; ++i) QApplication::processEvents();
  EXPECT_EQ(rig.rules(), 0) << "nothing imported";

  rig.alerts.clear();
  manager::Picker::instance().dialogs = std::make_shared<PickOne>(at);
  test::runSync(rig.view->handleImportFromFile());
  EXPECT_TRUE(rig.alerts.isEmpty()) << rig.alerts.join(", ").toStdString();
  EXPECT_TRUE(test::spinUntil([&] { return rig.rules() == 1; }));
}

// ---- the import's download

namespace {

// Serves fixed bodies by path over plain HTTP on the test's event loop.
class ImportOrigin {
 public:
  ImportOrigin() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
          *head += socket->readAll();
          if (!head->contains("\r\n\r\n")) return;
          const QByteArray path = head->split(' ').value(1);
          const auto it = bodies.constFind(path);
          const QByteArray body = it == bodies.cend() ? QByteArray("missing") : it->first;
          const QByteArray extra = it == bodies.cend() ? QByteArray() : it->second;
          socket->write("HTTP/1.1 " + QByteArray(it == bodies.cend() ? "404 Not Found" : "200 OK") +
                        "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra +
                        "Connection: close\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
  // Path -> body and extra header lines.
  QHash<QByteArray, std::pair<QByteArray, QByteArray>> bodies;

 private:
  QTcpServer server_;
};

QByteArray gzipped(const QByteArray& plain) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&z, uLong(plain.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = uInt(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

// The download's outcome: its bytes, or the message of its failure.
std::pair<std::optional<QByteArray>, QString> downloadOutcome(const QString& url) {
  try {
    return {test::runSync(downloadCustomImport(url)), QString()};
  } catch (const MessageException& e) {
    return {std::nullopt, e.message()};
  } catch (const std::exception& e) {
    return {std::nullopt, QString::fromUtf8(e.what())};
  }
}

}  // namespace

TEST(CustomImportLimits, DownloadsOverTheLimitOrInflatingPastItAreRefused) {
  ImportOrigin origin;
  const QByteArray at = configOfSize(kLimit);
  const QByteArray bomb = gzipped(configOfSize(kLimit + 1));
  ASSERT_LT(bomb.size(), 128 * 1024) << "a small body that inflates past the limit";
  origin.bodies.insert("/over.yaml", {configOfSize(kLimit + 1), {}});
  origin.bodies.insert("/at.yaml", {at, {}});
  origin.bodies.insert("/bomb.yaml.gz", {bomb, {}});
  origin.bodies.insert("/at.yaml.gz", {gzipped(at), {}});
  origin.bodies.insert("/bomb-labelled", {bomb, "Content-Encoding: gzip\r\n"});
  const QString refused = AppLocalizations().importConfigInvalid();
  struct Case {
    const char* path;
    bool read;
  };
  for (const Case& c : {Case{"/over.yaml", false}, Case{"/at.yaml", true}, Case{"/bomb.yaml.gz", false}, Case{"/at.yaml.gz", true}}) {
    SCOPED_TRACE(c.path);
    const auto [bytes, failure] = downloadOutcome(origin.url(c.path));
    if (c.read) {
      ASSERT_TRUE(bytes.has_value()) << failure.toStdString();
      EXPECT_EQ(*bytes, at);
    } else {
      EXPECT_FALSE(bytes.has_value()) << bytes.value_or(QByteArray()).size();
      EXPECT_EQ(failure, refused);
    }
  }
  // A bomb labelled as a transfer coding is inflated by the network stack, which stops it at
  // its own ratio check: nothing past the limit comes through either way.
  const auto [labelled, why] = downloadOutcome(origin.url("/bomb-labelled"));
  EXPECT_LE(labelled.value_or(QByteArray()).size(), kLimit) << why.toStdString();
}

// ---- the issues banner of the DNS and NTP pages

namespace {

struct PageRig {
  test::ActionsRig actions;
  orvia::ScopedAnimationsDisabled still;
  orvia::Theme* theme = nullptr;
  qint64 id = 0;
  Subscription keep;

  explicit PageRig(QSize size = QSize(1280, 800), bool dark = false) {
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
    id = actions.c().notifier(actions::profilesActionProvider).addCustomProfile(QStringLiteral("Issues"));
    settle();
    keep = actions.c().listen(state::customProfileDataProvider(id), [](const auto&, const auto&) {}, false);
    test::spinUntil([&] { return actions.c().read(state::customProfileDataProvider(id)).has_value(); });
  }
  ~PageRig() { delete theme; }
  void settle() {
    test::spinUntil([&] { return actions.c().notifier(state::profilesProvider).pendingWrites() == 0; });
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
  void overrides(const std::function<void(ProfileOverrides&)>& change) {
    actions.c().notifier(state::profilesProvider).updateProfile(id, [&](const Profile& p) {
      Profile next = p;
      change(next.overrides);
      return next;
    });
    settle();
  }
  QWidget* show(QWidget* page) {
    // The theme keeps a plain pointer to its child: a page deleted before may leave its address
    // to the next one, which setChild would then take for the one it has.
    theme->setChild(nullptr);
    theme->setChild(page);
    theme->show();
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
    return page;
  }
  void shoot(const QString& name) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    EXPECT_TRUE(theme->grab().toImage().save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
  }
};

template <typename K, typename M>
CustomIssuesBanner* bannerOf(QWidget* page) {
  auto* view = dynamic_cast<OverrideView<K, M>*>(page);
  return view ? view->issuesBanner() : nullptr;
}

}  // namespace

TEST(CustomOverrideIssues, DnsAndNtpPagesShowTheirSectionsIssuesAboveTheEntries) {
  PageRig rig;
  // An NTP dialer and a DNS server that name no proxy or group of the profile.
  rig.overrides([](ProfileOverrides& o) {
    o.ntpOverrideKeys = {NtpOverrideKey::enable, NtpOverrideKey::dialerProxy};
    o.ntp.enable = true;
    o.ntp.dialerProxy = QStringLiteral("Nowhere");
  });
  auto* ntp = rig.show(makeCustomNtpView(rig.actions.c(), rig.id, rig.theme));
  CustomIssuesBanner* banner = bannerOf<NtpOverrideKey, Ntp>(ntp);
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(test::spinUntil([&] { return banner->message().has_value(); }));
  EXPECT_TRUE(banner->message()->contains("Nowhere")) << banner->message()->toStdString();
  const QRect bannerArea(banner->mapTo(ntp, QPoint(0, 0)), banner->size());
  QWidget* entry = ntp->findChild<QWidget*>(QStringLiteral("overrideEntry:enable"));
  ASSERT_NE(entry, nullptr);
  EXPECT_LE(bannerArea.bottom(), entry->mapTo(ntp, QPoint(0, 0)).y()) << "the banner stands above the entries";

  // The issue goes once the dialer names something the profile has: the banner with it.
  rig.overrides([](ProfileOverrides& o) { o.ntp.dialerProxy = QStringLiteral("DIRECT"); });
  EXPECT_TRUE(test::spinUntil([&] { return !banner->message().has_value(); }));
  delete ntp;

  rig.overrides([](ProfileOverrides& o) {
    o.dnsOverrideKeys = {DnsOverrideKey::nameserver};
    o.dns.nameserver = {QStringLiteral("https://1.1.1.1/dns-query#Missing")};
  });
  auto* dns = rig.show(makeCustomDnsView(rig.actions.c(), rig.id, rig.theme));
  banner = bannerOf<DnsOverrideKey, Dns>(dns);
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(test::spinUntil([&] { return banner->message().has_value(); }));
  EXPECT_TRUE(banner->message()->contains("Missing")) << banner->message()->toStdString();
  delete dns;
}

TEST(CustomOverrideIssues, Screens) {
  for (const bool dark : {false, true}) {
    for (const QSize size : {QSize(1280, 800), QSize(400, 800)}) {
      PageRig rig(size, dark);
      rig.overrides([](ProfileOverrides& o) {
        o.ntpOverrideKeys = {NtpOverrideKey::enable, NtpOverrideKey::dialerProxy};
        o.ntp.enable = true;
        o.ntp.dialerProxy = QStringLiteral("Nowhere");
        o.dnsOverrideKeys = {DnsOverrideKey::nameserver};
        o.dns.nameserver = {QStringLiteral("https://1.1.1.1/dns-query#Missing")};
      });
      const QString suffix = QStringLiteral("_%1_%2").arg(dark ? "dark" : "light").arg(size.width());
      QWidget* ntp = rig.show(makeCustomNtpView(rig.actions.c(), rig.id, rig.theme));
      rig.shoot(QStringLiteral("custom_ntp_issues") + suffix);
      delete ntp;
      QWidget* dns = rig.show(makeCustomDnsView(rig.actions.c(), rig.id, rig.theme));
      rig.shoot(QStringLiteral("custom_dns_issues") + suffix);
      delete dns;
    }
  }
}

}  // namespace veldra
