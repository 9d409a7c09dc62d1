#include <gtest/gtest.h>

#include <QApplication>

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
  footer.setTextScale(1.6);
  EXPECT_EQ(footer.padding(), QMarginsF(16, 8, 16, 0));
  footer.setTextScale(0.5);
  EXPECT_EQ(footer.padding(), QMarginsF(12, 6, 12, 0));
}

TEST(ListSections, SoftBadgeIsAFaintPrimary) {
  SelectionBadge solid(22, Glyphs::check(), false);
  SelectionBadge soft(22, Glyphs::check(), true);
  EXPECT_EQ(solid.size(), QSize(22, 22));
  EXPECT_DOUBLE_EQ(solid.fillColour().alphaF(), 1.0);
  EXPECT_NEAR(soft.fillColour().alphaF(), 0.14, 0.005);
  EXPECT_EQ(soft.glyphColour().rgb(), solid.fillColour().rgb());
}

}  // namespace
}  // namespace orvia
