// Target icons read by the application's own download client from a local HTTPS server (its
// authority made at test time): a picture, an SVG and a data URL show, a broken picture and an
// unreachable address fall back to the monogram, and a second view is not fetched again —
// counted at the server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>

#include <atomic>
#include <optional>

#include "components/icon_cache.h"
#include "components/target_icon.h"
#include "net/net_test_support.h"
#include "support/test_support.h"

using namespace veldra;

namespace {

QByteArray iconPng() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(QColor(0x20, 0x90, 0x40));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

const QByteArray kIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><circle cx="12" cy="12" r="10" fill="#c03"/></svg>)";

bool settles(const CommonTargetIcon& icon) {
  return test::spinUntil([&] { return icon.phase() != TargetIconSource::Phase::loading; }, 25000);
}

}  // namespace

TEST(TargetIconOverHttps, PicturesShowFailuresFallBackAndASecondViewIsNotFetched) {
  test::TestCa ca("Icon Test CA");
  test::LocalServer server(ca);
  std::atomic<int> png{0}, svg{0}, broken{0};
  const std::string pngBytes = iconPng().toStdString();
  server.on().Get("/icon.png", [&](const httplib::Request&, httplib::Response& res) {
    ++png;
    res.set_content(pngBytes, "image/png");
  });
  server.on().Get("/icon.svg", [&](const httplib::Request&, httplib::Response& res) {
    ++svg;
    res.set_content(kIconSvg.toStdString(), "image/svg+xml");
  });
  server.on().Get("/broken.png", [&](const httplib::Request&, httplib::Response& res) {
    ++broken;
    res.set_content("not a picture", "image/png");
  });
  server.start();
  QTemporaryDir dir;
  const QString bundle = dir.filePath(QStringLiteral("ca-certificates.crt"));
  ASSERT_TRUE(ca.writePem(bundle));
  test::runSync(trustCoreRoots(bundle));
  // The default fetch: the application's download client, https only.
  setIconCacheForTesting(std::make_unique<IconCache>(IconCache::Options{.directory = dir.filePath(QStringLiteral("icons"))}));

  const QString unreachable = [] {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("https://127.0.0.1:%1/gone.png").arg(probe.serverPort());
  }();
  struct Case {
    QString icon;
    TargetIconSource::Phase phase;
    std::optional<QColor> centre;  // none: the monogram
  };
  const Case cases[] = {
      {server.url(QStringLiteral("/icon.png")), TargetIconSource::Phase::shown, QColor(0x20, 0x90, 0x40)},
      {server.url(QStringLiteral("/icon.svg")), TargetIconSource::Phase::shown, QColor(0xcc, 0x00, 0x33)},
      {QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(kIconSvg.toBase64()), TargetIconSource::Phase::shown,
       QColor(0xcc, 0x00, 0x33)},
      {server.url(QStringLiteral("/broken.png")), TargetIconSource::Phase::fallback, std::nullopt},
      {unreachable, TargetIconSource::Phase::fallback, std::nullopt},
  };
  for (const Case& c : cases) {
    CommonTargetIcon icon(c.icon, QStringLiteral("Hong Kong"));
    icon.resize(24, 24);
    ASSERT_TRUE(settles(icon)) << c.icon.toStdString();
    // What is drawn: the picture's own colour in the middle, or the monogram (neither colour).
    // A picture is decoded when first drawn: one that does not decode falls back then.
    const QColor drawn = icon.grab().toImage().pixelColor(12, 12);
    EXPECT_EQ(icon.phase(), c.phase) << c.icon.toStdString();
    if (c.centre) {
      EXPECT_EQ(drawn.rgb(), c.centre->rgb()) << c.icon.toStdString();
    } else {
      EXPECT_NE(drawn.rgb(), QColor(0x20, 0x90, 0x40).rgb());
      EXPECT_NE(drawn.rgb(), QColor(0xcc, 0x00, 0x33).rgb());
    }
  }
  EXPECT_EQ(png.load(), 1);
  EXPECT_EQ(svg.load(), 1);
  EXPECT_EQ(broken.load(), 1);

  // Second views: from memory, then (a new process over the same folder) from the file cache.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) setIconCacheForTesting(std::make_unique<IconCache>(IconCache::Options{.directory = dir.filePath(QStringLiteral("icons"))}));
    CommonTargetIcon again(server.url(QStringLiteral("/icon.png")), QStringLiteral("Hong Kong"));
    CommonTargetIcon againSvg(server.url(QStringLiteral("/icon.svg")), QStringLiteral("Hong Kong"));
    ASSERT_TRUE(settles(again) && settles(againSvg));
    EXPECT_EQ(again.phase(), TargetIconSource::Phase::shown);
    EXPECT_EQ(againSvg.phase(), TargetIconSource::Phase::shown);
    EXPECT_EQ(png.load(), 1) << "round " << round;
    EXPECT_EQ(svg.load(), 1) << "round " << round;
  }
  setIconCacheForTesting(nullptr);
}

// A load may bring its own authorities (a notice's pictures are under the panel's): the cache's
// own fetch refuses the server, the load that trusts its authority reads it, and another
// authority is still refused.
TEST(IconCacheOverHttps, ALoadWithItsOwnAuthoritiesTrustsThemBesideTheRoots) {
  test::TestCa ca("Notice Picture CA");
  test::TestCa other("Other Picture CA");
  test::LocalServer server(ca);
  std::atomic<int> hits{0};
  const std::string pngBytes = iconPng().toStdString();
  server.on().Get("/picture.png", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content(pngBytes, "image/png");
  });
  server.start();
  QTemporaryDir dir;
  IconCache cache(IconCache::Options{.directory = dir.filePath(QStringLiteral("icons"))});
  const QString address = server.url(QStringLiteral("/picture.png"));
  const auto load = [&](IconCache::Fetcher fetch) {
    std::optional<QByteArray> bytes;
    bool done = false;
    Subscription sub = cache.loadRemoteIcon(
        address, [&](const QByteArray& b) { bytes = b; }, [&] { done = true; }, std::move(fetch));
    test::spinUntil([&] { return done; }, 25000);
    return bytes;
  };
  EXPECT_FALSE(load({}));
  EXPECT_FALSE(load(fetchTrusting(TrustPolicy::general({other.caCertificate()}))));
  const std::optional<QByteArray> read = load(fetchTrusting(TrustPolicy::general({ca.caCertificate()})));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->toStdString(), pngBytes);
  EXPECT_EQ(hits.load(), 1) << "the refused loads never reached the server";
}
