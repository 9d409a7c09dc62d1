// The actions of a section header: the first two share one tonal group, the others stand alone
// in an elastic press that is off for actions that are loading or have no handler.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"

namespace orvia {
namespace {

std::vector<IconButtonData> headerActions(int n) {
  std::vector<IconButtonData> out;
  for (int i = 0; i < n; ++i) out.push_back(IconButtonData{Glyphs::search(), [] {}});
  return out;
}

TEST(ListHeaderActionsTest, GroupsTheFirstTwoAndPressesTheRest) {
  struct Case {
    int actions, groups, singles;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {5, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* header = new ListHeader(QStringLiteral("Profiles"), headerActions(c.actions), nullptr, &host);
    header->resize(360, header->heightForWidth(360));
    host.show();
    int groups = 0, singles = 0;
    if (QWidget* row = header->actionsRow()) {
      // The group's own press sits beside it and holds the group's row, not a single action.
      QObject* groupPress = nullptr;
      for (QObject* o : row->children()) {
        if (auto* group = dynamic_cast<TonalButtonGroup*>(o)) groupPress = group->press();
      }
      for (QObject* o : row->children()) {
        if (auto* group = dynamic_cast<TonalButtonGroup*>(o)) {
          ++groups;
          EXPECT_EQ(group->buttons().size(), 2u);
        }
        if (auto* press = dynamic_cast<ElasticPress*>(o); press && press != groupPress) {
          ++singles;
          // Laid out at the button's size; the press reaches past it.
          EXPECT_EQ(press->layoutGeometry().size(), QSize(36, 36));
          EXPECT_EQ(press->contentRect().size(), QSize(36, 36));
        }
      }
      // At the end edge, inside the header's padding.
      EXPECT_EQ(row->geometry().right() + 1, 360 - int(header->padding().right()));
    } else {
      EXPECT_EQ(c.actions, 0);
    }
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(singles, c.singles);
  }
}

// The foreground and fill a single header action shows now.
struct ActionLook {
  Color foreground, fill;
};
ActionLook lookOfLastAction(ListHeader* header) {
  // Kit widgets have no meta object of their own: found by their type, not by Qt's cast.
  AppBarActionButton* last = nullptr;
  for (QWidget* w : header->actionsRow()->findChildren<QWidget*>()) {
    if (auto* b = dynamic_cast<AppBarActionButton*>(w)) last = b;
  }
  return {*last->config().foregroundColor, last->config().color};
}

// A header's stand-alone actions follow a light/dark switch of the theme above, and a header
// made before it joins its window takes that window's theme, not the default light one.
TEST(ListHeaderActionsTest, StandAloneActionsFollowTheThemeAboveThem) {
  const ThemeDataPtr light = ThemeData::create({.brightness = Brightness::light});
  const ThemeDataPtr dark = ThemeData::create({.brightness = Brightness::dark});
  Theme host(light);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  host.resize(400, 300);
  host.show();
  auto* header = new ListHeader(QStringLiteral("Profiles"), headerActions(3), nullptr, &host);
  header->resize(360, header->heightForWidth(360));
  header->show();
  EXPECT_EQ(lookOfLastAction(header).foreground, light->colorScheme().onSurface);
  host.setData(dark);
  QCoreApplication::processEvents();
  const ActionLook inDark = lookOfLastAction(header);
  EXPECT_EQ(inDark.foreground, dark->colorScheme().onSurface);
  EXPECT_LT(inDark.fill.computeLuminance(), 0.2);  // not the light scheme's near-white pill

  auto* early = new ListHeader(QStringLiteral("Rules"), headerActions(1), nullptr, nullptr);
  early->setParent(&host);
  early->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(lookOfLastAction(early).foreground, dark->colorScheme().onSurface);
  EXPECT_EQ(lookOfLastAction(early).fill, inDark.fill);
  // Their glyphs are drawn solid.
  const IconThemeData* icons = Scope<IconThemeData>::find(early->actionsRow()->findChildren<QWidget*>().front());
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->fill, 1.0);
}

TEST(ListHeaderActionsTest, LoadingOrInertActionsDoNotSwell) {
  QWidget host;
  std::vector<IconButtonData> actions{{Glyphs::search(), [] {}, {}, true}, {Glyphs::search(), nullptr}};
  // One at a time: each stands alone.
  for (const IconButtonData& a : actions) {
    auto* header = new ListHeader(QStringLiteral("Rules"), std::vector<IconButtonData>{a}, nullptr, &host);
    ElasticPress* press = nullptr;
    for (QObject* o : header->actionsRow()->children())
      if (auto* p = dynamic_cast<ElasticPress*>(o)) press = p;
    ASSERT_NE(press, nullptr);
    EXPECT_FALSE(press->config().enabled);
  }
}

}  // namespace
}  // namespace orvia
