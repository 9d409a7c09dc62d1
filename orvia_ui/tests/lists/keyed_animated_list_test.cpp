#include <gtest/gtest.h>

#include <QPainter>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>

#include <algorithm>
#include <random>
#include <set>

#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/lists/keyed_animated_list.h"
#include "orvia_ui/lists/selectable_row.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/tests/lists/list_test_support.h"

namespace orvia {
namespace {

using EP = EntryPhase;

std::vector<KeyedEntry> settledEntries(std::vector<ItemKey> keys) {
  std::vector<KeyedEntry> out;
  for (ItemKey k : keys) out.push_back({k, EP::settled});
  return out;
}

TEST(KeyedDiff, TableOfChanges) {
  struct Case {
    const char* name;
    std::vector<ItemKey> before, after;
    std::vector<KeyedEntry> entries;
    bool bulk = false;
  };
  const std::vector<Case> cases = {
      {"same keys", {1, 2, 3}, {1, 2, 3}, settledEntries({1, 2, 3})},
      {"insert in the middle", {1, 2, 3}, {1, 9, 2, 3}, {{1, EP::settled}, {9, EP::entering}, {2, EP::settled}, {3, EP::settled}}},
      {"remove first, add last",
       {1, 2, 3},
       {2, 3, 4},
       {{1, EP::leaving}, {2, EP::settled}, {3, EP::settled}, {4, EP::entering}}},
      {"two removed between survivors stay there in order",
       {1, 2, 3, 4},
       {1, 4},
       {{1, EP::settled}, {2, EP::leaving}, {3, EP::leaving}, {4, EP::settled}}},
      {"removed after the last survivor stay at the end", {1, 2, 3}, {1}, {{1, EP::settled}, {2, EP::leaving}, {3, EP::leaving}}},
      {"a move is no insert or removal", {1, 2, 3}, {3, 1, 2}, settledEntries({3, 1, 2})},
      {"a leaving row stays before the survivor that followed it", {1, 2, 3}, {3, 1}, {{2, EP::leaving}, {3, EP::settled}, {1, EP::settled}}},
      {"everything replaced: the old rows leave after the new", {1, 2}, {5, 6}, {{5, EP::entering}, {6, EP::entering}, {1, EP::leaving}, {2, EP::leaving}}},
  };
  for (const Case& c : cases) {
    const KeyedDiff d = diffKeyedEntries(settledEntries(c.before), c.after);
    EXPECT_EQ(d.entries, c.entries) << c.name;
    EXPECT_EQ(d.bulk, c.bulk) << c.name;
  }
}

TEST(KeyedDiff, MoreThanFiftyChangesApplyInBulk) {
  std::vector<ItemKey> before, after;
  for (ItemKey k = 1; k <= 100; ++k) before.push_back(k);
  // 30 removed and 21 added: 51 changes.
  after.assign(before.begin() + 30, before.end());
  for (ItemKey k = 1000; k < 1021; ++k) after.push_back(k);
  KeyedDiff d = diffKeyedEntries(settledEntries(before), after);
  EXPECT_EQ(d.added + d.removed, 51u);
  EXPECT_TRUE(d.bulk);
  EXPECT_EQ(d.entries, settledEntries(after));
  after.pop_back();  // 50 changes animate
  d = diffKeyedEntries(settledEntries(before), after);
  EXPECT_FALSE(d.bulk);
  EXPECT_EQ(d.entries.size(), after.size() + 30);
}

class KeyedTestRow : public ListItem {
 public:
  double layout(double) override { return 50; }
  void paint(QPainter& p, const QRectF& r) const override { p.fillRect(r, Qt::gray); }
  ItemKey key = 0;
};

struct KeyedListRig {
  explicit KeyedListRig(std::size_t count) : override(clock) {
    list = std::make_unique<KeyedAnimatedList>(
        [this](ItemKey key, std::unique_ptr<ListItem> recycled) {
          std::unique_ptr<KeyedTestRow> row(static_cast<KeyedTestRow*>(recycled.release()));
          if (!row) row = std::make_unique<KeyedTestRow>();
          row->key = key;
          ++builds;
          return row;
        },
        50, milliseconds(300));
    for (ItemKey k = 1; k <= count; ++k) keys.push_back(k);
    list->setKeys(keys);
    list->view().resize(300, 500);  // 10 rows in view
    paint();
  }
  void paint() {
    QImage image(300, 500, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    list->view().paintRows(p);
  }
  void frame(int ms) {
    clock.pump(std::chrono::milliseconds(ms));
    paint();
  }
  std::optional<double> top(ItemKey key) {
    const auto index = list->indexOfKey(key);
    if (!index) return std::nullopt;
    const auto r = list->view().itemRect(*index);
    if (!r) return std::nullopt;
    return r->top();
  }
  std::set<ItemKey> animated() const {
    const auto keys = list->animatedKeys();
    return {keys.begin(), keys.end()};
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  std::vector<ItemKey> keys;
  std::unique_ptr<KeyedAnimatedList> list;
  int builds = 0;
};

TEST(KeyedAnimatedList, AnimatesExactlyTheChangedKeysInView) {
  KeyedListRig rig(200);
  std::vector<ItemKey> next = rig.keys;
  next.erase(next.begin() + 3);               // 4 leaves (in view)
  next.insert(next.begin() + 5, 500);         // 500 enters (in view)
  next.erase(next.begin() + 150);             // key 151, far below: applies at once
  next.insert(next.begin() + 120, 501);       // far below: applies at once
  rig.list->setKeys(next);
  EXPECT_EQ(rig.animated(), (std::set<ItemKey>{4, 500}));
  EXPECT_TRUE(rig.list->transitionRunning());
  EXPECT_FALSE(rig.list->indexOfKey(151).has_value());
  EXPECT_EQ(rig.list->entries()[*rig.list->indexOfKey(501)].phase, EP::settled);
  rig.frame(0);
  rig.frame(150);
  const auto leaving = rig.list->view().itemRect(*rig.list->indexOfKey(4));
  ASSERT_TRUE(leaving.has_value());
  EXPECT_GT(leaving->height(), 0);
  EXPECT_LT(leaving->height(), 50);
  for (int i = 0; i < 20; ++i) rig.frame(16);
  rig.clock.pumpUntilIdle();
  rig.paint();
  EXPECT_FALSE(rig.list->transitionRunning());
  EXPECT_FALSE(rig.list->indexOfKey(4).has_value());
  std::vector<ItemKey> shown;
  for (const KeyedEntry& e : rig.list->entries()) shown.push_back(e.key);
  EXPECT_EQ(shown, next);
  // Rows settle on their layout places.
  EXPECT_DOUBLE_EQ(*rig.top(500), 5 * 50);
  EXPECT_DOUBLE_EQ(*rig.top(5), 3 * 50);
}

TEST(KeyedAnimatedList, AFoldingRowFadesWithItsPresence) {
  KeyedListRig rig(20);
  std::vector<ItemKey> without = rig.keys;
  without.erase(without.begin() + 2);  // key 3 leaves
  rig.list->setKeys(without);
  rig.frame(0);
  // Step until the leaving row is cut to about half its height.
  std::optional<QRectF> leaving;
  for (int i = 0; i < 40; ++i) {
    rig.frame(8);
    leaving = rig.list->view().itemRect(*rig.list->indexOfKey(3));
    ASSERT_TRUE(leaving.has_value());
    if (leaving->height() <= 30) break;
  }
  ASSERT_GT(leaving->height(), 12);
  ASSERT_LE(leaving->height(), 30);
  QImage image(300, 500, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    rig.list->view().paintRows(p);
  }
  // Rows paint solid grey; the folding one at the opacity of the part of it still shown.
  EXPECT_EQ(qAlpha(image.pixel(150, 25)), 255);
  const double presence = leaving->height() / 50;
  EXPECT_NEAR(qAlpha(image.pixel(150, int(leaving->center().y()))), 255 * presence, 3);
}

TEST(KeyedAnimatedList, RemovedAndReaddedMidAnimationEndsInPlace) {
  KeyedListRig rig(20);
  std::vector<ItemKey> without = rig.keys;
  without.erase(without.begin() + 2);  // key 3 leaves
  rig.list->setKeys(without);
  rig.frame(0);
  rig.frame(100);
  ASSERT_TRUE(rig.list->transitionRunning());
  rig.list->setKeys(rig.keys);  // key 3 back before its shrink ended
  // The running change settled first (3 dropped), so 3 grows again at its own place.
  EXPECT_EQ(rig.animated(), (std::set<ItemKey>{3}));
  EXPECT_EQ(rig.list->entries()[2].key, 3u);
  EXPECT_EQ(rig.list->entries()[2].phase, EP::entering);
  rig.clock.pumpUntilIdle();
  rig.paint();
  std::vector<ItemKey> shown;
  for (const KeyedEntry& e : rig.list->entries()) shown.push_back(e.key);
  EXPECT_EQ(shown, rig.keys);
  for (ItemKey k = 1; k <= 10; ++k) EXPECT_DOUBLE_EQ(*rig.top(k), double(k - 1) * 50) << k;
}

TEST(KeyedAnimatedList, MovedRowsSlideFromWhereTheyWereDrawn) {
  KeyedListRig rig(20);
  std::vector<ItemKey> moved = rig.keys;
  std::rotate(moved.begin(), moved.begin() + 1, moved.begin() + 5);  // 1 moves below 5
  rig.list->setKeys(moved);
  EXPECT_TRUE(rig.animated().empty());
  EXPECT_FALSE(rig.list->transitionRunning());
  rig.paint();
  const auto& slid = rig.list->slidKeys();
  EXPECT_EQ(std::set<ItemKey>(slid.begin(), slid.end()), (std::set<ItemKey>{1, 2, 3, 4, 5}));
  // Held at the old place until the frame ends: key 1 now at 200 is drawn at 0.
  EXPECT_DOUBLE_EQ(rig.list->slideOf(1), -200);
  EXPECT_DOUBLE_EQ(rig.list->slideOf(2), 50);
  rig.frame(16);
  rig.frame(150);
  EXPECT_LT(rig.list->slideOf(1), 0);
  EXPECT_GT(rig.list->slideOf(1), -200);
  rig.clock.pumpUntilIdle();
  EXPECT_DOUBLE_EQ(rig.list->slideOf(1), 0);
  EXPECT_DOUBLE_EQ(*rig.top(1), 200);
  // Equal keys in the same order only refresh: nothing grows or slides.
  rig.list->setKeys(moved);
  rig.paint();
  EXPECT_TRUE(rig.list->slidKeys().empty());
  EXPECT_FALSE(rig.list->transitionRunning());
}

// A reorder given as the changed places does what the whole new list does: the same entries,
// the same rows slide by the same amounts, the same row holds the scrolled view. Reorders near
// the view and far from it, while a row grows in and after it settled.
TEST(KeyedAnimatedList, MovedPlacesActAsTheWholeList) {
  KeyedListRig whole(300);
  // The other list, on the same clock.
  KeyedAnimatedList places(
      [](ItemKey key, std::unique_ptr<ListItem> recycled) {
        std::unique_ptr<KeyedTestRow> row(static_cast<KeyedTestRow*>(recycled.release()));
        if (!row) row = std::make_unique<KeyedTestRow>();
        row->key = key;
        return row;
      },
      50, milliseconds(300));
  places.setKeys(whole.keys);
  places.view().resize(300, 500);
  const auto paint = [&] {
    whole.paint();
    QImage image(300, 500, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    places.view().paintRows(p);
  };
  const auto top = [&](KeyedAnimatedList& list, ItemKey key) -> std::optional<double> {
    const auto index = list.indexOfKey(key);
    if (!index) return std::nullopt;
    const auto r = list.view().itemRect(*index);
    return r ? std::optional<double>(r->top()) : std::nullopt;
  };
  paint();
  whole.list->view().position().jumpTo(2000);
  places.view().position().jumpTo(2000);
  paint();
  std::mt19937 rng(5);
  std::vector<ItemKey> keys = whole.keys;
  for (int step = 0; step < 40; ++step) {
    if (step % 10 == 3) {
      // A newcomer: both take the whole list, and the next reorders run during its growth.
      keys.insert(keys.begin() + 42, ItemKey(1000 + step));
      whole.list->setKeys(keys);
      places.setKeys(keys);
    } else {
      std::vector<ItemKey> next = keys;
      for (int n = 0; n < 1 + int(rng() % 30); ++n) {
        const std::size_t a = rng() % next.size();
        const std::size_t b = rng() % 3 == 0 ? rng() % next.size() : std::min(next.size() - 1, a + rng() % 12);
        std::swap(next[a], next[b]);
      }
      std::vector<std::pair<std::size_t, ItemKey>> moved;
      for (std::size_t i = 0; i < next.size(); ++i) {
        if (next[i] != keys[i]) moved.emplace_back(i, next[i]);
      }
      keys = next;
      whole.list->setKeys(keys);
      places.moveKeys(moved);
    }
    ASSERT_EQ(places.entries(), whole.list->entries()) << step;
    ASSERT_EQ(places.generation(), whole.list->generation()) << step;
    paint();
    EXPECT_EQ(places.slidKeys(), whole.list->slidKeys()) << step;
    EXPECT_DOUBLE_EQ(places.view().position().pixels(), whole.list->view().position().pixels()) << step;
    for (ItemKey k : keys) {
      ASSERT_EQ(top(places, k), top(*whole.list, k)) << step << " " << k;
      ASSERT_DOUBLE_EQ(places.slideOf(k), whole.list->slideOf(k)) << step << " " << k;
    }
    whole.clock.pump(std::chrono::milliseconds(step % 4 == 0 ? 400 : 100));
    paint();
  }
}

TEST(KeyedAnimatedList, SeparatorBelongsToTheRowAboveIt) {
  KeyedListRig rig(5);
  rig.list->setSeparator(KeyedAnimatedList::Separator{8, {}});
  rig.paint();
  const auto height = [&](ItemKey key) { return rig.list->view().itemRect(*rig.list->indexOfKey(key))->height(); };
  EXPECT_DOUBLE_EQ(height(1), 58);
  EXPECT_DOUBLE_EQ(height(5), 50);  // the last row carries none
  // The last row leaves: the row above keeps its separator until the change settles.
  rig.list->setKeys({1, 2, 3, 4});
  rig.frame(0);
  rig.frame(150);
  EXPECT_TRUE(rig.list->carriesSeparator(4));
  EXPECT_DOUBLE_EQ(height(4), 58);
  rig.clock.pumpUntilIdle();
  rig.paint();
  EXPECT_FALSE(rig.list->carriesSeparator(4));
  EXPECT_DOUBLE_EQ(height(4), 50);
  EXPECT_DOUBLE_EQ(*rig.top(4), 3 * 58);
}

// On screen: what a change repaints ----------------------------------------------------------

// Rows of one colour per key, each marking itself when its colour changes.
class ColourRow : public ListItem {
 public:
  double layout(double) override { return 50; }
  void paint(QPainter& p, const QRectF& r) const override { p.fillRect(r.adjusted(0, 1, 0, -1), colour); }
  void setColour(QColor c) {
    if (c == colour) return;
    colour = c;
    markNeedsPaint();
  }
  QColor colour;
};

// The list shown in a window of its own (offscreen platform), with the regions Qt repaints.
struct ShownKeyedList : QObject {
  explicit ShownKeyedList(std::size_t count) : override(clock) {
    list = std::make_unique<KeyedAnimatedList>(
        [this](ItemKey key, std::unique_ptr<ListItem> recycled) {
          std::unique_ptr<ColourRow> row(static_cast<ColourRow*>(recycled.release()));
          if (!row) row = std::make_unique<ColourRow>();
          row->setColour(colours.count(key) ? colours[key] : QColor::fromHsv(int(key * 37 % 360), 200, 200));
          return row;
        },
        50, milliseconds(300));
    for (ItemKey k = 1; k <= count; ++k) keys.push_back(k);
    list->setKeys(keys);
    QWidget& view = list->view();
    view.resize(300, 500);  // 10 rows in view
    view.installEventFilter(this);
    view.show();
    settle();
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      repainted += static_cast<QPaintEvent*>(e)->region();
      ++paints;
    }
    return false;
  }
  void settle() {
    for (int i = 0; i < 60; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
      if (!clock.pump(milliseconds(16))) break;
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
  }
  // What a window's backing store holds: what was flushed, not a fresh render.
  static QImage screenOf(QWidget& w) { return w.screen()->grabWindow(w.winId()).toImage(); }
  static QImage renderedOf(QWidget& w) {
    QImage image(w.size() * w.devicePixelRatioF(), QImage::Format_RGB32);
    image.setDevicePixelRatio(w.devicePixelRatioF());
    w.render(&image);
    return image;
  }
  QImage screen() { return screenOf(list->view()); }
  QImage rendered() { return renderedOf(list->view()); }
  // Ranks that change again while the rows still slide, as live figures do.
  void reshuffle(unsigned seed) {
    std::mt19937 random(seed);
    for (int round = 0; round < 6; ++round) {
      std::shuffle(keys.begin(), keys.begin() + 12, random);
      list->setKeys(keys);
      for (int i = 0; i < 4 + round * 2; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        clock.pump(milliseconds(16));
      }
    }
    settle();
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  std::unordered_map<ItemKey, QColor> colours;
  std::vector<ItemKey> keys;
  std::unique_ptr<KeyedAnimatedList> list;
  QRegion repainted;
  int paints = 0;
};

TEST(KeyedAnimatedListOnScreen, AChangeRepaintsOnlyTheRowsThatMoveOrChange) {
  ShownKeyedList shown(20);
  const QRect rows1to5(0, 0, 300, 250), rows7to10(0, 300, 300, 200);
  struct Case {
    const char* name;
    std::function<void(ShownKeyedList&)> change;
    QRect mayRepaint;  // the rows that move or change
  };
  const std::vector<Case> cases = {
      {"row 1 moves below row 5: rows 1 to 5 slide",
       [](ShownKeyedList& s) {
         std::vector<ItemKey> next = s.keys;
         std::rotate(next.begin(), next.begin() + 1, next.begin() + 5);
         s.keys = next;
         s.list->setKeys(next);
       },
       rows1to5},
      {"row 3 changes its look in place",
       [](ShownKeyedList& s) {
         s.colours[s.keys[2]] = Qt::black;
         s.list->setKeys(std::vector<ItemKey>(s.keys));
       },
       QRect(0, 100, 300, 50)},
      {"row 2 leaves: the rows below it close up, those out of view stay",
       [](ShownKeyedList& s) {
         s.keys.erase(s.keys.begin() + 1);
         s.list->setKeys(s.keys);
       },
       QRect(0, 50, 300, 450)},
  };
  for (const Case& c : cases) {
    shown.repainted = {};
    shown.paints = 0;
    c.change(shown);
    shown.settle();
    EXPECT_GT(shown.paints, 0) << c.name;
    EXPECT_TRUE((shown.repainted - c.mayRepaint).isEmpty()) << c.name;
    if (c.mayRepaint.bottom() < rows7to10.top()) EXPECT_FALSE(shown.repainted.intersects(rows7to10)) << c.name;
    // Whatever was left alone shows what a full paint would: nothing stale on screen.
    EXPECT_EQ(shown.screen(), shown.rendered()) << c.name;
    // Settled: nothing repaints any more.
    shown.paints = 0;
    shown.settle();
    EXPECT_EQ(shown.paints, 0) << c.name;
  }
}

// The page a list stands on: one colour, its paints counted.
class PageUnderList : public QWidget {
 public:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), colour);
  }
  QColor colour = QColor(240, 236, 228);
  int paints = 0;
};

// The list's view moved onto the page, standing on its colour.
QWidget& placeOn(PageUnderList& page, ShownKeyedList& shown) {
  page.resize(300, 500);
  QWidget& view = shown.list->view();
  view.setParent(&page);
  view.move(0, 0);
  shown.list->view().setBackground([&page] { return page.colour; });
  return view;
}

TEST(KeyedAnimatedListOnScreen, AViewOnAnOpaqueColourRepaintsItsRowsWithoutThePageUnderIt) {
  PageUnderList page;  // outlives the list, whose view it holds
  ShownKeyedList shown(20);
  QWidget& view = placeOn(page, shown);
  page.show();
  view.show();
  shown.settle();
  const auto screen = [&] { return ShownKeyedList::screenOf(page); };
  const auto rendered = [&] { return ShownKeyedList::renderedOf(page); };
  // Rows 1 and 8 swap: two bands slide over the rows between, which repaint in pieces.
  page.paints = 0;
  shown.paints = 0;
  std::swap(shown.keys[0], shown.keys[7]);
  shown.list->setKeys(shown.keys);
  shown.settle();
  EXPECT_GT(shown.paints, 2);
  EXPECT_EQ(page.paints, 0);
  EXPECT_EQ(screen(), rendered());
  EXPECT_EQ(screen().pixelColor(5, 0), page.colour);  // between rows: the page's colour
  // Ranks that change again while the rows still slide: nothing stale.
  shown.reshuffle(7);
  EXPECT_EQ(page.paints, 0);
  EXPECT_EQ(screen(), rendered());
  // A see-through colour: the page shows through, and is painted under the rows again.
  shown.list->view().setBackground([] { return QColor(0, 0, 0, 128); });
  shown.settle();
  page.paints = 0;
  std::swap(shown.keys[0], shown.keys[7]);
  shown.list->setKeys(shown.keys);
  shown.settle();
  EXPECT_GT(page.paints, 0);
  EXPECT_EQ(screen(), rendered());
  EXPECT_EQ(screen().pixelColor(5, 0), page.colour);  // not filled over once more
}

// A page's floating title bar, its paints counted.
class CountedBar : public ScaffoldBar {
 public:
  using ScaffoldBar::ScaffoldBar;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return ScaffoldBar::event(e);
  }
  int paints = 0;
};

TEST(KeyedAnimatedListOnScreen, RowsMovingUnderAnOpaqueBarDoNotRepaintIt) {
  PageUnderList page;
  ShownKeyedList shown(30);
  QWidget& view = placeOn(page, shown);
  auto* bar = new CountedBar(ScaffoldBar::Config{.color = QColor(20, 30, 40)}, &page);  // stacked above the view
  bar->setGeometry(0, 0, 300, 120);
  page.show();
  view.show();
  bar->show();
  shown.settle();
  const auto screen = [&] { return ShownKeyedList::screenOf(page); };
  const auto rendered = [&] { return ShownKeyedList::renderedOf(page); };
  bar->paints = 0;
  shown.reshuffle(11);  // rows under the bar and below it change places
  EXPECT_GT(shown.paints, 0);
  EXPECT_EQ(bar->paints, 0);
  EXPECT_EQ(screen(), rendered());
  // Scrolled: the whole view moves, and still only what shows is repainted.
  shown.repainted = {};
  shown.list->view().position().jumpTo(140);
  shown.settle();
  const QRect underBar(0, 0, 300 - ScrollBehaviorBar::kStripWidth, 120);  // the thumb's strip aside
  EXPECT_FALSE(shown.repainted.isEmpty());
  EXPECT_FALSE(shown.repainted.intersects(underBar));
  EXPECT_EQ(screen(), rendered());
  // The bar gone: the rows under it show as a full paint draws them.
  bar->hide();
  shown.settle();
  EXPECT_EQ(screen(), rendered());
  delete bar;
}

// Counts the paint events a widget is sent.
struct PaintCount : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Frames until the clock is idle, for as long as `span` at most.
void runFor(ShownKeyedList& shown, Duration span) {
  for (Duration t{}; t < span; t += milliseconds(16)) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    shown.clock.pump(milliseconds(16));
  }
  shown.settle();
}

TEST(KeyedAnimatedListOnScreen, AHiddenThumbIsNotPaintedForTheRowsUnderItsStrip) {
  PageUnderList page;
  ShownKeyedList shown(30);
  QWidget& view = placeOn(page, shown);
  page.show();
  view.show();
  runFor(shown, milliseconds(2000));  // any thumb a first layout showed has faded
  Scrollbar* bar = shown.list->view().behaviorBar().bar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  PaintCount barPaints;
  bar->installEventFilter(&barPaints);
  const auto screen = [&] { return ShownKeyedList::screenOf(page); };
  const auto rendered = [&] { return ShownKeyedList::renderedOf(page); };
  shown.reshuffle(5);  // rows under the strip change places
  EXPECT_GT(shown.paints, 0);
  EXPECT_EQ(barPaints.paints, 0);
  EXPECT_EQ(screen(), rendered());
  // A scroll shows the thumb: the bar paints it, and erases it when it fades.
  shown.list->view().position().jumpTo(140);
  shown.settle();
  EXPECT_GT(barPaints.paints, 0);
  EXPECT_EQ(screen(), rendered());
  const QImage withThumb = screen();
  runFor(shown, milliseconds(2000));
  EXPECT_NE(screen(), withThumb);
  EXPECT_EQ(screen(), rendered());
  barPaints.paints = 0;
  shown.reshuffle(9);
  EXPECT_EQ(barPaints.paints, 0);
  EXPECT_EQ(screen(), rendered());
}

// Sort mode -----------------------------------------------------------------------------------

struct ReorderRig {
  ReorderRig() : override(clock), rows(100, 64, 64), view(rows) {
    view.resize(360, 640);
    view.setSorting(true);
    view.onReorderItem = [this](std::size_t from, std::size_t to) { reports.emplace_back(from, to); };
    view.layoutIfNeeded();
  }
  void mouse(QEvent::Type type, QPointF at) { listtest::sendListMouse(&view, type, at); }
  FakeFrameClock clock;
  FrameClockOverride override;
  listtest::KeyedRows rows;
  OrviaListView view;
  std::vector<std::pair<std::size_t, std::size_t>> reports;
};

TEST(ReorderableList, DragBelowTheNextRowReportsOnceOnDrop) {
  ReorderRig rig;
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 32));
  for (double y = 40; y <= 100; y += 10) rig.mouse(QEvent::MouseMove, QPointF(100, y));
  EXPECT_EQ(rig.view.draggedIndex(), std::optional<std::size_t>(0));
  EXPECT_EQ(rig.view.reorderTarget(), std::optional<std::size_t>(1));
  EXPECT_TRUE(rig.reports.empty());
  EXPECT_DOUBLE_EQ(rig.view.position().pixels(), 0);  // no scroll while sorting
  rig.mouse(QEvent::MouseButtonRelease, QPointF(100, 100));
  EXPECT_EQ(rig.reports, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}}));
  EXPECT_EQ(rig.view.draggedIndex(), std::nullopt);
}

TEST(ReorderableList, ALiftedRowCastsAShadowOverTheRowsItPasses) {
  ReorderRig rig;
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 32));
  // Over row 3's place: the rows above close up, the hole is under the lifted row.
  for (double y = 40; y <= 224; y += 8) rig.mouse(QEvent::MouseMove, QPointF(100, y));
  rig.clock.pumpUntilIdle();
  ASSERT_EQ(rig.view.draggedIndex(), std::optional<std::size_t>(0));
  QImage image(rig.view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    rig.view.paintRows(p);
  }
  // Rows paint flat grey: the lifted row (grabbed 32 px from its top, now at 224) is followed
  // by a darker band over the row under it, fading out a few pixels further down.
  const int rowGrey = qGray(image.pixel(100, 500));
  const int bottom = 224 - 32 + 64;
  EXPECT_LT(qGray(image.pixel(100, bottom + 3)), rowGrey - 8);
  EXPECT_NEAR(qGray(image.pixel(100, bottom + 40)), rowGrey, 2);
  rig.mouse(QEvent::MouseButtonRelease, QPointF(100, 224));
}

TEST(ReorderableList, EdgeAutoScrollAndEscapeCancels) {
  ReorderRig rig;
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 96));  // row 1
  rig.mouse(QEvent::MouseMove, QPointF(100, 300));
  rig.mouse(QEvent::MouseMove, QPointF(100, 630));  // near the bottom edge
  for (int i = 0; i < 30; ++i) rig.clock.pump(std::chrono::milliseconds(16));
  EXPECT_GT(rig.view.position().pixels(), 100);
  const std::size_t target = *rig.view.reorderTarget();
  EXPECT_GT(target, 9u);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&rig.view, &escape);
  EXPECT_EQ(rig.view.draggedIndex(), std::nullopt);
  const double pixels = rig.view.position().pixels();
  for (int i = 0; i < 5; ++i) rig.clock.pump(std::chrono::milliseconds(16));
  EXPECT_DOUBLE_EQ(rig.view.position().pixels(), pixels);  // scrolling stopped with the drag
  rig.mouse(QEvent::MouseButtonRelease, QPointF(100, 630));
  EXPECT_TRUE(rig.reports.empty());
  // A drag that comes back to its place reports nothing either.
  rig.mouse(QEvent::MouseButtonPress, QPointF(100, 96));
  rig.mouse(QEvent::MouseMove, QPointF(100, 120));
  rig.mouse(QEvent::MouseMove, QPointF(100, 96));
  rig.mouse(QEvent::MouseButtonRelease, QPointF(100, 96));
  EXPECT_TRUE(rig.reports.empty());
}

void reorderKey(QWidget* w, int key, bool repeat = false) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
  QCoreApplication::sendEvent(w, &down);
}

// A list that always sorts is still a list of rows to open: Enter opens the focused row, Space
// picks it up (in the page's sort mode the rows stand for handles and Enter picks up too); the
// row the keyboard brought the focus to is marked for its ring, the others are not.
TEST(ReorderableList, EnterOpensTheFocusedRowAndOnlyItShowsTheRing) {
  RemoteFocusAdapter keys(false);  // as the frame has: focus moved by keys is tracked
  ReorderRig rig;
  std::vector<std::size_t> opened;
  rig.view.onActivate = [&](std::size_t i) { opened.push_back(i); };
  rig.view.setFocusedIndex(2);
  reorderKey(&rig.view, Qt::Key_Return);  // the page's sort mode
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(rig.view.keyboardGrabbed());
  reorderKey(&rig.view, Qt::Key_Return);
  EXPECT_FALSE(rig.view.keyboardGrabbed());
  rig.view.setSorting(true, false);  // a list that always sorts
  reorderKey(&rig.view, Qt::Key_Return);
  EXPECT_EQ(opened, std::vector<std::size_t>{2});
  EXPECT_FALSE(rig.view.keyboardGrabbed());
  reorderKey(&rig.view, Qt::Key_Space);
  EXPECT_TRUE(rig.view.keyboardGrabbed());
  reorderKey(&rig.view, Qt::Key_Space);
  EXPECT_FALSE(rig.view.keyboardGrabbed());

  const auto marked = [&] {
    QImage image(rig.view.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    rig.view.paintRows(p);
    std::vector<std::size_t> out;
    for (const ListChild& c : rig.view.list().children()) {
      if (c.item && c.item->keyboardFocused()) out.push_back(c.index);
    }
    return out;
  };
  EXPECT_TRUE(marked().empty()) << "no focus, no ring";
  rig.view.show();
  rig.view.activateWindow();
  QApplication::setActiveWindow(&rig.view);
  rig.view.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(rig.view.hasFocus());
  reorderKey(&rig.view, Qt::Key_Tab);  // focus moves by keys
  EXPECT_EQ(marked(), std::vector<std::size_t>{2});
  reorderKey(&rig.view, Qt::Key_Down);
  EXPECT_EQ(marked(), std::vector<std::size_t>{3});
  rig.view.clearFocus();
  EXPECT_TRUE(marked().empty()) << "the ring goes with the focus";
}

// The keyboard stays on its row when the data moves rows (a live list ranks them again): a row
// inserted above, the rows swapped, and, when the row itself goes, the row taking its place;
// an emptied list has no focused row.
TEST(ReorderableList, TheFocusFollowsItsRowAcrossDataChanges) {
  ReorderRig rig;
  rig.view.setSorting(false);
  std::vector<std::size_t> opened;
  rig.view.onActivate = [&](std::size_t i) { opened.push_back(i); };
  rig.view.setFocusedIndex(2);
  const ItemKey focused = rig.rows.rows()[2].key;
  rig.rows.insert(0, 1, 64);
  rig.view.dataChanged();
  EXPECT_EQ(rig.view.focusedIndex(), std::optional<std::size_t>(3)) << "moved down by the row above";
  std::swap(rig.rows.rows()[3], rig.rows.rows()[7]);
  rig.rows.reindex();
  rig.view.dataChanged();
  EXPECT_EQ(rig.view.focusedIndex(), std::optional<std::size_t>(7));
  reorderKey(&rig.view, Qt::Key_Return);
  ASSERT_EQ(opened, std::vector<std::size_t>{7});
  EXPECT_EQ(rig.rows.rows()[opened.back()].key, focused) << "Enter opens the row the ring was on";
  rig.rows.remove(7, 1);
  rig.view.dataChanged();
  EXPECT_EQ(rig.view.focusedIndex(), std::optional<std::size_t>(7)) << "the next row takes its place";
  const ItemKey next = rig.rows.rows()[7].key;
  rig.rows.insert(0, 2, 64);
  rig.view.dataChanged();
  ASSERT_EQ(rig.view.focusedIndex(), std::optional<std::size_t>(9));
  EXPECT_EQ(rig.rows.rows()[9].key, next) << "and is followed from then on";
  rig.rows.remove(0, rig.rows.rows().size());
  rig.view.dataChanged();
  EXPECT_EQ(rig.view.focusedIndex(), std::nullopt);
}

// Tabbed into with no row focused, the list focuses the first row wholly in view (so the ring
// shows where the keys act); a row already focused stays, and a click's focus chooses none.
TEST(ReorderableList, TabbingInFocusesTheFirstRowInView) {
  ReorderRig rig;
  rig.view.show();
  rig.view.activateWindow();
  QApplication::setActiveWindow(&rig.view);
  rig.view.position().jumpTo(300);  // rows of 64: row 5 is the first whose top is in view
  rig.view.layoutIfNeeded();
  rig.view.setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(rig.view.focusedIndex(), std::nullopt);
  rig.view.clearFocus();
  rig.view.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(rig.view.hasFocus());
  EXPECT_EQ(rig.view.focusedIndex(), std::optional<std::size_t>(5));
  EXPECT_DOUBLE_EQ(rig.view.position().pixels(), 300) << "no scroll for it";
  rig.view.setFocusedIndex(7);
  rig.view.clearFocus();
  rig.view.setFocus(Qt::BacktabFocusReason);
  EXPECT_EQ(rig.view.focusedIndex(), std::optional<std::size_t>(7));
}

TEST(ReorderableList, KeyboardGrabMovesTheRowByOnePlace) {
  ReorderRig rig;
  rig.view.setFocusedIndex(0);
  reorderKey(&rig.view, Qt::Key_Up);  // not grabbed: plain focus move, no report
  EXPECT_TRUE(rig.reports.empty());
  reorderKey(&rig.view, Qt::Key_Space);
  ASSERT_TRUE(rig.view.keyboardGrabbed());
  reorderKey(&rig.view, Qt::Key_Up);  // the first row cannot go up
  reorderKey(&rig.view, Qt::Key_Left);
  reorderKey(&rig.view, Qt::Key_Right);
  EXPECT_TRUE(rig.reports.empty());
  reorderKey(&rig.view, Qt::Key_Down);
  reorderKey(&rig.view, Qt::Key_Down, true);  // a repeat moves as well
  EXPECT_EQ(rig.reports, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 2}}));
  EXPECT_EQ(rig.view.focusedIndex(), std::optional<std::size_t>(2));
  reorderKey(&rig.view, Qt::Key_Escape);
  EXPECT_FALSE(rig.view.keyboardGrabbed());
  reorderKey(&rig.view, Qt::Key_Down);  // released: focus moves, nothing is reported
  EXPECT_EQ(rig.reports.size(), 2u);
  // The last row cannot go down.
  rig.view.setFocusedIndex(99);
  reorderKey(&rig.view, Qt::Key_Return);
  reorderKey(&rig.view, Qt::Key_Down);
  EXPECT_EQ(rig.reports.size(), 2u);
}

// Selectable rows -----------------------------------------------------------------------------

struct SelectableRig {
  explicit SelectableRig(bool selecting) : override(clock) {
    SelectedDecorationListItemConfig c;
    c.selecting = selecting;
    c.onSelect = [this]() {
      ++selects;
      auto next = item->selectionConfig();
      next.selected = !next.selected;
      item->setSelectionConfig(next);
    };
    c.onTap = [this]() { ++opens; };
    item = new SelectedDecorationListItem(new QLabel("Rule"), c, &host);
    host.resize(360, 56);
    item->resize(360, 56);
    host.show();
  }
  void key(QWidget* w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
  }
  void tap(QWidget* w, QPointF at) {
    listtest::sendListMouse(w, QEvent::MouseButtonPress, at);
    clock.pump(std::chrono::milliseconds(50));
    listtest::sendListMouse(w, QEvent::MouseButtonRelease, at);
    clock.pumpUntilIdle();
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  QWidget host;
  SelectedDecorationListItem* item;
  int selects = 0;
  int opens = 0;
};

TEST(SelectedDecorationListItem, TapSelectsInSelectionModeAndOpensOutsideIt) {
  struct Case {
    const char* name;
    bool selecting;
    bool onCheckBox;
    bool byKeyboard;
    int selects, opens;
  };
  const std::vector<Case> cases = {
      {"row tap in selection mode toggles", true, false, false, 1, 0},
      {"row tap outside selection mode opens", false, false, false, 0, 1},
      {"check box outside selection mode toggles", false, true, false, 1, 0},
      {"check box in selection mode toggles", true, true, false, 1, 0},
      {"Enter on the row in selection mode toggles", true, false, true, 1, 0},
      {"Enter on the row outside selection mode opens", false, false, true, 0, 1},
      {"Space on the check box toggles", false, true, true, 1, 0},
  };
  for (const Case& c : cases) {
    SelectableRig rig(c.selecting);
    QWidget* target = c.onCheckBox ? static_cast<QWidget*>(rig.item->checkBox()) : rig.item->card();
    if (c.byKeyboard) {
      rig.key(target, c.onCheckBox ? Qt::Key_Space : Qt::Key_Return);
      rig.clock.pumpUntilIdle();
    } else {
      rig.tap(target, c.onCheckBox ? QPointF(24, 24) : QPointF(60, 28));
    }
    EXPECT_EQ(rig.selects, c.selects) << c.name;
    EXPECT_EQ(rig.opens, c.opens) << c.name;
    EXPECT_EQ(rig.item->checkBox()->checked(), c.selects == 1) << c.name;
  }
}

}  // namespace
}  // namespace orvia
