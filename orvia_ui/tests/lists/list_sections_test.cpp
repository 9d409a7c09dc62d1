/*
 * Checks how list sections are put together in both of their forms: SliverSection, which builds
 * painted rows by child index, and generateSection, which stacks widgets in a layout. Each form
 * runs through the same three shapes: no rows, one row without a title, and two rows with title
 * and footnote. Header, gap and footnote depend on whether rows exist, and a row's position on its
 * place in the group. The other tests pin padding under text scaling, wrapping and cutting of
 * text, and badge colours.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>

#include "orvia_ui/lists/decoration_list_item.h"
#include "orvia_ui/theme/theme.h"

#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"

namespace orvia {
namespace {

TEST(ListSections, HeaderPaddingKeepsTheTitleLineAndAtLeastSixBelow) {
  struct Case {
    const char* name;
    double textScale, line, button;
    QMarginsF expected;
  };
  // Where button and line are both 20, g is 0, so those cases show the text scale alone. In the
  // first, 8 − 10 would give −2 below the title, which is why the floor of 6 decides.
  const std::vector<Case> cases = {
      // g = (40 − 20) / 2 = 10: top 24 − 10, bottom max(6, 8 − 10).
      {"buttons taller than the title", 1.0, 20, 40, QMarginsF(16, 14, 16, 6)},
      {"no difference", 1.0, 20, 20, QMarginsF(16, 24, 16, 8)},
      // A text scale above 1 keeps the nominal padding.
      {"large text", 2.0, 20, 20, QMarginsF(16, 24, 16, 8)},
      // 0.5 → adaptive 0.75: 12, 18, 12, 6.
      {"small text", 0.5, 20, 20, QMarginsF(12, 18, 12, 6)},
  };
  for (const Case& c : cases) {
    const QMarginsF m = listHeaderContentPadding(c.textScale, c.line, c.button);
    EXPECT_DOUBLE_EQ(m.left(), c.expected.left()) << c.name;
    EXPECT_DOUBLE_EQ(m.top(), c.expected.top()) << c.name;
    EXPECT_DOUBLE_EQ(m.right(), c.expected.right()) << c.name;
    EXPECT_DOUBLE_EQ(m.bottom(), c.expected.bottom()) << c.name;
  }
}

TEST(ListSections, FooterPaddingShrinksOnlyBelowNominalText) {
  ListFooter footer("Rules are matched from top to bottom");
  EXPECT_EQ(footer.padding(), QMarginsF(16, 8, 16, 0));
  // One footer goes through both scales, so each padding has to come from the nominal 16, 8, 16, 0
  // and not from the last result. At 0.5 the factor is 0.75: 16 becomes 12 and 8 becomes 6.
  footer.setTextScale(1.6);
  EXPECT_EQ(footer.padding(), QMarginsF(16, 8, 16, 0));
  footer.setTextScale(0.5);
  EXPECT_EQ(footer.padding(), QMarginsF(12, 6, 12, 0));
}

TEST(ListSections, ALongFooterWrapsInsteadOfBeingCut) {
  const QString text = QStringLiteral("When enabled, the app automatically connects to the proxy when it opens.");
  ListFooter footer(text);
  const QStringList narrow = footer.lines(200);
  EXPECT_GT(narrow.size(), 1);
  // Joining with a single space gives the text back only if lines break at spaces and carry none
  // at their ends.
  EXPECT_EQ(narrow.join(u' '), text) << "every word is kept";
  EXPECT_EQ(footer.lines(2000).size(), 1);
  EXPECT_GT(footer.heightForWidth(200), footer.heightForWidth(2000));
}

TEST(ListSections, SoftBadgeIsAFaintPrimary) {
  SelectionBadge solid(22, Glyphs::check(), false);
  SelectionBadge soft(22, Glyphs::check(), true);
  EXPECT_EQ(solid.size(), QSize(22, 22));
  EXPECT_DOUBLE_EQ(solid.fillColour().alphaF(), 1.0);
  // The tolerance leaves room for an alpha rounded to 8 bits: 0.14 × 255 is 35.7, and 36 / 255 is
  // 0.1412.
  EXPECT_NEAR(soft.fillColour().alphaF(), 0.14, 0.005);
  EXPECT_EQ(soft.glyphColour().rgb(), solid.fillColour().rgb());
}

// A painted row that remembers its place in the group.
class PlacedRow : public ListItem {
 public:
  double layout(double) override { return 56; }
  void paint(QPainter&, const QRectF&) const override {}
  // The default is a place that no check below expects, so a row that was never given its position
  // fails the test.
  ItemPosition position = ItemPosition::middle;
};

TEST(ListSections, SliverSectionIsHeaderRowsAndFootnote) {
  SliverSection::Options o;
  o.itemBuilder = [](std::size_t, ItemPosition position, std::unique_ptr<ListItem>) {
    auto row = std::make_unique<PlacedRow>();
    row->position = position;
    return row;
  };
  SliverSection empty(o);
  EXPECT_EQ(empty.itemCount(), 0u);  // no header either

  o.itemCount = 1;
  SliverSection single(o);
  // The gap counts as a child, so row i of the section is child i + 1.
  ASSERT_EQ(single.itemCount(), 2u);
  EXPECT_DOUBLE_EQ(single.build(0, nullptr)->layout(300), 24);  // no title: the gap
  // The cast relies on child 1 coming from itemBuilder. The position is read within the same
  // expression because the temporary pointer deletes the row at its end.
  EXPECT_EQ(static_cast<PlacedRow*>(single.build(1, nullptr).get())->position, ItemPosition::startAndEnd);

  o.itemCount = 2;
  o.title = QStringLiteral("Rules");
  o.footer = QStringLiteral("Note");
  SliverSection full(o);
  // Header 0, rows 1 and 2, footnote 3.
  ASSERT_EQ(full.itemCount(), 4u);
  EXPECT_EQ(full.rowOf(0), std::nullopt);
  EXPECT_EQ(static_cast<PlacedRow*>(full.build(1, nullptr).get())->position, ItemPosition::start);
  EXPECT_EQ(static_cast<PlacedRow*>(full.build(2, nullptr).get())->position, ItemPosition::end);
  EXPECT_NE(dynamic_cast<ListFooterItem*>(full.build(3, nullptr).get()), nullptr);
  EXPECT_GE(full.build(0, nullptr)->layout(300), extentOf(TonalButtonSize::section));
  // Keys find their children again.
  for (std::size_t i = 0; i < full.itemCount(); ++i) EXPECT_EQ(full.indexOfKey(full.keyOf(i)), i);
}

// The widgets of a section column, top to bottom.
std::vector<QWidget*> sectionParts(QWidget* section) {
  // A spacer or nested layout would add a null entry here, so the size checks below count every
  // layout item and not just widgets.
  std::vector<QWidget*> parts;
  for (int i = 0; i < section->layout()->count(); ++i) parts.push_back(section->layout()->itemAt(i)->widget());
  return parts;
}

TEST(ListSections, SectionsShowHeaderAndFootnoteOnlyWithRows) {
  Theme theme(ThemeData::create({}));
  std::unique_ptr<QWidget> empty(generateSection({}, QStringLiteral("Rules"), QStringLiteral("Note")));
  auto parts = sectionParts(empty.get());
  ASSERT_EQ(parts.size(), 1u);  // the empty group stays
  EXPECT_EQ(parts[0]->layout()->count(), 0);

  // Rows are handed over without a position; generateSection writes it into their config, so
  // config() is read only after the section is built.
  auto* a = new DecorationListItem(new QWidget);
  std::unique_ptr<QWidget> single(generateSection({a}));
  parts = sectionParts(single.get());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NE(dynamic_cast<ListSectionGap*>(parts[0]), nullptr);  // no title: the gap
  EXPECT_EQ(a->config().position, ItemPosition::startAndEnd);

  auto* b = new DecorationListItem(new QWidget);
  auto* c = new DecorationListItem(new QWidget);
  std::unique_ptr<QWidget> full(generateSection({b, c}, QStringLiteral("Rules"), QStringLiteral("Note")));
  parts = sectionParts(full.get());
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_NE(dynamic_cast<ListHeader*>(parts[0]), nullptr);
  EXPECT_NE(dynamic_cast<ListFooter*>(parts[2]), nullptr);
  EXPECT_EQ(b->config().position, ItemPosition::start);
  EXPECT_EQ(c->config().position, ItemPosition::end);
}

TEST(ListSections, HeaderTitleTakesTwoLinesAtMost) {
  Theme theme(ThemeData::create({}));
  auto* header = new ListHeader(QStringLiteral("A rather long section title that will never fit on one narrow line "
                                               "of a header, not even on two of them"),
                                nullptr, &theme);
  // titleLines() takes no width, so the header must have its size before the lines are asked for.
  header->resize(220, header->heightForWidth(220));
  const QStringList lines = header->titleLines();
  ASSERT_EQ(lines.size(), 2);
  // U+2026 is the ellipsis: a title cut at the second line has to show that more text follows.
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
  // A short title is one line, and the header stays as high as a row of section buttons.
  auto* plain = new ListHeader(QStringLiteral("Rules"), nullptr, &theme);
  plain->resize(220, plain->heightForWidth(220));
  EXPECT_EQ(plain->titleLines().size(), 1);
  const QMarginsF p = plain->padding();
  EXPECT_GE(plain->height(), int(p.top() + p.bottom() + extentOf(TonalButtonSize::section)));
  EXPECT_GT(header->height(), plain->height());
}

}  // namespace
}  // namespace orvia
