// The proxies page's arithmetic: heights from line heights, columns, the selected row's offset,
// group offsets in several columns and the scroll target before a fold; and what a tap on a
// card means for each group type.
#include <gtest/gtest.h>

#include "views/proxies/proxies_metrics.h"
#include "views/proxies/proxies_paint.h"
#include "views/proxies/proxy_selection.h"

using namespace veldra;

namespace {

ProxiesLineHeights proxiesLines() {
  return {.callout = 21, .caption1 = 16, .caption2 = 13, .subheadline = 20, .footnote = 18};
}

std::vector<Proxy> proxiesNamed(int n) {
  std::vector<Proxy> out;
  for (int i = 0; i < n; ++i) out.push_back(Proxy{.name = QStringLiteral("p%1").arg(i), .type = QStringLiteral("Shadowsocks")});
  return out;
}

Group groupOf(const QString& name, int members) {
  Group g;
  g.name = name;
  g.all = proxiesNamed(members);
  return g;
}

}  // namespace

TEST(ProxiesMetrics, HeightsFollowTheLineHeights) {
  const ProxiesMetrics m(proxiesLines());
  EXPECT_DOUBLE_EQ(m.listHeaderHeight(), 21 + 20 + 2 + 16 + 2);
  const double base = 2 * 20 + 16 + 18 + 8 + 4;
  struct Case {
    ProxyCardType type;
    double height;
  };
  for (const Case& c : {Case{ProxyCardType::compact, base - 20}, Case{ProxyCardType::standard, base},
                        Case{ProxyCardType::loose, base + 13 + 6}}) {
    EXPECT_DOUBLE_EQ(m.getItemHeight(c.type), c.height) << static_cast<int>(c.type);
    EXPECT_DOUBLE_EQ(m.getRowExtent(c.type), c.height + 8);
  }
  // A larger text scale grows every height.
  ProxiesLineHeights larger = proxiesLines();
  larger.callout *= 1.2, larger.caption1 *= 1.2, larger.caption2 *= 1.2, larger.subheadline *= 1.2, larger.footnote *= 1.2;
  const ProxiesMetrics big(larger);
  EXPECT_GT(big.listHeaderHeight(), m.listHeaderHeight());
  for (auto t : {ProxyCardType::compact, ProxyCardType::standard, ProxyCardType::loose}) {
    EXPECT_GT(big.getItemHeight(t), m.getItemHeight(t));
  }
}

TEST(ProxiesMetrics, SelectedRowOffsetTable) {
  const auto members = proxiesNamed(7);
  struct Case {
    int columns;
    QString name;
    std::optional<double> offset;
  };
  const Case cases[] = {
      {3, QStringLiteral("p0"), 0.0},  {3, QStringLiteral("p2"), 0.0},   {3, QStringLiteral("p3"), 100.0},
      {3, QStringLiteral("p6"), 200.0}, {1, QStringLiteral("p6"), 600.0}, {3, QStringLiteral("gone"), std::nullopt},
      {0, QStringLiteral("p2"), 200.0},  // columns below 1 count as one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selectedRowOffset(c.columns, members, c.name, 100), c.offset) << c.columns << " " << c.name.toStdString();
  }
}

TEST(ProxiesMetrics, ColumnsTable) {
  struct Case {
    double viewWidth;
    ViewMode mode;
    ProxiesLayout layout;
    double spacing;
    ProxiesListColumns expected;
  };
  const Case cases[] = {
      // 1280 wide on a desktop: W = 1248, ⌊(1248+16)/(376)⌋ = 3 group columns, each (1248-32)/3-20 = 385.3 wide.
      {1280, ViewMode::desktop, ProxiesLayout::standard, 16, {3, 2, 16}},
      {1280, ViewMode::desktop, ProxiesLayout::tight, 16, {3, 3, 16}},
      {1280, ViewMode::desktop, ProxiesLayout::loose, 16, {3, 1, 16}},
      // The mobile view keeps one group column: (400-32)-20 = 348 → 2 proxy columns.
      {400, ViewMode::mobile, ProxiesLayout::standard, 8, {1, 2, 8}},
      {2000, ViewMode::mobile, ProxiesLayout::standard, 8, {1, 8, 8}},
      // Too narrow for two group columns.
      {700, ViewMode::laptop, ProxiesLayout::standard, 12, {1, 3, 12}},
      {10, ViewMode::laptop, ProxiesLayout::standard, 12, {1, 2, 12}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listColumnsOf(c.viewWidth, c.mode, c.layout, c.spacing), c.expected) << c.viewWidth;
  }
  // The tab layout hands width − 32 to the same rule: 249, 251 and 501 wide.
  struct TabCase {
    double width;
    int loose, standard, tight;
  };
  for (const TabCase& c : {TabCase{249 + 32, 1, 2, 3}, TabCase{251 + 32, 1, 2, 3}, TabCase{501 + 32, 2, 3, 4}}) {
    EXPECT_EQ(tabColumnsOf(c.width, ProxiesLayout::loose), c.loose) << c.width;
    EXPECT_EQ(tabColumnsOf(c.width, ProxiesLayout::standard), c.standard) << c.width;
    EXPECT_EQ(tabColumnsOf(c.width, ProxiesLayout::tight), c.tight) << c.width;
  }
}

TEST(ProxiesMetrics, GroupOffsetsFollowTheStoredUnfoldSet) {
  const Groups groups{groupOf("a", 5), groupOf("b", 0), groupOf("c", 3), groupOf("d", 1), groupOf("a", 9)};
  // Three columns: the fourth group is the second block of the first column.
  const GroupOffsets folded(groups, {}, 3, 2, 60, 100, 16);
  EXPECT_EQ(folded.offsets(), (std::vector<double>{0, 0, 0, 76, 76}));
  EXPECT_DOUBLE_EQ(folded.offsetOf("d"), 76);
  EXPECT_DOUBLE_EQ(folded.offsetOf("missing"), 0);

  // One column, "a" unfolded: 5 members in 2 columns are 3 rows and the 2-unit spacer; the
  // empty group "b" adds no rows even when unfolded.
  const GroupOffsets one(groups, {"a", "b"}, 1, 2, 60, 100, 16);
  EXPECT_EQ(one.offsets(), (std::vector<double>{0, 76 + 302, 76 + 302 + 76, 76 + 302 + 152, 76 + 302 + 228}));
  EXPECT_DOUBLE_EQ(one.offsetOf("a"), 0) << "the first group of a repeated name";
  // The last "a" is unfolded too: 9 members are 5 rows.
  EXPECT_DOUBLE_EQ(one.height(), 76 + 302 + 228 + 76 + 502);
}

TEST(ProxiesMetrics, ScrollTargetBeforeAFold) {
  struct Case {
    double top, bottom, pixels, viewport;
    std::optional<double> target;
  };
  const Case cases[] = {
      {100, 160, 0, 600, std::nullopt},   // wholly visible: no scroll
      {0, 60, 0, 600, std::nullopt},      // exactly at the top edge
      {700, 760, 0, 600, 760 - 600 + 24},  // below the view: its bottom lands 24 above the view's bottom
      {580, 640, 0, 600, 640 - 600 + 24},  // cut at the bottom
      {100, 160, 500, 600, 100.0},        // above the view: its top goes to the top
      {480, 540, 500, 600, 480.0},        // cut at the top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scrollToMakeVisibleWithPadding(c.top, c.bottom, c.pixels, c.viewport), c.target) << c.top << " at " << c.pixels;
  }
}

TEST(ProxySelection, ChoiceRulePerGroupType) {
  struct Case {
    GroupType type;
    std::optional<QString> stored;
    QString tapped;
    std::optional<QString> sent;
  };
  const QString a = QStringLiteral("A"), b = QStringLiteral("B");
  const Case cases[] = {
      {GroupType::Selector, a, a, a},  // the selected one is sent again
      {GroupType::Selector, std::nullopt, b, b},
      {GroupType::Selector, a, b, b},
      {GroupType::URLTest, std::nullopt, a, a},  // pins
      {GroupType::URLTest, a, a, QString()},     // the pinned one unpins
      {GroupType::URLTest, a, b, b},             // moves the pin
      {GroupType::URLTest, QString(), a, a},
      {GroupType::Fallback, b, b, QString()},
      {GroupType::Fallback, std::nullopt, b, b},
      {GroupType::LoadBalance, a, b, std::nullopt},  // cannot be chosen in
      {GroupType::Relay, std::nullopt, a, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chosenProxyName(c.type, c.stored, c.tapped), c.sent)
        << static_cast<int>(c.type) << " stored " << c.stored.value_or("<none>").toStdString() << " tapped "
        << c.tapped.toStdString();
  }
}

TEST(ProxyDelayText, LabelsAndColours) {
  ProxiesPaintStyle style;
  style.error = Qt::red;
  style.success = Qt::green;
  style.warning = Qt::yellow;
  struct Case {
    qint64 delay;
    QString label;
    QColor colour;
  };
  const Case cases[] = {
      {-1, "Timeout", Qt::red}, {-7, "Failed", Qt::red},
      {0, "Failed", Qt::red},  // a failed test reads as a failure, not in the success colour
      {1, "1 ms", Qt::green},   {599, "599 ms", Qt::green}, {600, "600 ms", Qt::yellow},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delayLabel(c.delay), c.label) << c.delay;
    EXPECT_EQ(style.delayColor(c.delay), c.colour) << c.delay;
  }
}

// A card's name breaks onto its second line after a whole word ("Premium / Hong Kong 01", never
// "Premi / um"), inside a word only when that word alone is wider than the line.
TEST(ProxiesPaint, ANameBreaksAfterAWholeWord) {
  const QFontMetricsF fm{QFont()};
  struct Row {
    const char* what;
    QString text;
    QString fitting;  // the width given: this text's advance
    qsizetype end;
  };
  const Row rows[] = {
      {"fits whole", QStringLiteral("Hong Kong 01"), QStringLiteral("Hong Kong 01"), 12},
      {"the second word only partly fits", QStringLiteral("Premium Hong Kong"), QStringLiteral("Premium Ho"), 7},
      {"the number goes to the next line", QStringLiteral("Hong Kong 01"), QStringLiteral("Hong Kong 0"), 9},
      {"a first word wider than the line", QStringLiteral("Premiumserver 01"), QStringLiteral("Premi"), 5},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(proxyNameLineEnd(row.text, fm, fm.horizontalAdvance(row.fitting)), row.end) << row.what;
  }
}
