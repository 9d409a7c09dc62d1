// The proxies page over a container seeded with groups of several types, driven by real mouse
// and key input: what a tap chooses, folding remembered in the profile, pinned headers, and
// scroll targets that land exactly on the selected card; rendered to PNG in light and dark.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QPushButton>

#include "orvia_ui/focus/focus_coordinator.h"
#include "actions/action_env.h"
#include "base/clock.h"
#include "base/timing.h"
#include "components/components_test_support.h"
#include "components/icon_cache.h"
#include "components/page_scaffold.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/scroll_mixins.h"
#include "orvia_ui/lists/tab_view.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "core/core_handler.h"
#include "orvia_ui/controls/tooltip.h"
#include "state/providers/core_params.h"
#include "state/providers/group_views.h"
#include "state/collections/profiles.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxies_view.h"
#include "support/test_support.h"
#include "components/text_scale_probe.h"

using namespace veldra;
using namespace veldra::state;

namespace {

// The type defaults to an ordinary proxy's. A test that needs another one, such as a group listed
// as a member of another group, passes it or overwrites it afterwards.
Proxy proxyNamed(const QString& name, const QString& type = QStringLiteral("Shadowsocks")) {
  Proxy p;
  p.name = name;
  p.type = type;
  return p;
}

// Members are named after the group and their position, counted from 0: groupWith("Sel", 5) holds
// Sel-0 to Sel-4. The tests rely on this, since the card at index i of a group then has a name
// they can work out.
Group groupWith(const QString& name, int members, GroupType type = GroupType::Selector,
                std::optional<QString> now = std::nullopt) {
  Group g;
  g.name = name;
  g.type = type;
  for (int i = 0; i < members; ++i) g.all.push_back(proxyNamed(QStringLiteral("%1-%2").arg(name).arg(i)));
  g.now = std::move(now);
  g.hidden = false;
  return g;
}

// The order is part of the fixture: tests pick tabs by position, so index 2 must stay "LB" and
// index 3 "Long". "Long" has 60 members so that its rows overflow a window 800 high, and "Tail"
// follows it so that "Long" has a neighbour on both sides.
Groups fixtureGroups() {
  return {groupWith("Sel", 5), groupWith("Auto", 3, GroupType::URLTest, QStringLiteral("Auto-1")),
          groupWith("LB", 2, GroupType::LoadBalance), groupWith("Long", 60), groupWith("Tail", 4)};
}

// Builds the page's surroundings: a real database in a scratch folder with one stored profile, a
// container over it and a theme as the window. Members are destroyed from last to first, so the
// database goes before its folder, and the environment outlives the container that was given its
// address.
struct ProxiesRig {
  FakeClock clock;
  ScopedClock scoped{clock};
  Debouncer debouncer;
  actions::ActionEnv env;
  // Animations stay off as long as the rig lives, so a fold or a scroll has reached its end once
  // settle() returns. A test that wants motion opens an inner scope that turns them on again.
  orvia::ScopedAnimationsDisabled still;
  QTemporaryDir dir;
  std::unique_ptr<Database> db;
  std::unique_ptr<Container> c;
  orvia::Theme* theme = nullptr;

  // The order matters: the environment is filled and the profile row written before the container
  // exists, then the constructor waits until the container has read the row. Only after that can
  // picks() and the tests dereference the current profile.
  explicit ProxiesRig(Groups groups, QStringList unfolded, bool dark = false, QSize size = QSize(1280, 800),
                      QMap<QString, QString> selected = {}) {
    env.clock = &clock;
    env.debouncer = &debouncer;
    Profile p = Profile::custom(QStringLiteral("p1"));
    p.unfoldSet = std::move(unfolded);
    p.selectedMap = std::move(selected);
    db = std::make_unique<Database>(dir.filePath(QStringLiteral("database.sqlite")));
    test::runSync(db->profilesDao().put(toCompanion(p)));
    // The database and the environment are handed over as plain pointers, so both must outlive the
    // container. The current profile's id is that of the row just written; with another id the
    // wait below would never find a profile.
    c = std::make_unique<Container>(std::vector<Override>{
        databaseProvider.overrideWithValue(db.get()), currentProfileIdProvider.overrideWithValue(p.id),
        groupsProvider.overrideWithValue(std::move(groups)), actions::actionEnvProvider.overrideWithValue(&env)});
    // The listener does nothing. Holding its subscription gives the profiles a listener for the
    // rig's whole life, also while no page is open.
    keepProfiles = c->listen(profilesProvider, [](const auto&, const auto&) {});
    test::spinUntil([&] { return c->read(currentProfileProvider).has_value(); });
    profileId = p.id;
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    // The same size goes to the view scope, the theme and the view size provider, so widgets and
    // providers agree on the window they lay out for. Setting just one of them would mix the rules
    // for two widths.
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    c->notifier(viewSizeProvider).setState(QSizeF(size));
  }
  Subscription keepProfiles;
  qint64 profileId = 0;
  // The widgets go first, because the views hold a reference to the container. Then writes still
  // under way get up to three seconds while container and database are both alive. The
  // subscription is dropped next, the container after it; the database closes with the remaining
  // members.
  ~ProxiesRig() {
    delete theme;
    test::spinUntil([&] { return c->notifier(profilesProvider).pendingWrites() == 0; }, 3000);
    keepProfiles.reset();
    c.reset();
  }
  // Whatever the caller passes, the top padding is set to 0, so a pinned header has its top at
  // exactly 0 and rects can be compared without an offset. The list is shown and settled before it
  // is returned, because the tests ask it for rects straight away.
  ProxiesListView* list(ProxiesListView::Options options = {}) {
    options.topPadding = 0.0;
    auto* view = new ProxiesListView(*c, options, theme);
    theme->setChild(view);
    theme->show();
    settle();
    return view;
  }
  // Several rounds, because handling one event can post another. This waits for queued events
  // only, not for time to pass or for a background write; tests that need those poll with a time
  // limit.
  void settle() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
  }
  // Group name to chosen proxy name, as the profile holds it at this moment. An unpinned group
  // reads as an empty string. There must be a current profile, which the rig's constructor has
  // waited for.
  QMap<QString, QString> picks() { return c->read(currentProfileProvider)->selectedMap; }
};

// The point is in the widget's own coordinates, the same as those of cardRect() and headerRect(),
// and is rounded to whole pixels.
void clickAt(QWidget* w, QPointF p) { QTest::mouseClick(w, Qt::LeftButton, {}, p.toPoint()); }

}  // namespace

TEST(ProxiesList, TapsChooseByGroupTypeAndAreStoredAtOnce) {
  ProxiesRig rig(fixtureGroups(), {"Sel", "Auto", "LB"});
  ProxiesListView* view = rig.list();
  // Turns a group and an index into a point 20 right of and 12 below the card's corner. A card
  // that is not laid out fails the expectation and gives the point (0, 0), so the test goes on
  // without reading an empty optional.
  auto card = [&](const QString& g, int i) {
    const auto r = view->cardRect(g, i);
    EXPECT_TRUE(r.has_value()) << g.toStdString() << i;
    // Away from the delay face, which tests instead.
    return r ? QPointF(r->left() + 20, r->top() + 12) : QPointF();
  };
  // No settle() stands between the tap and the read: the choice must be in the profile by the time
  // the click returns.
  clickAt(view, card("Sel", 2));
  EXPECT_EQ(rig.picks().value("Sel"), "Sel-2") << "stored in the profile before the core hears of it";
  clickAt(view, card("Sel", 4));
  EXPECT_EQ(rig.picks().value("Sel"), "Sel-4");

  // The group's own current proxy is Auto-1 and the profile holds no pick for it, so the first tap
  // pins Auto-0 and the second, on the same card, takes the pin away.
  clickAt(view, card("Auto", 0));
  EXPECT_EQ(rig.picks().value("Auto"), "Auto-0") << "a url-test tap pins";
  clickAt(view, card("Auto", 0));
  EXPECT_EQ(rig.picks().value("Auto"), "") << "a tap on the pin hands the choice back to the core";

  clickAt(view, card("LB", 1));
  // Asked with contains(), since value() gives an empty string both for a group without an entry
  // and for an unpinned one.
  EXPECT_FALSE(rig.picks().contains("LB")) << "a load-balance group cannot be chosen in";

  // Keyboard: Enter on the focused card chooses it, arrows move between cards.
  clickAt(view, card("Sel", 0));
  // The click above left the list's position on card 0, so Right moves to card 1 and Return stores
  // Sel-1 over the Sel-0 just clicked.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(rig.picks().value("Sel"), "Sel-1");
}

// Groups and icons come and go with profiles and searches; what the list keeps per group
// and per icon follows the groups it shows.
TEST(ProxiesList, KeepsStateOnlyForTheGroupsShown) {
  // Each round has four groups whose names and icons occur in no other round: R0-0 to R0-3, then
  // R1-0 to R1-3. Anything kept from an earlier round therefore pushes a count above four.
  const auto round = [](int r) {
    Groups groups;
    for (int i = 0; i < 4; ++i) {
      Group g = groupWith(QStringLiteral("R%1-%2").arg(r).arg(i), 2);
      // The id inside the picture differs for each group, so every icon text is a source of its
      // own and cannot share an entry with another.
      g.icon = QStringLiteral("data:image/svg+xml;utf8,<svg id='%1-%2'/>").arg(r).arg(i);
      groups.push_back(g);
    }
    return groups;
  };
  ProxiesRig rig(round(0), {"R0-0", "R0-1", "R0-2", "R0-3"});
  ProxiesListView* view = rig.list();
  view->repaint();
  // Both counts must be above zero first; otherwise the upper bounds in the loop would also hold
  // for a list that keeps nothing at all.
  ASSERT_GT(view->unfoldMotionCount(), 0);
  ASSERT_GT(view->iconSourceCount(), 0);
  for (int r = 1; r < 4; ++r) {
    rig.c->notifier(groupsProvider).setState(round(r));
    rig.settle();
    // repaint() paints at once, where update() would only queue it, so the counts read next belong
    // to the new groups.
    view->repaint();
    EXPECT_LE(view->unfoldMotionCount(), 4) << r;
    EXPECT_LE(view->iconSourceCount(), 4) << r;
  }
}

TEST(ProxiesList, FoldIsStoredInTheProfileAndOffsetsFollowIt) {
  ProxiesRig rig(fixtureGroups(), {});
  ProxiesListView* view = rig.list();
  // A card in a folded group has no rect, which is how this test tells folded from unfolded.
  EXPECT_FALSE(view->cardRect("Sel", 0).has_value());
  const auto header = view->headerRect("Sel");
  ASSERT_TRUE(header);
  clickAt(view, QPointF(header->left() + header->width() / 2, header->center().y()));
  rig.settle();
  EXPECT_EQ(rig.c->read(currentProfileProvider)->unfoldSet, QStringList{"Sel"});
  EXPECT_TRUE(view->cardRect("Sel", 0).has_value());
  // The next block starts below the unfolded rows: the cards' rows and the 2-unit spacer.
  const auto& m = view->metrics();
  // The same count the list uses, rounded up: 5 cards in 2 columns take 3 rows.
  const int rows = rowCountOf(5, view->columns().proxyColumns);
  // "Auto" lies under "Sel" only when there is one group column. With more columns it heads the
  // next one at the same height, and the distance between the two headers says nothing about the
  // rows.
  if (view->columns().groupColumns == 1) {
    EXPECT_DOUBLE_EQ(view->headerRect("Auto")->top() - view->headerRect("Sel")->top(),
                     m.listHeaderHeight() + rows * m.getRowExtent(view->cardType()) + 2 + view->columns().spacing);
  }
  // The rect taken before the unfolding still fits: "Sel" is the first block, and its rows open
  // below its header without moving it.
  clickAt(view, QPointF(header->left() + header->width() / 2, header->center().y()));
  rig.settle();
  EXPECT_TRUE(rig.c->read(currentProfileProvider)->unfoldSet.isEmpty());
}

TEST(ProxiesList, ScrollToSelectedLandsOnTheCardBelowThePinnedHeader) {
  // A narrow window: one block column, so the long group scrolls.
  Groups groups = fixtureGroups();
  // The selection comes from the profile's map, not from the group, which names no current proxy.
  // In two columns card 37 sits in row 18 (37 / 2), far below the first screenful, so the list has
  // to scroll to show it.
  ProxiesRig rig(groups, {"Sel", "Long", "Tail"}, false, QSize(400, 800), {{"Long", "Long-37"}});
  ProxiesListView* view = rig.list();
  // Everything below assumes blocks stacked in one column, so the test stops here if the width
  // gives more.
  ASSERT_EQ(view->columns().groupColumns, 1);
  EXPECT_DOUBLE_EQ(view->headerFloating("Long"), 0);
  view->scrollToGroupSelected("Long");
  rig.settle();
  // The rects are read after a repaint, when the list has been laid out for its new scroll
  // position. They are in the view's coordinates, so they move as it scrolls.
  view->repaint();
  const auto card = view->cardRect("Long", 37);
  const auto header = view->headerRect("Long");
  ASSERT_TRUE(card && header);
  EXPECT_DOUBLE_EQ(header->top(), 0) << "the header is pinned at the top while its rows scroll";
  EXPECT_DOUBLE_EQ(card->top(), header->bottom()) << "the selected row lies just below the pinned header";
  EXPECT_DOUBLE_EQ(view->headerFloating("Long"), 1) << "a floating header changes its surface";
  // The proxy that is not a member scrolls nowhere.
  const double before = view->position().pixels();
  // "nobody" is no member of "Tail", so there is no row to aim at. The position is compared with
  // the one just before, and not with zero, because the list is already scrolled down to "Long".
  rig.c->notifier(profilesProvider).updateProfile(rig.profileId, [](Profile p) {
    p.selectedMap.insert("Tail", "nobody");
    return p;
  });
  view->scrollToGroupSelected("Tail");
  rig.settle();
  EXPECT_DOUBLE_EQ(view->position().pixels(), before);
  // The pinned header takes the pointer where it is drawn, far below its block's top.
  const auto pinned = view->headerRect("Long");
  ASSERT_TRUE(pinned);
  ASSERT_DOUBLE_EQ(pinned->top(), 0);
  clickAt(view, QPointF(pinned->left() + pinned->width() / 2, pinned->center().y()));
  rig.settle();
  EXPECT_FALSE(rig.c->read(currentProfileProvider)->unfoldSet.contains("Long")) << "a click on the pinned header folds its group";
}

// What a screen reader finds on the list: a folded header names its group's type by the type's
// own name, cards describe their delay, and pressing a card chooses it.
TEST(ProxiesList, ScreenReadersReadHeadersAndCardsAndPressThem) {
  ProxiesRig rig(fixtureGroups(), {"Sel"});
  // Delays are filed under the address they were tested with. The test asks the provider for that
  // address, so the results lie where the cards look for them.
  const QString url = rig.c->read(realTestUrlProvider(std::nullopt));
  // One of each outcome: 86 reads "86 ms", -1 "Timeout" and 0 "Failed". Sel-0 gets no entry, and
  // its description must stay empty.
  rig.c->notifier(delayDataSourceProvider).setDelays({Delay{"Sel-1", url, 86}, Delay{"Sel-2", url, -1}, Delay{"Sel-4", url, 0}});
  ProxiesListView* view = rig.list();
  view->repaint();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(list, nullptr);
  // Finds a child by its spoken name, or gives null when the list offers none. It is called again
  // after a change instead of keeping an index, since the children follow what the list shows at
  // the time.
  auto childNamed = [&](const QString& name) -> QAccessibleInterface* {
    for (int i = 0; i < list->childCount(); ++i) {
      if (QAccessibleInterface* c = list->child(i); c && c->text(QAccessible::Name) == name) return c;
    }
    return nullptr;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"Auto", "URLTest"}, {"LB", "LoadBalance"}, {"Long", "Selector"}, {"Sel-0", ""},
      {"Sel-1", "86 ms"},  {"Sel-2", "Timeout"},  {"Sel-4", "Failed"},
  };
  for (const auto& [name, description] : cases) {
    QAccessibleInterface* node = childNamed(name);
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(node->text(QAccessible::Description), description) << name;
  }
  QAccessibleInterface* card = childNamed("Sel-3");
  ASSERT_NE(card, nullptr);
  // Presses through the accessibility interface, with no mouse or key event, and must end in the
  // same stored choice as a tap.
  card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  rig.settle();
  EXPECT_EQ(rig.picks().value("Sel"), "Sel-3");
  // The list is painted again before the selected state and the header's description are read, so
  // both speak for the new choice.
  view->repaint();
  EXPECT_TRUE(childNamed("Sel-3")->state().selected);
  EXPECT_EQ(childNamed("Sel")->text(QAccessible::Description), "Sel-3") << "an unfolded header reads its selected proxy";
  EXPECT_EQ(childNamed("Long-0"), nullptr) << "a folded group's cards are not on screen";
}

TEST(ProxiesList, OnlyVisibleCardsArePainted) {
  Groups groups;
  // 100 unfolded groups of 10 make 1,000 cards. The limit of 200 is far above a screenful and far
  // below the total, so it does not depend on the exact font or number of columns.
  for (int i = 0; i < 100; ++i) groups.append(groupWith(QStringLiteral("g%1").arg(i), 10));
  QStringList all;
  for (const Group& g : groups) all.append(g.name);
  ProxiesRig rig(groups, all);
  ProxiesListView* view = rig.list();
  view->repaint();
  EXPECT_GT(view->paintedCards(), 0);
  EXPECT_LT(view->paintedCards(), 200) << "1,000 cards, a screenful painted";
}

TEST(ProxiesPage, MenuOffersIconStyleOnlyInTheListLayoutAndNothingInASheet) {
  ProxiesRig rig(fixtureGroups(), {});
  auto* page = new ProxiesView(*rig.c, {}, rig.theme);
  rig.theme->setChild(page);
  rig.theme->show();
  rig.settle();
  // Five entries in the list layout and four in the tab layout: the icon style is the one that
  // goes. The indexes used below count from this list, so a new entry in front of them shifts what
  // they choose.
  EXPECT_EQ(page->menuItems().size(), 5u);
  EXPECT_FALSE(page->scaffold()->config().primaryAction.has_value()) << "no page-wide delay test in the list layout";
  // Choosing the stored value changes nothing; another value writes only that field.
  const ProxiesStyleProps before = rig.c->read(proxiesStyleSettingProvider);
  page->menuItems()[2]->children[1]->onSelected();  // Layout: Standard, the stored one
  EXPECT_EQ(rig.c->read(proxiesStyleSettingProvider), before);
  page->menuItems()[0]->children[0]->onSelected();  // Style: Tab
  rig.settle();
  EXPECT_TRUE(page->isTab());
  EXPECT_EQ(page->menuItems().size(), 4u);
  EXPECT_TRUE(page->scaffold()->config().primaryAction.has_value()) << "the tab layout's delay test";
  // The old value with just the type changed. Equality with it shows that the switch to tabs left
  // every other style field alone.
  ProxiesStyleProps expected = before;
  expected.type = ProxiesType::tab;
  EXPECT_EQ(rig.c->read(proxiesStyleSettingProvider), expected);

  // A second page over the same container. It is not given to setChild(), so the first page stays
  // the theme's content while the sheet's menu is checked.
  auto* sheet = new ProxiesView(*rig.c, {.isSheet = true}, rig.theme);
  rig.settle();
  EXPECT_TRUE(sheet->menuItems().empty());
  delete sheet;
}

TEST(ProxiesPage, TabLayoutRemembersItsGroup) {
  ProxiesRig rig(fixtureGroups(), {});
  // The style is set before the page is built, so the page opens in the tab layout and tabView()
  // can be asked for right after settling.
  rig.c->notifier(proxiesStyleSettingProvider).update([](ProxiesStyleProps p) {
    p.type = ProxiesType::tab;
    return p;
  });
  auto* page = new ProxiesView(*rig.c, {}, rig.theme);
  rig.theme->setChild(page);
  rig.theme->show();
  rig.settle();
  ProxiesTabView* tab = page->tabView();
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(tab->currentGroup());
  EXPECT_EQ(tab->currentGroup()->name, "Sel") << "no stored group: the first tab";
  // Index 2 is "LB", the third of the fixture's groups.
  orvia::Card* third = tab->tabs()->tabCard(2);
  ASSERT_NE(third, nullptr);
  QTest::mouseClick(third, Qt::LeftButton, {}, third->rect().center());
  QElapsedTimer t;
  t.start();
  // The name may reach the profile some time after the click, so the loop polls for up to three
  // seconds. When time runs out it just ends, and the expectation after it reports the failure.
  while (rig.c->read(currentProfileProvider)->currentGroupName != std::optional<QString>("LB") && t.elapsed() < 3000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(rig.c->read(currentProfileProvider)->currentGroupName, std::optional<QString>("LB"));
}

// Each layout starts where the one before it in the same page stood: the list after a switch
// to the tab layout and back, a group's tab page after the groups changed under the tabs.
TEST(ProxiesPage, ScrollPositionsAreKeptWhenALayoutIsBuiltAgain) {
  ProxiesRig rig(fixtureGroups(), {"Sel", "Auto", "Long", "Tail"}, false, QSize(400, 800), {});
  auto* page = new ProxiesView(*rig.c, {}, rig.theme);
  rig.theme->setChild(page);
  rig.theme->show();
  rig.settle();
  // A QPointer turns null when its widget is deleted. That is how the test later tells a list that
  // was built again from one that was only hidden.
  QPointer<ProxiesListView> list = page->listView();
  ASSERT_TRUE(list);
  list->repaint();
  // The list must be able to scroll beyond 300. If it could not, the jump would be cut short and
  // the comparison with 300 further down would fail for the wrong reason.
  ASSERT_GT(list->position().metrics().maxScrollExtent, 300);
  list->position().jumpTo(300);
  // Switches the layout and sees the old view gone: the first settle() lets the page replace it,
  // then the deferred deletes are carried out, then whatever they set off is handled.
  auto setType = [&](ProxiesType type) {
    rig.c->notifier(proxiesStyleSettingProvider).update([type](ProxiesStyleProps p) {
      p.type = type;
      return p;
    });
    rig.settle();
    // Sent by hand, because processEvents() can leave deferred deletes waiting when no event loop
    // is running, and the old list would still seem alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.settle();
  };
  setType(ProxiesType::tab);
  setType(ProxiesType::list);
  EXPECT_FALSE(list) << "the list was built again";
  ASSERT_NE(page->listView(), nullptr);
  // The new list is painted before its position is read, so it has been laid out and its offset is
  // the one it really shows.
  page->listView()->repaint();
  EXPECT_DOUBLE_EQ(page->listView()->position().pixels(), 300);

  setType(ProxiesType::tab);
  ProxiesTabView* tab = page->tabView();
  ASSERT_NE(tab, nullptr);
  // Shows "Long", the fourth tab. Its neighbours "LB" (2) and "Tail" (4) get pages as well, while
  // "Sel" (0) and "Auto" (1) are too far away.
  tab->controller()->setIndex(3);
  rig.settle();
  QPointer<ProxiesListView> longPage = tab->pageOf("Long");
  ASSERT_TRUE(longPage);
  longPage->repaint();
  longPage->position().jumpTo(200);
  // Waits until the profile names "Long" as its current group, so the search below changes the
  // tabs with that choice already stored.
  test::spinUntil([&] { return rig.c->read(currentProfileProvider)->currentGroupName == std::optional<QString>("Long"); }, 3000);
  // Only the shown tab and its neighbours have pages; the others are built when they come near.
  EXPECT_EQ(tab->pageOf("Sel"), nullptr) << "a tab far from the shown one has no page";
  // A search that leaves only the long group keeps its page and drops its neighbour's.
  QPointer<ProxiesListView> lbPage = tab->pageOf("LB");
  ASSERT_TRUE(lbPage);
  // The query is in lower case and the group is "Long", so the search has to ignore case to leave
  // this one tab.
  rig.c->notifier(queryProvider(QueryTag::proxies)).setState(QStringLiteral("long"));
  rig.settle();
  // The neighbour's page is removed by a deferred delete too, and has to be really gone before
  // lbPage is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  rig.settle();
  EXPECT_TRUE(longPage) << "the page of a group that stays is kept";
  EXPECT_FALSE(lbPage) << "the page of a group that went is deleted";
  ASSERT_NE(tab->pageOf("Long"), nullptr);
  EXPECT_EQ(tab->controller()->tabCount(), 1);
  EXPECT_EQ(tab->currentGroup()->name, "Long");
  tab->pageOf("Long")->repaint();
  EXPECT_DOUBLE_EQ(tab->pageOf("Long")->position().pixels(), 200);
  // Asks whether the page would be seen once the tab view is shown, so the answer does not depend
  // on the state of the window around it.
  EXPECT_TRUE(tab->pageOf("Long")->isVisibleTo(tab)) << "the kept page is the one shown";
  // The search cleared: the others come back as new pages, the long one stays where it was.
  rig.c->notifier(queryProvider(QueryTag::proxies)).setState(QString());
  rig.settle();
  // The very same object, compared by address: a new page that happened to stand at the same
  // offset would not pass. "Long" is back at index 3, so its neighbours have pages again and "Sel"
  // still has none.
  EXPECT_EQ(tab->pageOf("Long"), longPage.data());
  ASSERT_NE(tab->pageOf("LB"), nullptr);
  ASSERT_NE(tab->pageOf("Tail"), nullptr);
  EXPECT_EQ(tab->pageOf("Sel"), nullptr);
  EXPECT_EQ(tab->controller()->tabCount(), 5);
  EXPECT_EQ(tab->currentGroup()->name, "Long");
  // Its tab shown, a far group's page is built with the group as it is now.
  tab->controller()->setIndex(0);
  rig.settle();
  ASSERT_NE(tab->pageOf("Sel"), nullptr);
  EXPECT_TRUE(tab->pageOf("Sel")->isVisibleTo(tab));
  // The last of the five members has a rect, so the page built late received the complete group.
  EXPECT_TRUE(tab->pageOf("Sel")->cardRect("Sel", 4).has_value());
  // The key joins the profile's id and the group's name, so groups of the same name in two
  // profiles keep separate positions. Without a profile the word "null" takes the id's place.
  EXPECT_EQ(ProxiesTabView::pageStorageKeyOf(rig.profileId, "Long"), QStringLiteral("%1_proxiesTabList_Long").arg(rig.profileId));
  EXPECT_EQ(ProxiesTabView::pageStorageKeyOf(std::nullopt, "Long"), QStringLiteral("null_proxiesTabList_Long"));
}

namespace {

// The pictures go beside the test program. mkpath() also succeeds when the folder is already
// there, so each caller can simply ask for it.
QString proxiesScreensFolder() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  return dir;
}

// A filled circle on a transparent square, encoded as PNG in memory. The transparent corners let
// the card's surface show through in the rendered pages.
QByteArray proxiesPng(QColor colour) {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(4, 4, 56, 56));
  // The painter has to finish before the image is saved, so that all of the drawing is in it.
  p.end();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

// Each group takes its icon by a different way: an SVG and a PNG inside data addresses, one over
// https, one over plain http, and one whose answer is no picture. Several groups share proxy
// names, so a single delay result shows up in more than one of them.
Groups screenGroups() {
  const QByteArray svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" rx="6" fill="#ff7a00"/><circle cx="12" cy="12" r="5" fill="#fff"/></svg>)";
  auto with = [](Group g, QString icon) {
    g.icon = std::move(icon);
    return g;
  };
  Group proxy = with(groupWith("Proxy", 0), "data:image/svg+xml;base64," + QString::fromLatin1(svg.toBase64()));
  for (const char* n : {"Auto", "Fallback", "HK-01", "JP-01", "US-01", "alpha"}) proxy.all.push_back(proxyNamed(n, "Shadowsocks"));
  // The first two members stand for the groups of the same name, so they carry a group's type. The
  // indexes depend on the order of the names in the loop above.
  proxy.all[0].type = "URLTest";
  proxy.all[1].type = "Fallback";
  Group autoGroup = with(groupWith("Auto", 0, GroupType::URLTest, QStringLiteral("JP-01")), "https://icons.test/auto.png");
  for (const char* n : {"HK-01", "JP-01", "US-01"}) autoGroup.all.push_back(proxyNamed(n, "Vmess"));
  Group fallback = with(groupWith("Fallback", 0, GroupType::Fallback), "http://icons.test/plain.png");
  for (const char* n : {"US-01", "HK-01"}) fallback.all.push_back(proxyNamed(n, "Trojan"));
  // The name is not Latin, so the pictures also show how a header draws such text. The test's
  // fetcher answers this icon's address with bytes that cannot be decoded.
  Group balance = with(groupWith("负载均衡", 0, GroupType::LoadBalance), "https://icons.test/broken.png");
  for (const char* n : {"HK-01", "JP-01", "US-01", "alpha"}) balance.all.push_back(proxyNamed(n, "Vless"));
  Group many = with(groupWith("Streaming", 24), "data:image/png;base64," + QString::fromLatin1(proxiesPng(QColor(0x34, 0xc7, 0x59)).toBase64()));
  return {proxy, autoGroup, fallback, balance, many};
}

}  // namespace

TEST(ProxiesScreens, ListAndTabLayoutsAtTwoWidthsLightAndDark) {
  QTemporaryDir cacheDir;
  int fetched = 0;
  const QByteArray png = proxiesPng(QColor(0x00, 0x7a, 0xff));
  // Replaces the icon cache for the whole test. The fetcher keeps a reference to the local
  // counter, so this cache must be taken away again before the function returns.
  setIconCacheForTesting(std::make_unique<IconCache>(IconCache::Options{
      .fetch = [&fetched, png](QUrl url, qint64) -> QCoro::Task<std::optional<QByteArray>> {
        ++fetched;
        if (url.path().endsWith("broken.png")) co_return QByteArray("not a picture");
        co_return png;
      },
      .directory = cacheDir.path()}));
  // Two themes, two widths and two layouts make eight pages. Each has its own rig, but they share
  // one icon cache: three web addresses may lead to three fetches in all, where fetching anew for
  // each page would need many more.
  for (bool dark : {false, true}) {
    for (int width : {400, 1280}) {
      for (bool tab : {false, true}) {
        const QString tag = QStringLiteral("%1_%2_%3").arg(tab ? "tab" : "list").arg(width).arg(dark ? "dark" : "light");
        ProxiesRig rig(screenGroups(), {"Proxy", "Auto", "Fallback", "负载均衡", "Streaming"}, dark, QSize(width, 800),
                       {{"Proxy", "HK-01"}, {"Auto", "US-01"}});
        rig.c->notifier(proxiesStyleSettingProvider).update([tab](ProxiesStyleProps p) {
          p.type = tab ? ProxiesType::tab : ProxiesType::list;
          return p;
        });
        const QString url = rig.c->read(realTestUrlProvider(std::nullopt));
        // The results cover each look of a delay: 86, 95 and 120 are below 600 and take the
        // success colour, 742 takes the warning colour, -1 is a timeout and 0 a failure.
        rig.c->notifier(delayDataSourceProvider)
            .setDelays({Delay{"HK-01", url, 86}, Delay{"JP-01", url, 742}, Delay{"US-01", url, -1}, Delay{"alpha", url, 0},
                        Delay{"Streaming-0", url, 120}, Delay{"Streaming-1", url, 95}});
        rig.c->notifier(pendingDelayTestsProvider)
            .apply({delayTestKey(url, "Streaming-2"), delayTestKey(url, "Streaming-3")}, {delayTestKey(url, "Streaming-3")});
        auto* page = new ProxiesView(*rig.c, {}, rig.theme);
        QPalette pal = rig.theme->palette();
        rig.theme->setAutoFillBackground(true);
        rig.theme->setPalette(pal);
        rig.theme->setChild(page);
        rig.theme->show();
        // Real time, not the rig's fake clock: the icons arrive through coroutines and the file
        // cache, and get 300 ms to do so before the picture is taken.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 10);
        const QImage image = rig.theme->grab().toImage();
        image.save(proxiesScreensFolder() + QStringLiteral("/proxies_") + tag + QStringLiteral(".png"));
        EXPECT_FALSE(image.isNull()) << tag.toStdString();
      }
    }
  }
  EXPECT_LE(fetched, 3) << "each icon address (https or plain http) is fetched once, then read from the file cache";
  // Drops the cache while the counter and the scratch folder it uses still exist.
  setIconCacheForTesting(nullptr);
}

namespace {

// A core that records which proxies it was asked to test; its empty answers fail the tests.
class DelayRecordingCore : public CoreHandlerInterface {
 public:
  QStringList tested;
  // Notes the proxy's name for delay tests and ignores every other method, so the list holds the
  // tested names in the order they were asked for. A QCoro task starts running at the call, so the
  // name is there before the caller awaits the answer.
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments, std::optional<Millis>) override {
    if (method == CoreMethod::proxyTestDelay && arguments) {
      tested << QString::fromStdString(arguments->at("proxy-name").get<std::string>());
    }
    co_return Json();
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }
};

// Delivers a mouse move straight to the widget, with no button held. The real pointer stays where
// it is, and the event has been handled when the call returns.
void hoverAt(QWidget* w, QPointF p) {
  QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

// Gives the tip's text only when a bubble exists and is visible. No tooltip, no bubble yet and a
// hidden bubble all read as an empty string, which the tests take as "nothing shown".
QString shownTip(const ProxiesListView* view) {
  const orvia::Tooltip* tip = view->hoverTooltip();
  return tip && tip->bubble() && tip->bubble()->isVisible() ? tip->message() : QString();
}

}  // namespace

// The painted parts carry the tooltips of the header's buttons and of an untested delay, and a
// type cut off by the card shows whole; the bubble sits at the part, not at the list's centre.
TEST(ProxiesList, HeaderButtonsAndCardPartsShowTheirTooltips) {
  Groups groups = fixtureGroups();
  // Only Sel-1 gets the long type. Its neighbour Sel-0 keeps a short one and shows the other case,
  // a type that fits and needs no tip.
  groups[0].all[1].type = QStringLiteral("Shadowsocks over a very long transport name that cannot fit");
  ProxiesRig rig(groups, {"Sel"}, false, QSize(400, 800));
  const QString url = rig.c->read(realTestUrlProvider(std::nullopt));
  rig.c->notifier(delayDataSourceProvider).setDelays({Delay{"Sel-2", url, 86}});
  ProxiesListView* view = rig.list();
  view->repaint();
  // The delay and scroll buttons are optional parts of a header's hit areas, and an expanded look
  // is asked for so that both are present. The folded header is used only for its fold button.
  GroupHeaderLook unfolded;
  unfolded.expanded = true;
  const GroupHeaderHits open = groupHeaderHits(*view->headerRect("Sel"), unfolded);
  const GroupHeaderHits folded = groupHeaderHits(*view->headerRect("Auto"), {});
  const QRectF sel0 = *view->cardRect("Sel", 0), sel1 = *view->cardRect("Sel", 1), sel2 = *view->cardRect("Sel", 2);
  // The points are computed from the list's own line heights. With lines of 20 and 18, for
  // example, the middle of the lower row is 8 + 40 + 8 + 9 = 65 below the card's top.
  const auto& m = view->metrics();
  // The lower row of a standard card: the type on the left, the delay face at the right end.
  const auto lowerY = [&](const QRectF& card) { return card.top() + 8 + 2 * m.lines().subheadline + 8 + m.lines().footnote / 2; };
  // An empty string means that no bubble may be shown there. Those rows follow rows with a tip, so
  // they also check that an earlier bubble goes away.
  const std::pair<QPointF, QString> cases[] = {
      {open.fold.center(), "Collapse"},
      {folded.fold.center(), "Expand"},
      {open.delayTest->center(), "Delay test"},
      {open.scrollToSelected->center(), "Scroll to selected"},
      {QPointF(sel0.right() - 12 - m.lines().caption2 / 2, lowerY(sel0)), "Delay test"},  // untested
      {QPointF(sel2.right() - 14, lowerY(sel2)), ""},                                     // a result: no tip
      {QPointF(sel1.left() + 20, lowerY(sel1)), groups[0].all[1].type},                   // cut type
      {QPointF(sel0.left() + 20, lowerY(sel0)), ""},                                      // whole type
      {QPointF(sel0.left() + 20, sel0.top() + 12), ""},                             // the name
  };
  for (const auto& [at, tip] : cases) {
    hoverAt(view, at);
    rig.settle();
    EXPECT_EQ(shownTip(view), tip) << at.x() << "," << at.y();
    if (!tip.isEmpty()) {
      const QRect bubble = view->hoverTooltip()->bubble()->geometry();
      // The hovered point is taken into the window's coordinates before it is compared with the
      // bubble's place.
      const QPoint centre = view->mapTo(view->window(), at.toPoint());
      // Only the height is compared: for a bubble 30 high, its centre must be less than 54 from
      // the hovered point.
      EXPECT_LT(std::abs(bubble.center().y() - centre.y()), 24 + bubble.height()) << tip.toStdString();
    }
  }
  // The last row of the table left no bubble, so the tip is brought up again for the tap to
  // dismiss.
  hoverAt(view, open.fold.center());
  rig.settle();
  QTest::mouseClick(view, Qt::LeftButton, {}, open.fold.center().toPoint());
  rig.settle();
  // A bubble that is hidden and one that has begun to fade both count as dismissed; only one still
  // at full strength fails.
  EXPECT_FALSE(view->hoverTooltip()->bubble()->isVisible() && view->hoverTooltip()->opacity() > 0.99)
      << "a tap dismisses the bubble";
  // The point is still on the button: "Sel" is the first block, and folding it takes away rows
  // below its header only.
  hoverAt(view, open.fold.center());
  rig.settle();
  EXPECT_EQ(shownTip(view), "Expand") << "the fold's tip follows the group's new state";
}

// Tab walks from a card to its delay face and from a header to its buttons, and past the
// item's last part on to the page's next control (no trap); Shift+Tab comes back in on the
// item's last part. The activation keys on a part start the delay tests, as a tap on it does;
// arrows move between headers and cards.
TEST(ProxiesList, DelayTestsStartFromTheKeyboardAndTabGoesOnThroughThePage) {
  // Declared before the rig, so that it is destroyed after it: the rig's environment holds a plain
  // pointer to this core.
  DelayRecordingCore core;
  ProxiesRig rig(fixtureGroups(), {"Sel"});
  // The container was given the environment's address, so a core set now is still the one found
  // when a delay test starts.
  rig.env.core = &core;
  // The page around the list: a control above it and one below, in the window's focus root.
  auto* page = new orvia::FocusRoot(rig.theme);
  auto* before = new QPushButton(QStringLiteral("before"), page);
  auto* view = new ProxiesListView(*rig.c, ProxiesListView::Options{.topPadding = 0.0}, page);
  auto* after = new QPushButton(QStringLiteral("after"), page);
  // The three controls lie one above the other in the order they were created, so Tab goes from
  // "before" to the list to "after" by either measure.
  before->setGeometry(0, 0, 1280, 40);
  view->setGeometry(0, 40, 1280, 700);
  after->setGeometry(0, 750, 1280, 40);
  rig.theme->setChild(page);
  rig.theme->show();
  // Keyboard focus belongs to the active window. Without activation focusWidget() could be null,
  // and the key helper sends its events to exactly that widget.
  rig.theme->activateWindow();
  QApplication::setActiveWindow(rig.theme);
  rig.settle();
  // Each key goes to whatever has the focus at that moment, so one sequence can walk into the list
  // and out again. Backtab is sent with Shift held, as a keyboard does.
  const auto key = [&](Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    rig.settle();
  };
  before->setFocus(Qt::TabFocusReason);
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), view) << "the list is a stop of the page";
  // A position is a group's name and a card index, where -1 is the group's header.
  EXPECT_EQ(view->focusedCard(), std::make_pair(QStringLiteral("Sel"), -1)) << "on its first item at once";
  key(Qt::Key_Down);  // Sel-0
  ASSERT_EQ(view->focusedCard(), std::make_pair(QStringLiteral("Sel"), 0));
  key(Qt::Key_Right);  // Sel-1
  key(Qt::Key_Return);
  EXPECT_EQ(rig.picks().value("Sel"), "Sel-1") << "Enter on the card itself chooses";
  EXPECT_TRUE(core.tested.isEmpty());
  key(Qt::Key_Tab);
  // Part 0 is the card itself and part 1 its delay face.
  EXPECT_EQ(view->focusPart(), 1);
  key(Qt::Key_Space);
  // The exact list is compared, so this also shows that one press tests one proxy and that
  // choosing the card before tested nothing.
  EXPECT_TRUE(test::spinUntil([&] { return core.tested == QStringList{"Sel-1"}; }, 2000)) << core.tested.join(",").toStdString();
  EXPECT_EQ(rig.picks().value("Sel"), "Sel-1");
  key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after) << "past the card's last part Tab leaves the list";
  key(Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), view);
  EXPECT_EQ(view->focusedCard(), std::make_pair(QStringLiteral("Sel"), 1)) << "back on the card it left";
  EXPECT_EQ(view->focusPart(), 1) << "Shift+Tab comes in on the delay face";
  key(Qt::Key_Backtab);
  EXPECT_EQ(view->focusPart(), 0);
  key(Qt::Key_Left);
  EXPECT_EQ(view->focusPart(), 0) << "moving to another card starts on the card";
  key(Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), before) << "before the card's first part Shift+Tab leaves the list";

  // The header: Tab twice reaches "Delay test", which tests the group's members.
  core.tested.clear();
  // Tab enters the list from "before" again, and the two Ups must end on the first header. The
  // check after them makes sure of it before the header's parts are counted.
  key(Qt::Key_Tab);
  key(Qt::Key_Up);
  key(Qt::Key_Up);
  ASSERT_EQ(view->focusedCard(), std::make_pair(QStringLiteral("Sel"), -1));
  key(Qt::Key_Tab);
  key(Qt::Key_Tab);
  EXPECT_EQ(view->focusPart(), 2);
  key(Qt::Key_Return);
  // One test for each of the five members of "Sel". The list was cleared above, so the earlier
  // single test is not counted.
  EXPECT_TRUE(test::spinUntil([&] { return core.tested.size() == 5; }, 2000)) << core.tested.join(",").toStdString();
  EXPECT_EQ(rig.c->read(currentProfileProvider)->unfoldSet, QStringList{"Sel"}) << "the button does not fold";
  // The delay test is the header's last part, so Tab goes on to the page instead of to the group's
  // cards, which are reached with the arrows.
  key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  // A folded header has only itself: Tab from it leaves at once.
  key(Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), view);
  // Steps off the header first: the loop below runs while the index is that of a card and would
  // stop at once on a header's -1. It then goes down through the cards of "Sel" to the next
  // header.
  key(Qt::Key_Down);
  while (view->focusedCard() && view->focusedCard()->second >= 0) key(Qt::Key_Down);
  ASSERT_EQ(view->focusedCard(), std::make_pair(QStringLiteral("Auto"), -1));
  key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
}

TEST(ProxiesScreens, ListTooltipsAtTwoWidthsLightAndDark) {
  for (bool dark : {false, true}) {
    for (int width : {400, 1280}) {
      ProxiesRig rig(screenGroups(), {"Proxy", "Auto"}, dark, QSize(width, 600), {{"Proxy", "HK-01"}});
      const QString url = rig.c->read(realTestUrlProvider(std::nullopt));
      rig.c->notifier(delayDataSourceProvider).setDelays({Delay{"HK-01", url, 86}});
      ProxiesListView* view = rig.list();
      view->repaint();
      GroupHeaderLook unfolded;
      unfolded.expanded = true;
      // The members of "Proxy" are Auto, Fallback, HK-01, JP-01 and so on, and only HK-01 has a
      // result. Card 3 therefore still offers its delay test and has a tip to show.
      const QRectF card = *view->cardRect("Proxy", 3);  // JP-01: untested
      const auto& m = view->metrics();
      const std::pair<const char*, QPointF> parts[] = {
          {"fold", groupHeaderHits(*view->headerRect("Proxy"), unfolded).fold.center()},
          {"delay", QPointF(card.right() - 12 - m.lines().caption2 / 2,
                            card.top() + 8 + 2 * m.lines().subheadline + 8 + m.lines().footnote / 2)},
      };
      for (const auto& [part, at] : parts) {
        hoverAt(view, at);
        rig.settle();
        view->repaint();
        const QString tag = QStringLiteral("%1_%2_%3").arg(part).arg(width).arg(dark ? "dark" : "light");
        EXPECT_FALSE(shownTip(view).isEmpty()) << tag.toStdString();
        // The whole theme is grabbed and not just the list, so that the bubble is in the picture
        // along with what it points at.
        const QImage image = rig.theme->grab().toImage();
        image.save(proxiesScreensFolder() + QStringLiteral("/proxies_tip_") + tag + QStringLiteral(".png"));
      }
    }
  }
}

namespace {
// How strongly the picture departs from `base` inside `area`: the largest channel sum.
int inkIn(const QImage& image, const QRect& area, QColor base) {
  // The result runs from 0, nothing but the base colour, to 765, black against white. The largest
  // value is kept and not a total, so a few thin strokes of text count as much as a large area.
  int most = 0;
  // The area is cut to the image, so a rect reaching past its edge reads no pixel outside it. With
  // nothing left of it the result is 0.
  for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
      const QColor c = image.pixelColor(x, y);
      most = std::max(most, std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) + std::abs(c.blue() - base.blue()));
    }
  return most;
}
}  // namespace

// A delay result fades in over the face it replaces in 300 ms: half way through it is drawn at
// about half its strength, then whole.
TEST(ProxiesList, ADelayResultCrossFadesIn) {
  ProxiesRig rig(fixtureGroups(), {"Sel"});
  // The rig has switched animations off, and this inner scope turns them on again for the test.
  // The fake frame clock then decides how far they have run, whatever the machine's speed.
  orvia::ScopedAnimationsDisabled moving{false};
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  ProxiesListView* view = rig.list();
  // Finishes any motion from opening the list, so that the fade is the only thing still changing.
  clock.pumpUntilIdle();
  const QString url = rig.c->read(realTestUrlProvider(std::nullopt));
  const QRectF card = *view->cardRect("Sel", 0);
  const auto& m = view->metrics();
  const double lowerTop = card.top() + 8 + 2 * m.lines().subheadline + 8;
  // A box 60 wide that ends 12 inside the card's right edge and is as high as the lower row's
  // line. toAlignedRect() widens it to whole pixels, so no edge of the text is lost.
  const QRect face = QRectF(card.right() - 12 - 60, lowerTop, 60, m.lines().footnote).toAlignedRect();
  // On a dense screen the grabbed image has more pixels than the view has units. Scaling it to the
  // view's size lets the card's coordinates be used as pixel positions.
  const auto shot = [&] { return view->grab().toImage().scaled(view->size()); };
  // A spot near the card's lower left gives the colour of its surface, which inkIn() measures the
  // delay text against.
  const QColor fill = shot().pixelColor(QPoint(int(card.left()) + 30, int(card.bottom()) - 4));
  rig.c->notifier(delayDataSourceProvider).setDelays({Delay{"Sel-0", url, 86}});
  (void)shot();  // the frame the result arrives in: the fade starts here
  clock.pump(orvia::milliseconds(150));
  const int half = inkIn(shot(), face, fill);
  // 150 ms and 200 ms make 350, past the end of the 300 ms fade.
  clock.pump(orvia::milliseconds(200));
  clock.pumpUntilIdle();
  const int whole = inkIn(shot(), face, fill);
  // The comparisons that follow are shares of this value, so it must first be clear that there is
  // a drawn result to take shares of.
  ASSERT_GT(whole, 120) << "the result is drawn";
  // Between 0.2 and 0.8 of the full strength: for a whole of 300, the half-way picture must lie
  // between 60 and 240. A result shown at once or not yet begun falls outside.
  EXPECT_LT(half, whole * 0.8) << "half way through the fade the result is not yet whole";
  EXPECT_GT(half, whole * 0.2);
}

// A lifted header casts the two soft shadows: the wide one reaches well below its edge and
// fades out with the distance; nothing shows once the lift is gone.
TEST(ProxiesList, ALiftedHeaderCastsSoftShadows) {
  const orvia::ThemeDataPtr theme = orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
  const ProxiesPaintStyle style = ProxiesPaintStyle::of(*theme, 1.0);
  // Paints one header on white, with room around it for the shadow. Only the lift differs between
  // the two pictures; the floating surface stays the same, so any difference below the header
  // comes from the lift.
  const auto paint = [&](double lift) {
    QImage image(400, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    GroupHeaderLook look;
    look.name = QStringLiteral("Group");
    look.lift = lift;
    look.floating = 1;
    // With the icon hidden the header needs no picture, and none is passed.
    look.iconStyle = ProxiesIconStyle::hidden;
    paintGroupHeader(p, QRectF(20, 20, 360, 56), look, nullptr, style, 0);
    return image;
  };
  const QImage lifted = paint(1), resting = paint(0);
  // 0 for white and 255 for black, read in the column through the header's middle, away from the
  // rounded ends of the shadow.
  const auto darkness = [](const QImage& image, int y) { return 255 - qGray(image.pixel(200, y)); };
  // The header starts at 20 and is 56 high. The farthest row read, 60 below this edge, is 136 and
  // still inside the image of 160.
  const int bottom = 76;
  EXPECT_GT(darkness(lifted, bottom + 8), 0) << "the wide shadow is blurred beyond the header";
  EXPECT_GT(darkness(lifted, bottom + 3), darkness(lifted, bottom + 12)) << "and fades with the distance";
  EXPECT_EQ(darkness(lifted, bottom + 60), 0);
  EXPECT_EQ(darkness(resting, bottom + 8), 0) << "no lift, no shadow";
}

// The painted cards and group headers are measured at the frame's text scale, live.
TEST(ProxiesList, CardsAndHeadersFollowTheTextScale) {
  ProxiesRig rig(fixtureGroups(), {QStringLiteral("Sel")});
  // Declared after the rig, so the lists opened in these hosts go before the container they refer
  // to.
  test::ScaledHosts hosts;
  test::expectFollowsTextScale({
      .name = "proxies list",
      .open = [&](double scale) {
        // Each scale gets a new list over the same container and theme data, so the scale is all
        // that can change the heights measured.
        return hosts.open(
            scale, QSize(1280, 800), [&](QWidget* h) { return new ProxiesListView(*rig.c, ProxiesListView::Options{.topPadding = 0.0}, h); },
            rig.theme->data());
      },
      .measure = [](QWidget* host) -> std::vector<double> {
        auto* list = test::childOf<ProxiesListView>(host);
        list->repaint();  // lays the list out for what it shows
        // One height made of a card's lines and one made of a header's, since each is computed on
        // its own and could miss the scale alone.
        return {list->metrics().getItemHeight(ProxyCardType::standard), list->metrics().listHeaderHeight()};
      },
  });
}
