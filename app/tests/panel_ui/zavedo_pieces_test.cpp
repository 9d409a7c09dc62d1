// The panel's page pieces: the home column that drops one card, the navigation glyphs and the
// screens' plain texts at the text scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>

#include "components/themed_text.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/theme/theme.h"
#include "panel_ui/panel_ui_rig.h"
#include "views/zavedo/zavedo_text.h"
#include "views/zavedo/zavedo_navigation.h"
#include "views/zavedo/zavedo_page_pieces.h"

namespace veldra {
namespace {

// The first gap is zero and later ones are 12: heights 50, 100, 80, 60 give tops 0, 50,
// 50+100+12=162 and 162+80+12=254, so the column is 254+60=314 high. An available height of
// exactly 314 still fits; 313 drops child 2, and the last card takes over top 162, for a height of
// 222.
TEST(ZAvedoDashboardColumnPlan, GapsAndTheDroppedCard) {
  struct Case {
    const char* name;
    std::vector<double> heights;
    double available;
    int collapsible;
    // Indices into the original heights, so a dropped card leaves a hole in the numbering, as in
    // 0, 1, 3.
    std::vector<int> visible;
    // Runs parallel to visible, not to heights: entry i is the top of child visible[i].
    std::vector<double> tops;
    std::optional<int> hidden;
    // Can exceed available, since at most the one collapsible child goes: dropping 100 from 50,
    // 100, 80 leaves 130 against 100.
    double height;
  };
  const std::vector<Case> cases{
      {"two children, no gap at all", {50, 100}, 1000, 1, {0, 1}, {0, 50}, std::nullopt, 150},
      {"fits", {50, 100, 80, 60}, 314, 2, {0, 1, 2, 3}, {0, 50, 162, 254}, std::nullopt, 314},
      {"one short drops the card", {50, 100, 80, 60}, 313, 2, {0, 1, 3}, {0, 50, 162}, 2, 222},
      {"dropping the second card", {50, 100, 80}, 100, 1, {0, 2}, {0, 50}, 1, 130},
      {"no children", {}, 0, 0, {}, {}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const DashboardColumnPlan p = planDashboardColumn(c.heights, c.available, c.collapsible);
    EXPECT_EQ(p.visible, c.visible) << c.name;
    EXPECT_EQ(p.tops, c.tops) << c.name;
    EXPECT_EQ(p.hidden, c.hidden) << c.name;
    EXPECT_DOUBLE_EQ(p.height, c.height) << c.name;
  }
}

QWidget* box(int height) {
  auto* w = new QWidget();
  w->setFixedHeight(height);
  return w;
}

TEST(ZAvedoDashboardColumnWidget, AShortWindowHidesTheCardFromPaintHitsAndReadersAndItComesBack) {
  test::PanelThemedHost host;
  auto* column = new ZAvedoDashboardColumn(host.theme);
  QWidget* header = box(40);
  QWidget* speed = box(120);
  QWidget* outbound = box(90);
  column->setChildren({header, speed, outbound});
  column->setCollapsibleIndex(1);
  column->setAvailableHeight(1000);
  column->setGeometry(0, 0, 400, 300);
  // isVisible() is true only once the ancestors are shown, so without this the visibility checks
  // below would prove nothing.
  host.theme->show();
  EXPECT_EQ(column->hiddenChild(), nullptr);
  EXPECT_EQ(outbound->geometry().top(), 40 + 120 + 12);
  // All three children need 40+120+12+90=262, so 200 is too short and 400 is enough again. No
  // events are processed before the checks, so the column has to lay itself out within this call.
  column->setAvailableHeight(200);
  EXPECT_EQ(column->hiddenChild(), speed);
  EXPECT_FALSE(speed->isVisible());
  EXPECT_EQ(outbound->geometry().top(), 40) << "the next card moves up";
  // y=60 lies in the outbound card's new span of 40 to 129, which is also where the speed card
  // stood before it was hidden.
  EXPECT_EQ(column->childAt(10, 60), outbound) << "hits reach the card below the header, not the hidden one";
  column->setAvailableHeight(400);
  EXPECT_EQ(column->hiddenChild(), nullptr);
  EXPECT_TRUE(speed->isVisible());
}

TEST(ZAvedoNavigation, FourItemsInOrderWithTheirGlyphs) {
  const std::vector<NavigationItem> items = zavedoNavigationItems();
  // Fatal on a mismatch, because the indexing below needs four items.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, PageLabel::dashboard);
  EXPECT_EQ(items[1].label, PageLabel::proxies);
  EXPECT_EQ(items[2].label, PageLabel::zavedoShop);
  EXPECT_EQ(items[3].label, PageLabel::zavedoAccount);
  for (const NavigationItem& item : items) {
    // Also fatal, since the shape counts below dereference the glyphs.
    ASSERT_NE(item.glyph, nullptr);
    EXPECT_EQ(item.modes, (std::vector<NavigationItemMode>{NavigationItemMode::mobile, NavigationItemMode::desktop}));
  }
  EXPECT_EQ(items[0].glyph->shapes.size(), 4u) << "four boxes";
  EXPECT_EQ(items[2].glyph->shapes.size(), 4u) << "cart body, handle line and two wheels";
  // A page outside the four items has no glyph, so callers of this lookup have to handle null.
  EXPECT_EQ(zavedoNavigationGlyph(PageLabel::logs), nullptr);
}

// The screens' plain texts are laid out at the frame's text scale, and follow a live change of it
// without being built again.
TEST(ScreenTexts, TakeTheTextScaleLive) {
  struct Case {
    const char* name;
    std::function<QLabel*(QWidget*)> make;
  };
  const std::vector<Case> cases{
      {"themed text", [](QWidget* p) { return new ThemedText(QStringLiteral("Validity remaining"), orvia::AppTextStyle::body, false, {}, p); }},
      {"panel text", [](QWidget* p) { return new ZAvedoText(QStringLiteral("Validity remaining"), orvia::AppTextStyle::body, false, ZAvedoText::Ink::normal, p); }},
  };
  for (const auto& c : cases) {
    orvia::Theme host(orvia::ThemeData::create({}));
    // Provided before the text is built, so the first measurements are a baseline at scale 1.0.
    orvia::Scope<orvia::TextScale>::provide(&host, orvia::TextScale{1.0});
    auto* column = new QWidget;
    host.setChild(column);
    QLabel* text = c.make(column);
    const double plain = QFontMetricsF(text->font()).height();
    const int plainHeight = text->sizeHint().height();
    // Replaces the value on the same host while the text stays alive; the same label is measured
    // again below.
    orvia::Scope<orvia::TextScale>::provide(&host, orvia::TextScale{1.4});
    const double scaled = QFontMetricsF(text->font()).height();
    // Font heights need not scale exactly, so any ratio from 1.32 to 1.48 passes.
    EXPECT_NEAR(scaled / plain, 1.4, 0.08) << c.name;
    // The size hint must grow along with the font, or a layout would keep giving the larger text
    // its old height.
    EXPECT_GT(text->sizeHint().height(), plainHeight) << c.name;
  }
}

}  // namespace
}  // namespace veldra
