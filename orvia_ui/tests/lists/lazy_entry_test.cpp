#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include <vector>

#include "orvia_ui/lists/lazy_entry.h"
#include "orvia_ui/lists/scroll_column.h"

namespace orvia {
namespace {

struct LazyColumn {
  // `count` entries estimated at 100, each built 40 high.
  explicit LazyColumn(int count, int height = 40) {
    host.resize(400, 500);
    column = new ScrollColumn(ScrollColumn::Padding{.top = 0.0, .bottom = 0}, &host);
    column->setGeometry(host.rect());
    for (int i = 0; i < count; ++i) {
      auto* entry = new LazyEntry([this, i, height] {
                                    ++builds;
                                    auto* w = new QWidget;
                                    w->setObjectName(QStringLiteral("entry-%1").arg(i));
                                    w->setFixedHeight(height);
                                    return w;
                                  },
                                  100);
      entries.push_back(entry);
      column->add(entry);
    }
  }
  int built() const {
    int n = 0;
    for (const LazyEntry* e : entries) n += e->built();
    return n;
  }
  QWidget host;
  ScrollColumn* column;
  std::vector<LazyEntry*> entries;
  int builds = 0;
};

// Only the entries within a viewport of what is shown are built, before the first paint; the
// rest are built as scrolling brings them near, each once.
TEST(LazyEntry, BuildsWhatComesNearTheViewAndNothingElse) {
  LazyColumn c(200);
  EXPECT_EQ(c.builds, 0) << "nothing before it is shown";
  c.host.show();
  // The 500 shown and 500 more below, at 40 each once built.
  EXPECT_GE(c.built(), 1000 / 40);
  EXPECT_LE(c.built(), 1000 / 40 + 2);
  EXPECT_TRUE(c.entries[0]->content()->isVisible()) << "shown in the same turn";
  QApplication::processEvents();
  const int before = c.built();
  c.column->verticalScrollBar()->setValue(1000);
  EXPECT_GT(c.built(), before);
  EXPECT_EQ(c.builds, c.built()) << "each entry built once";
  EXPECT_FALSE(c.entries.back()->built());
}

// Jumping far down builds only around the new place; entries built above it after that keep
// what is shown where it was.
TEST(LazyEntry, EntriesBuiltAboveKeepTheShownOnesInPlace) {
  LazyColumn c(200, 160);
  c.host.show();
  QApplication::processEvents();
  c.column->verticalScrollBar()->setValue(100 * 150);
  QApplication::processEvents();
  const int built = c.built();
  EXPECT_LT(built, 40);
  // The first built entry from the top of the view and where it shows.
  QWidget* shown = nullptr;
  for (LazyEntry* e : c.entries) {
    if (e->built() && e->mapTo(c.column->viewport(), QPoint()).y() + e->height() > 0) {
      shown = e;
      break;
    }
  }
  ASSERT_NE(shown, nullptr);
  const int at = shown->mapTo(c.column->viewport(), QPoint()).y();
  // Scrolling up past the built margin builds entries above, which grow from 100 to 160.
  c.column->verticalScrollBar()->setValue(c.column->verticalScrollBar()->value() - 600);
  QApplication::processEvents();
  EXPECT_GT(c.built(), built);
  EXPECT_EQ(shown->mapTo(c.column->viewport(), QPoint()).y(), at + 600) << "moved by the scroll alone";
}

// Outside a scroll column an entry builds when it is first shown.
TEST(LazyEntry, OutsideAScrollColumnBuildsWhenShown) {
  QWidget host;
  int builds = 0;
  auto* entry = new LazyEntry([&] {
    ++builds;
    return new QWidget;
  }, 30, &host);
  EXPECT_EQ(builds, 0);
  host.show();
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(entry->built());
}

}  // namespace
}  // namespace orvia
