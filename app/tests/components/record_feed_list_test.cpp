// The record kit: the keyed feed's row identity and stripes across appends and head trimming,
// the lists' arrival cache extent, card texts that wrap, and the detail tabs' clearance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "components/components_test_support.h"
#include "components/record/detail_tabs.h"
#include "orvia_ui/controls/chips.h"
#include "components/record/record_feed_list.h"
#include "components/record/record_grouped_list.h"
#include "components/record/record_rows.h"
#include "orvia_ui/theme/theme.h"
#include "support/test_support.h"

using namespace veldra;

namespace {
QStringList feedKeys(int from, int to) {
  QStringList out;
  for (int i = from; i < to; ++i) out << QStringLiteral("k%1").arg(i);
  return out;
}
}  // namespace

TEST(RecordFeedIndex, appendingKeepsShiftZeroAndStripes) {
  RecordFeedIndex index;
  index.setKeys(feedKeys(0, 5));
  std::vector<bool> before;
  for (int i = 0; i < 5; ++i) {
    index.noteBuilt(i);
    before.push_back(index.striped(i));
  }
  index.setKeys(feedKeys(0, 8));
  EXPECT_EQ(index.shift(), 0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(index.indexOf(QStringLiteral("k%1").arg(i)), i);
    EXPECT_EQ(index.striped(i), before[std::size_t(i)]);
  }
  EXPECT_FALSE(index.fullMapBuilt()) << "rows of the previous list are found without the full map";
}

TEST(RecordFeedIndex, droppingTheHeadKeepsEachRecordsStripeAndDroppedKeysHaveNoIndex) {
  RecordFeedIndex index;
  index.setKeys(feedKeys(0, 10));
  std::map<QString, bool> stripe;
  for (int i = 0; i < 10; ++i) {
    index.noteBuilt(i);
    stripe[QStringLiteral("k%1").arg(i)] = index.striped(i);
  }
  // The bounded list dropped three from the head and added two.
  index.setKeys(feedKeys(3, 12));
  EXPECT_EQ(index.shift(), 3);
  for (int k = 3; k < 10; ++k) {
    const QString key = QStringLiteral("k%1").arg(k);
    const auto i = index.indexOf(key);
    ASSERT_EQ(i, k - 3);
    EXPECT_EQ(index.striped(*i), stripe[key]) << key.toStdString();
  }
  EXPECT_FALSE(index.indexOf("k1")) << "dropped with the head";
  EXPECT_FALSE(index.fullMapBuilt());
  EXPECT_EQ(index.indexOf("k11"), 8) << "a new key is found through the full map";
  EXPECT_TRUE(index.fullMapBuilt());
}

TEST(RecordFeedIndex, aListWhoseFirstRecordIsNewResetsTheStripes) {
  RecordFeedIndex index;
  index.setKeys(feedKeys(0, 4));
  index.setKeys(feedKeys(1, 4));
  EXPECT_EQ(index.parity(), 1);
  index.setKeys(QStringList{"x", "k2"});
  EXPECT_EQ(index.parity(), 0);
  EXPECT_EQ(index.shift(), 0);
  index.setKeys({});
  EXPECT_EQ(index.parity(), 0);
  EXPECT_FALSE(index.indexOf("x"));
}

namespace {

class FixedRow : public orvia::ListItem {
 public:
  double layout(double) override { return 50; }
  void paint(QPainter&, const QRectF&) const override {}
};

}  // namespace

// Opening a feed builds only the rows on screen; once the page has settled the rows just
// beyond it are built as well, so that scrolling finds them ready.
TEST(RecordLists, CacheExtentIsWidenedOnceThePageHasSettled) {
  QWidget host;
  host.resize(400, 400);
  auto* feed = new RecordFeedList(
      RecordFeedList::Config{.build = [](qsizetype, bool, std::unique_ptr<orvia::ListItem>) { return std::make_unique<FixedRow>(); },
                             .estimatedItemExtent = 50},
      &host);
  feed->setGeometry(0, 0, 400, 400);
  feed->setKeys(feedKeys(0, 100));
  RecordLook look;
  auto* grouped = new RecordGroupedList(RecordGroupedList::Config{}, &look, &host);
  host.show();
  EXPECT_FALSE(feed->cacheWidened());
  EXPECT_FALSE(grouped->cacheWidened());
  feed->view().layoutIfNeeded();
  EXPECT_TRUE(feed->view().itemRect(7).has_value());
  EXPECT_FALSE(feed->view().itemRect(9).has_value()) << "nothing beyond the viewport while arriving";
  ASSERT_TRUE(test::spinUntil([&] { return feed->cacheWidened() && grouped->cacheWidened(); }, 3000));
  feed->view().layoutIfNeeded();
  EXPECT_TRUE(feed->view().itemRect(9).has_value()) << "the rows just beyond are built once settled";
}

namespace {

struct CardRig {
  orvia::Theme* theme = nullptr;
  RecordLook look;
  CardRig() {
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{}));
    test::installComponentTexts(theme);
    look = RecordLook::of(theme);
  }
  ~CardRig() { delete theme; }
  // Paints the card at `width` and collects the filters its runs offer, by a scan of the card.
  std::pair<double, QSet<QString>> paint(RecordCardItem& card, double width) {
    const double h = card.layout(width);
    QImage image(int(width), int(std::ceil(h)), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    card.paint(p, QRectF(0, 0, width, h));
    p.end();
    QSet<QString> found;
    for (double y = 0; y < h; y += 2) {
      for (double x = 0; x < width; x += 2) {
        if (auto f = card.filterAt(QPointF(x, y))) found.insert(f->value);
      }
    }
    return {h, found};
  }
};

}  // namespace

// A narrow card wraps its texts instead of cutting them: a long title goes on over further
// lines, labels that do not fit flow onto the next line and stay pressable there, and a
// limited line ends with an ellipsis at its limit.
TEST(RecordLists, CardTextsWrap) {
  CardRig rig;
  RecordCardItem::Data d;
  d.header = {RecordRun::plain(QStringLiteral("12:00:00"), true)};
  for (const char* v : {"alpha-label", "bravo-label", "charlie-label", "delta-label"}) {
    d.header.push_back(RecordRun::label(QString::fromLatin1(v), RecordTone::neutral, RecordFilter{RecordFacetKind::type, v}));
  }
  d.trailing = QStringLiteral("25 ms");
  d.title = {RecordRun::plain(QStringLiteral("a-very-long-host-name.with-many-parts.example-domain.example.org"))};
  RecordCardItem card(&rig.look);
  card.set(d, false);
  const auto [wideH, wideFilters] = rig.paint(card, 1600);
  const auto [narrowH, narrowFilters] = rig.paint(card, 240);
  const double line = rig.look.title.lineHeight();
  EXPECT_GE(narrowH - wideH, 2 * line) << "the title and the labels take more lines";
  EXPECT_EQ(narrowFilters, wideFilters) << "every label is shown and pressable when wrapped";
  EXPECT_EQ(narrowFilters.size(), 4);

  // The same card with its title held to one line keeps one line for it.
  d.titleMaxLines = 1;
  RecordCardItem held(&rig.look);
  held.set(d, false);
  const auto [heldH, heldFilters] = rig.paint(held, 240);
  EXPECT_LT(heldH, narrowH);
  EXPECT_EQ(heldFilters.size(), 4);

  // A meta line limited to two lines.
  RecordCardItem::Data m;
  m.title = {RecordRun::plain(QStringLiteral("example.org"))};
  m.lines = {{RecordRun::plain(QString(QStringLiteral("192.0.2.1, ")).repeated(40), true)}};
  RecordCardItem free(&rig.look), two(&rig.look);
  free.set(m, false);
  m.linesMaxLines = {2};
  two.set(m, false);
  const double freeH = rig.paint(free, 240).first, twoH = rig.paint(two, 240).first;
  const double metaLine = std::max(rig.look.meta.lineHeight(), rig.look.caption.lineHeight() + 4);
  EXPECT_GT(freeH, twoH + metaLine);
}

// The page below the tabs' control keeps its whole height, but nothing of it shows in its top
// 16 px; a single tab has no control and no clearance.
TEST(RecordLists, DetailTabsKeepTheirTopClearance) {
  const auto red = [](QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::red);
    page->setPalette(pal);
    return page;
  };
  orvia::Theme theme(orvia::ThemeData::create(orvia::ThemeDataParams{}));
  test::installComponentTexts(&theme);
  auto* tabs = new DetailTabs({{"One", red}, {"Two", red}});
  theme.setChild(tabs);
  theme.resize(400, 500);
  theme.show();
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  ASSERT_NE(tabs->control(), nullptr);
  const QRect control(tabs->control()->mapTo(tabs, QPoint(0, 0)), tabs->control()->size());
  const QRect page(tabs->page()->mapTo(tabs, QPoint(0, 0)), tabs->page()->size());
  EXPECT_EQ(page.top(), control.bottom() + 1) << "the page starts right below the control";
  EXPECT_EQ(page.bottom(), tabs->height() - 1) << "and keeps its whole height";
  const QImage shot = tabs->grab().toImage();
  const int x = tabs->width() / 2;
  for (int dy : {1, 8, 15}) EXPECT_NE(shot.pixelColor(x, page.top() + dy), QColor(Qt::red)) << dy;
  for (int dy : {16, 40}) EXPECT_EQ(shot.pixelColor(x, page.top() + dy), QColor(Qt::red)) << dy;

  tabs->setTabs({{"Only", red}});
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  EXPECT_EQ(tabs->control(), nullptr);
  const QImage one = tabs->grab().toImage();
  const int top = tabs->page()->mapTo(tabs, QPoint(0, 0)).y();
  EXPECT_EQ(one.pixelColor(x, top + 1), QColor(Qt::red));
}
