// Target icons: the 16 MiB LRU, what an icon string names, the bounds on data URLs, SVGs and
// pictures, the file cache that keeps a second view from fetching again, and the monogram.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QTemporaryDir>

#include "components/icon_cache.h"
#include "components/target_icon.h"
#include "state/providers/runtime_providers.h"

using namespace veldra;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The single flat colour compresses well, so even a picture thousands of pixels wide stays a small
// file, and the tests on bounds turn on its dimensions.
QByteArray pngOf(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

// It draws with its own shape alone and refers to nothing outside itself, so it can stand for an
// allowed SVG in the tests below.
const QByteArray kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><rect width="24" height="24" fill="#0a0"/></svg>)";

// Turns the event loop while waiting, because loads finish through it. The condition is asked once
// more at the end, so one met by the last pass still counts, and a timeout returns false.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// The process-wide icon cache over `dir`, its downloads answered with `png` and noted in `fetched`.
void useCacheServing(const QTemporaryDir& dir, QStringList& fetched, const QByteArray& png) {
  // `fetched` is held by reference and must outlive this cache: a test that calls this resets the
  // cache before its list goes out of scope. `png` is copied into the lambda, so a temporary may
  // be passed.
  setIconCacheForTesting(std::make_unique<IconCache>(IconCache::Options{
      .fetch = [&fetched, png](QUrl url, qint64) -> QCoro::Task<std::optional<QByteArray>> {
        fetched << url.toString();
        co_return png;
      },
      .directory = dir.path()}));
}

}  // namespace

TEST(IconBytesCache, EvictsLeastRecentlyUsedWithinTheBudget) {
  IconBytesCache cache;
  // The second put brings the total to 17 MiB, so "a" is dropped to make room and only the 7 MiB
  // of "b" remain.
  cache.put("a", QByteArray(10 * kMiB, 'a'));
  cache.put("b", QByteArray(7 * kMiB, 'b'));
  EXPECT_FALSE(cache.contains("a")) << "10 + 7 MiB is over 16 MiB";
  EXPECT_EQ(cache.total(), 7 * kMiB);

  // The old "b" goes although the new value cannot be stored. Keeping it would answer later reads
  // with bytes that had been replaced.
  cache.put("b", QByteArray(17 * kMiB, 'x'));
  EXPECT_FALSE(cache.contains("b")) << "a value over the budget is not stored and the old one is gone";
  EXPECT_EQ(cache.total(), 0);

  // Three values of 10 fill the budget of 30 exactly, which is still allowed. Reading "1" leaves
  // the order of age as "2", "3", "1", so the put of "4" pushes out "2".
  IconBytesCache small(30);
  small.put("1", QByteArray(10, '1'));
  small.put("2", QByteArray(10, '2'));
  small.put("3", QByteArray(10, '3'));
  EXPECT_TRUE(small.get("1").has_value());  // "1" becomes the most recent
  small.put("4", QByteArray(10, '4'));
  EXPECT_TRUE(small.contains("1"));
  EXPECT_FALSE(small.contains("2")) << "the second key is the next to go after the first was read";
  // A stored none takes no room: "1", "3" and "4" still add up to 30. `contains` tells a key known
  // to have no bytes from one never seen, which `get` alone cannot.
  small.put("none", std::nullopt);
  EXPECT_TRUE(small.contains("none"));
  EXPECT_FALSE(small.get("none").has_value());
  EXPECT_EQ(small.total(), 30);
}

TEST(TargetIcon, IconStringsAreClassifiedAndBounded) {
  struct Case {
    QString icon;
    IconSourceKind kind;
    bool svg;
  };
  // Pairs that differ in one detail: an upper-case extension before a query still counts as SVG,
  // an http address without a host is refused where one with a host is not, and a data URL must be
  // base64.
  const Case cases[] = {
      {"", IconSourceKind::none, false},
      {"https://example.org/a.png", IconSourceKind::https, false},
      {"https://example.org/A.SVG?x=1", IconSourceKind::https, true},
      {"http://example.org/a.png", IconSourceKind::http, false},
      {"http:///a.png", IconSourceKind::refused, false},
      {"file:///etc/passwd", IconSourceKind::refused, false},
      {"ftp://example.org/a.png", IconSourceKind::refused, false},
      {"not an address", IconSourceKind::refused, false},
      {"data:image/svg+xml;base64,PHN2Zz4=", IconSourceKind::dataUrl, true},
      {"data:image/png;base64,AAAA", IconSourceKind::dataUrl, false},
      {"data:image/png,plain", IconSourceKind::refused, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iconSourceKindOf(c.icon), c.kind) << c.icon.toStdString();
    EXPECT_EQ(isSvgIcon(c.icon), c.svg) << c.icon.toStdString();
  }

  QTemporaryDir dir;
  // The fetch gives nothing, so any bytes that come back below were decoded from the data URL
  // itself.
  IconCache cache({.fetch = [](QUrl, qint64) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
                   .directory = dir.path()});
  const QString svgUrl = "data:image/svg+xml;base64," + QString::fromLatin1(kSvg.toBase64());
  EXPECT_EQ(cache.decodeIcon(svgUrl), kSvg);
  // "@" is outside the base64 alphabet. The failure is remembered as a none under the same key, so
  // the string is not parsed at each drawing.
  EXPECT_FALSE(cache.decodeIcon("data:image/png;base64,@@@").has_value()) << "an invalid payload gives none";
  EXPECT_TRUE(cache.decodedIcons().contains("data:image/png;base64,@@@")) << "and is not decoded again";
  // The payload alone is as long as the limit, so the 22 characters of the prefix take the string
  // over it. Unlike a broken payload it is not remembered, which keeps a key of that length out of
  // the cache.
  const QString huge = "data:image/png;base64," + QString(kMaxIconDataUrlBytes, 'A');
  EXPECT_FALSE(cache.decodeIcon(huge).has_value()) << "a data URL over 1 MiB is not decoded";
  EXPECT_FALSE(cache.decodedIcons().contains(huge));
}

TEST(TargetIcon, PicturesAreDecodedWithinTheirBounds) {
  const QImage small = decodeIconImage(pngOf(48, 24), false);
  EXPECT_EQ(small.size(), QSize(48, 24)) << "never enlarged";
  // The longer side sets the factor: 192 / 800 = 0.24, and 400 × 0.24 = 96, so the proportions
  // hold.
  EXPECT_EQ(decodeIconImage(pngOf(800, 400), false).size(), QSize(192, 96)) << "fit into 192 × 192";
  EXPECT_TRUE(decodeIconImage(pngOf(4097, 8), false).isNull()) << "wider than 4096 pixels is refused";
  // The widest picture allowed, and a very flat one: fitted to 192 wide its height would be 4 ×
  // 192 / 4096, about 0.19. The height must not round to 0, as an image without rows is null.
  EXPECT_FALSE(decodeIconImage(pngOf(4096, 4), false).isNull());
  EXPECT_TRUE(decodeIconImage("not a picture", false).isNull());

  EXPECT_FALSE(decodeIconImage(kSvg, true).isNull());
  struct SvgCase {
    QByteArray svg;
    bool allowed;
  };
  // A reference inside the document ("#r") is allowed. One that leaves it is refused wherever it
  // stands: in an image's href, in a style's url() or in an entity declaration. The last case is
  // refused for size alone, as its padding equals the limit and the tags go beyond it.
  const SvgCase svgs[] = {
      {kSvg, true},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><defs><rect id="r" width="4" height="4"/></defs><use xlink:href="#r"/></svg>)", true},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><image xlink:href="file:///etc/x.png"/></svg>)", false},
      {R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="https://example.org/x.png"/></svg>)", false},
      {R"svg(<svg xmlns="http://www.w3.org/2000/svg"><rect style="fill:url(https://example.org/p)"/></svg>)svg", false},
      {R"(<!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]><svg xmlns="http://www.w3.org/2000/svg">&x;</svg>)", false},
      {QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\">") + QByteArray(kMaxIconSvgBytes, ' ') + "</svg>", false},
  };
  // Only the first 120 bytes go into a failure message, which keeps the padded case from flooding
  // the log.
  for (const SvgCase& c : svgs) EXPECT_EQ(isSelfContainedSvg(c.svg), c.allowed) << c.svg.left(120).toStdString();
}

TEST(TargetIcon, ASecondViewReadsTheFileCacheInsteadOfFetching) {
  QTemporaryDir dir;
  int fetched = 0;
  const QByteArray png = pngOf(32, 32);
  // The answer depends on the path, so one cache serves both good and failing addresses, and the
  // counter covers them together.
  setIconCacheForTesting(std::make_unique<IconCache>(IconCache::Options{
      .fetch = [&fetched, png](QUrl url, qint64) -> QCoro::Task<std::optional<QByteArray>> {
        ++fetched;
        if (url.path().endsWith("broken.png")) co_return QByteArray("garbage");
        if (url.path().endsWith("gone.png")) co_return std::nullopt;
        co_return png;
      },
      .directory = dir.path()}));

  {
    // The inner block destroys this source before the next one is built, so the second view gets
    // its picture from the cache and not from a source still alive.
    TargetIconSource first("https://icons.test/a.png", {});
    ASSERT_TRUE(waitFor([&] { return first.phase() != TargetIconSource::Phase::loading; }));
    EXPECT_EQ(first.phase(), TargetIconSource::Phase::shown);
    EXPECT_FALSE(first.image(24).isNull());
  }
  EXPECT_EQ(fetched, 1);
  TargetIconSource second("https://icons.test/a.png", {});
  // No events run between construction and this check, so the picture must be found while the
  // source is being built.
  EXPECT_EQ(second.phase(), TargetIconSource::Phase::shown) << "shown from memory in the first frame";
  EXPECT_EQ(fetched, 1) << "a fresh file on disk is not fetched again";

  // A new process (an empty memory cache) over the same folder still reads the file.
  setIconCacheForTesting(std::make_unique<IconCache>(IconCache::Options{
      .fetch = [&fetched](QUrl, qint64) -> QCoro::Task<std::optional<QByteArray>> {
        ++fetched;
        co_return std::nullopt;
      },
      .directory = dir.path()}));
  // The new fetch would raise the counter and deliver nothing, so being shown at once with the
  // count still 1 proves that the bytes came from the folder.
  TargetIconSource third("https://icons.test/a.png", {});
  EXPECT_EQ(third.phase(), TargetIconSource::Phase::shown);
  EXPECT_EQ(fetched, 1);

  // Unreachable and refused icons end in the fallback; a refused one is never fetched.
  TargetIconSource gone("https://icons.test/gone.png", {});
  TargetIconSource local("file:///tmp/a.png", {});
  // Checked before any events run: a refused address reaches its fallback during construction,
  // while `gone` has to wait for its fetch.
  EXPECT_EQ(local.phase(), TargetIconSource::Phase::fallback);
  ASSERT_TRUE(waitFor([&] { return gone.phase() != TargetIconSource::Phase::loading; }));
  EXPECT_EQ(gone.phase(), TargetIconSource::Phase::fallback);
  // One fetch for a.png at the start and one for gone.png.
  EXPECT_EQ(fetched, 2) << "the file address was not fetched";
  setIconCacheForTesting(nullptr);
}

// A group's or proxy's icon at a plain http address is fetched and shown; pictures that load
// through the cache otherwise (notices, the support preview) keep to https.
TEST(TargetIcon, AnHttpGroupIconLoadsWhereOtherPicturesKeepToHttps) {
  QTemporaryDir dir;
  QStringList fetched;
  useCacheServing(dir, fetched, pngOf(32, 32));
  TargetIconSource plain("http://icons.test/group.png", {});
  ASSERT_TRUE(waitFor([&] { return plain.phase() != TargetIconSource::Phase::loading; }));
  EXPECT_EQ(plain.phase(), TargetIconSource::Phase::shown);
  EXPECT_FALSE(plain.image(24).isNull());
  EXPECT_EQ(fetched, QStringList{"http://icons.test/group.png"});
  bool done = false, delivered = false;
  // The end callback runs before this call returns, as nothing turns the event loop before the
  // check. A caller must therefore have what its callbacks use ready before it asks for the load.
  Subscription notice = iconCache().loadRemoteIcon(
      "http://icons.test/notice.png", [&](const QByteArray&) { delivered = true; }, [&] { done = true; });
  EXPECT_TRUE(done) << "refused at once";
  EXPECT_FALSE(delivered);
  EXPECT_EQ(fetched.size(), 1) << "a notice picture at http is not fetched";
  setIconCacheForTesting(nullptr);
}

TEST(TargetIcon, MonogramMarks) {
  struct Case {
    QString name;
    QString mark;
  };
  // The mark is the first character that is a letter, a digit or a flag, in upper case: "--7"
  // skips the dashes and "🚀 fast" skips the rocket and the space. A flag is two code points, so
  // taking just one would break it. An empty name gives an empty mark.
  const Case cases[] = {
      {"proxy", "P"},
      {"香港节点", "香"},
      {QString::fromUtf8("\xF0\x9F\x87\xAD\xF0\x9F\x87\xB0"), QString::fromUtf8("\xF0\x9F\x87\xAD\xF0\x9F\x87\xB0")},  // a flag stays whole
      {"--7", "7"},
      {"🚀 fast", "F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(groupMonogramMark(c.name), c.mark) << c.name.toStdString();
}

TEST(TargetIcon, TheGroupsIconsAreWarmedWhenTheGroupsChange) {
  QTemporaryDir dir;
  QStringList fetched;
  useCacheServing(dir, fetched, pngOf(32, 32));
  state::Container c;
  // Warming lasts as long as this subscription, so it is kept in a variable and released by hand
  // at the end, before the cache is reset.
  Subscription warm = installTargetIconPrecache(c);
  const auto group = [](const QString& name, const QString& icon) {
    Group g;
    g.name = name;
    g.icon = icon;
    return g;
  };
  c.notifier(state::groupsProvider)
      .setState(Groups{group("A", "https://icons.test/a.png"), group("B", "https://icons.test/a.png"),
                       group("C", QString()), group("D", "data:image/png;base64,AAAA")});
  // Waits for the finished entry and not just for the request, so the later changes meet an
  // address that is already cached.
  ASSERT_TRUE(waitFor([&] { return iconCache().remoteIcons().contains("https://icons.test/a.png"); }));
  EXPECT_EQ(fetched, QStringList{"https://icons.test/a.png"}) << "one read per address; data URLs and empty icons none";
  // A change that leaves the icons as they were, and a new icon.
  Groups same = c.read(state::groupsProvider);
  // Only the selected name changes here, so this state must cause no read. The next state adds one
  // new address, and the list growing to two with e.png last shows that just that one was fetched.
  same[0].now = QStringLiteral("x");
  c.notifier(state::groupsProvider).setState(same);
  same.append(group("E", "https://icons.test/e.png"));
  c.notifier(state::groupsProvider).setState(same);
  ASSERT_TRUE(waitFor([&] { return fetched.size() == 2; }));
  EXPECT_EQ(fetched.last(), "https://icons.test/e.png");
  warm = Subscription();
  setIconCacheForTesting(nullptr);
}

TEST(TargetIcon, PackageIconIsABlankSquareWhateverThePackage) {
  PackageIcon icon(QStringLiteral("org.example.browser"));
  EXPECT_EQ(icon.sizeHint(), QSize(24, 24));
  EXPECT_EQ(icon.size(), QSize(24, 24));
  // The empty name is included, so a missing package behaves like any other.
  for (const QString& name : {QStringLiteral("org.example.browser"), QStringLiteral("com.example.mail"), QString()}) {
    icon.setPackageName(name);
    EXPECT_EQ(icon.packageName(), name);
    EXPECT_FALSE(icon.hasImage()) << name.toStdString();
    QImage painted(icon.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // Drawing only the children leaves out the window background, which would otherwise fill the
    // square. Any pixel that is not transparent must then come from the icon's own painting.
    icon.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    bool blank = true;
    for (int y = 0; y < painted.height(); ++y) {
      for (int x = 0; x < painted.width(); ++x) blank = blank && qAlpha(painted.pixel(x, y)) == 0;
    }
    EXPECT_TRUE(blank) << name.toStdString();
  }
  EXPECT_EQ(PackageIcon(QStringLiteral("x"), 32).sizeHint(), QSize(32, 32));
}
