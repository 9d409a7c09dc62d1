// The record filter model: options offered, keyword chips, matching, grouping and the stored
// grouping of the requests screen.
#include <gtest/gtest.h>

#include "components/record/record_filter.h"
#include "state/providers/settings.h"

using namespace veldra;

namespace {

// A record reduced to what the filters read: one network, one app and a list of proxies. The list
// lets a record answer to several values of one facet, or to none when it is empty.
struct Rec {
  QString net;
  QString app;
  QStringList proxies;
};

// The order matters, because tests take facets by index and the chips come out in this order. The
// proxy facet passes false where the other two pass true, so its values can be filtered on but are
// not offered as options.
std::vector<RecordFacet<Rec>> facets() {
  return {
      {RecordFacetKind::network, [](const Rec& r) { return QStringList{r.net}; }, true, {"tcp", "udp"}, {}},
      singleValueFacet<Rec>(RecordFacetKind::app, [](const Rec& r) { return r.app; }, true),
      {RecordFacetKind::proxy, [](const Rec& r) { return r.proxies; }, false, {}, {}},
  };
}

// Only the app kind has a grouper, which lets the tests ask for a kind without one.
std::vector<RecordGrouper<Rec>> groupers() {
  return {{RecordGrouping::app, [](const Rec& r) { return r.app; }}};
}

// Flattens chips to strings so that one comparison covers order, sections and state. A leading "|"
// starts a section, "*" means selected and "-" means the chip can be removed: "|HK-" is a
// removable, unselected HK chip that opens its section.
QStringList labels(const std::vector<ScaffoldKeyword>& chips) {
  QStringList out;
  for (const auto& c : chips) {
    out << (c.startsSection ? QStringLiteral("|") : QString()) + c.label + (c.selected ? QStringLiteral("*") : QString()) +
               (c.onRemove ? QStringLiteral("-") : QString());
  }
  return out;
}

// Reduces a list to its app names in list order, so a wrong order fails a comparison just as a
// missing record does.
QStringList apps(const QList<Rec>& list) {
  QStringList out;
  for (const auto& r : list) out << r.app;
  return out;
}

}  // namespace

TEST(RecordFilter, optionsAreTheTwelveMostFrequentPlusChosenOrderedByPreferenceThenText) {
  QList<Rec> records;
  // 14 apps: "a0" … "a13" with falling counts; "zz" once.
  for (int i = 0; i < 14; ++i) {
    // App a0 gets 20 records, a11 gets 9, a12 gets 8 and a13 gets 7. The twelve most frequent are
    // therefore a0 to a11, and the chosen "gone" makes thirteen options.
    for (int n = 0; n < 20 - i; ++n) records.push_back({"udp", QStringLiteral("a%1").arg(i), {}});
  }
  records.push_back({"tcp", "", {}});  // empty values are never counted
  const auto fs = facets();
  const QStringList apps = recordFacetOptions(fs[1], records, {"gone"});
  EXPECT_EQ(apps.size(), 13);
  EXPECT_FALSE(apps.contains("a12"));
  EXPECT_FALSE(apps.contains("a13"));
  EXPECT_TRUE(apps.contains("gone")) << "a chosen value is offered even when absent";
  EXPECT_FALSE(apps.contains(""));
  // Preferred order first: "tcp" before "udp" although udp is more frequent.
  EXPECT_EQ(recordFacetOptions(fs[0], records, {}), (QStringList{"tcp", "udp"}));
  // Case: different values, sorted next to each other.
  const QList<Rec> cased{{"", "Mail", {}}, {"", "mail", {}}, {"", "b", {}}, {"", "Z", {}}};
  // Every value occurs once here, so the text decides the order. Comparing by character code would
  // put "Z" before "b"; the expected order ignores case.
  const QStringList cs = recordFacetOptions(fs[1], cased, {});
  EXPECT_EQ(cs.size(), 4);
  EXPECT_EQ(cs.indexOf("b"), 0);
  // The distance is taken without its sign because either of the two spellings may come first.
  EXPECT_EQ(std::abs(cs.indexOf("Mail") - cs.indexOf("mail")), 1);
  EXPECT_EQ(cs.last(), "Z");
}

// Filters of one facet widen the result and filters of different facets narrow it. Network udp
// with app curl leaves just the second record, while app curl with app dig leaves three.
TEST(RecordFilter, matchingIsAnyValueWithinAFacetAndEveryFacetAcross) {
  const QList<Rec> records{{"tcp", "curl", {"HK", "Auto"}},
                           {"udp", "curl", {"JP"}},
                           {"tcp", "firefox", {"JP", "Auto"}},
                           {"udp", "dig", {}}};
  const auto fs = facets();
  struct Case {
    std::vector<RecordFilter> filters;
    QStringList expected;
  };
  const std::vector<Case> cases{
      {{}, {"curl", "curl", "firefox", "dig"}},
      {{{RecordFacetKind::network, "tcp"}}, {"curl", "firefox"}},
      {{{RecordFacetKind::app, "curl"}, {RecordFacetKind::app, "dig"}}, {"curl", "curl", "dig"}},
      {{{RecordFacetKind::network, "udp"}, {RecordFacetKind::app, "curl"}}, {"curl"}},
      {{{RecordFacetKind::proxy, "Auto"}}, {"curl", "firefox"}},  // any of several values; facet not offered
      {{{RecordFacetKind::network, "TCP"}}, {}},                  // exact, case-sensitive
      {{{RecordFacetKind::rcode, "NXDOMAIN"}}, {"curl", "curl", "firefox", "dig"}},  // kind without a facet
  };
  // Both curl records share a name, so a result holding "curl" twice shows that neither was lost.
  for (const auto& c : cases) EXPECT_EQ(apps(whereFilters(records, fs, c.filters)), c.expected);
}

// The steps build on each other: the filters and options left by one are the starting point of the
// next.
TEST(RecordFilter, keywordChipsFollowFiltersAndOptions) {
  RecordFilterController<Rec> controller({.facets = facets()});
  const QList<Rec> records{{"tcp", "curl", {"HK"}}, {"udp", "curl", {}}, {"tcp", "dig", {}}};
  int optionNotes = 0;
  // Counts the notifications about options, so that a repeated offer with the same outcome can be
  // told from a change.
  auto sub = controller.listenOptions([&] { ++optionNotes; });
  controller.offer(records);
  EXPECT_EQ(optionNotes, 1);
  EXPECT_EQ(labels(controller.offeredKeywords()->value()), (QStringList{"tcp", "udp", "|curl", "dig"}));
  controller.offer(QList<Rec>(records));
  EXPECT_EQ(optionNotes, 1) << "equal options notify nobody";

  // A filter from a row label of a facet that is not offered: a removable chip at the end.
  controller.add({RecordFacetKind::proxy, "HK"});
  controller.add({RecordFacetKind::proxy, "HK"});  // already active: nothing
  EXPECT_EQ(controller.filters().size(), 1u);
  EXPECT_EQ(labels(controller.offeredKeywords()->value()), (QStringList{"tcp", "udp", "|curl", "dig", "|HK-"}));
  // HK is the first chip in this list and so carries no section mark, unlike at the end of the
  // offered chips.
  EXPECT_EQ(labels(controller.removableKeywords()->value()), (QStringList{"HK-"}));

  // A chosen value that disappears stays offered (selected) while its filter is active.
  controller.toggle({RecordFacetKind::app, "dig"});
  // This list has neither udp nor dig. Udp was not chosen and goes away, while dig is held by its
  // active filter.
  controller.offer({{"tcp", "curl", {}}});
  EXPECT_EQ(labels(controller.offeredKeywords()->value()), (QStringList{"tcp", "|curl", "dig*", "|HK-"}));
  // Removed: its chip stays (not selected) until the next offer drops it.
  controller.offeredKeywords()->value()[2].onToggle();
  EXPECT_EQ(labels(controller.offeredKeywords()->value()), (QStringList{"tcp", "|curl", "dig", "|HK-"}));
  controller.offer({{"tcp", "curl", {}}});
  EXPECT_EQ(labels(controller.offeredKeywords()->value()), (QStringList{"tcp", "|curl", "|HK-"}));
  // The dig filter is already off, so removing HK takes away the last one.
  controller.removableKeywords()->value()[0].onRemove();
  EXPECT_FALSE(controller.isFiltering());
}

TEST(RecordFilter, applyWithoutFiltersIsTheListItselfAndGroupsKeepFirstMetOrder) {
  RecordFilterController<Rec> controller({.facets = facets(), .groupers = groupers(), .grouping = RecordGrouping::host});
  EXPECT_FALSE(controller.grouping()) << "a grouping without a grouper starts ungrouped";
  const QList<Rec> records{{"tcp", "b", {}}, {"tcp", "a", {}}, {"udp", "", {}}, {"udp", "b", {}}};
  // Equal data pointers mean the same shared buffer came back, with no copy made. Comparing
  // contents would not show this.
  EXPECT_EQ(controller.apply(records).constData(), records.constData());
  EXPECT_FALSE(controller.groupsOf(records));
  controller.setGrouping(RecordGrouping::app);
  // Grouping must be set first: without it groupsOf returns an empty optional, which must not be
  // dereferenced. The apps b, a, "", b give the groups b, a and "", with both b records in the
  // first.
  const auto groups = *controller.groupsOf(records);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].key, "b");
  EXPECT_EQ(groups[0].records.size(), 2);
  EXPECT_EQ(groups[2].key, "") << "an empty key is a group of its own";
  // From the end the apps read b, "", a, b, so the empty group now comes before a.
  const auto reversed = *controller.groupsOf(records, true);
  EXPECT_EQ(reversed[0].key, "b");
  EXPECT_EQ(reversed[0].records[0].net, "udp") << "walked from the end";
  EXPECT_EQ(reversed[1].key, "");
}

// The stored setting, the controller and its callback are tested as one loop: a menu choice calls
// the callback, which saves it, and the test reads it back from the container.
TEST(RecordFilter, menuOffersFilterOnlyOnMobileAndGroupingChoicesStoreAtOnce) {
  state::Container c;
  c.notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.recordGroupings.insert("requests", "nonsense");
    // A second screen's entry, which has to survive every save made for "requests".
    p.recordGroupings.insert("other", "app");
    return p;
  });
  EXPECT_FALSE(savedRecordGrouping(c));
  std::vector<std::optional<RecordGrouping>> changes;
  RecordFilterController<Rec> controller({.facets = facets(),
                                          .groupers = groupers(),
                                          .grouping = savedRecordGrouping(c),
                                          .onGroupingChanged = [&](std::optional<RecordGrouping> g) {
                                            // Recorded as well as saved, because storing the same
                                            // value twice would not show in the settings.
                                            changes.push_back(g);
                                            saveRecordGrouping(c, g);
                                          }});
  EXPECT_EQ(controller.menuItems(false).size(), 1u) << "no options yet: only Group by";
  controller.offer({{"tcp", "curl", {}}});
  const auto mobile = controller.menuItems(false);
  ASSERT_EQ(mobile.size(), 2u);
  const auto& filterItems = mobile[0]->children;
  // One entry for tcp and one for curl. The proxy facet adds none, since it is not offered.
  ASSERT_EQ(filterItems.size(), 2u);
  EXPECT_TRUE(filterItems[0]->keepsOpen);
  ASSERT_TRUE(filterItems[0]->section);
  EXPECT_EQ(filterItems[0]->section->title, QStringLiteral("Protocol"));
  EXPECT_FALSE(filterItems[1]->section->title) << "the app kind has no heading";
  filterItems[0]->onSelected();
  EXPECT_TRUE(controller.isActive({RecordFacetKind::network, "tcp"}));

  // Options exist by now, so the single item comes from the argument and not from a lack of
  // options.
  const auto desktop = controller.menuItems(true);
  ASSERT_EQ(desktop.size(), 1u);
  const auto& groupItems = desktop[0]->children;
  ASSERT_EQ(groupItems.size(), 2u);
  // The first entry stands for no grouping. It is checked because the unreadable stored text gave
  // an empty optional at the start.
  EXPECT_EQ(groupItems[0]->checked, true);
  groupItems[1]->onSelected();
  EXPECT_EQ(savedRecordGrouping(c), RecordGrouping::app);
  controller.setGrouping(RecordGrouping::app);
  EXPECT_EQ(changes.size(), 1u) << "choosing the current grouping again changes nothing";
  // Choosing no grouping removes the stored entry instead of writing an empty value, and leaves
  // the other screen's entry alone.
  controller.menuItems(true)[0]->children[0]->onSelected();
  EXPECT_FALSE(c.read(state::appSettingProvider).recordGroupings.contains("requests"));
  EXPECT_EQ(*c.read(state::appSettingProvider).recordGroupings.find("other"), "app");
}

TEST(RecordFilter, scopeCarriesAddToRowsAndDoesNothingWithoutOne) {
  QWidget root;
  // A plain widget sits between the row and the root, so the scope has to be found further up than
  // the direct parent.
  auto* row = new QWidget(new QWidget(&root));
  RecordFilterScope::add(row, {RecordFacetKind::proxy, "HK"});  // no scope: nothing
  std::vector<RecordFilter> added;
  RecordFilterScope::provide(&root, [&](const RecordFilter& f) { added.push_back(f); });
  RecordFilterScope::add(row, {RecordFacetKind::proxy, "HK"});
  // One entry, not two: the call made before the scope existed is not kept and delivered later.
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(recordFilterText(added[0]), "RecordFilter(proxy: HK)");
}
