// The traffic pages over a real state container: recent requests newest first, search,
// facets, grouping, sorting, column widths kept across a restart, following the newest end,
// DNS queries, and the screenshots of both pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "base/clock.h"
#include "components/components_test_support.h"
#include "components/page_activity.h"
#include "components/page_scaffold.h"
#include "components/record/record_feed_list.h"
#include "components/record/record_grouped_list.h"
#include "components/record/record_table.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/focus/focus_traversal.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/connection/requests_view.h"
#include "components/page_bits.h"
#include "orvia_ui/widgets/null_status.h"
#include "orvia_ui/controls/chips.h"
#include "views/connection/tracker_info_detail_view.h"
#include "views/connection/tracker_info_columns.h"
#include "views/dns_queries/dns_queries_view.h"
#include "views/dashboard/cards/live_cards.h"
#include "views/ip_quality/ip_quality_sheet.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/locale.h"
#include "l10n/intl/messages_all.h"
#include "orvia_ui/lists/keyed_animated_list.h"
#include "orvia_ui/lists/scrollbar.h"
#include "core/core_controller.h"
#include "core/core_handler.h"
#include "state/providers/route_tracker.h"
#include "net/ip_quality_lookup.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "state/collections/profiles.h"
#include "state/providers/ip_quality.h"
#include "support/test_support.h"
#include "components/text_scale_probe.h"
#include <QTemporaryDir>

using namespace veldra;
using test::spinUntil;

namespace {

// Delivers the events already queued, in several turns because handling one (a layout request, a
// queued call) may post another that only the next turn picks up. It doesn't wait for time to
// pass, so a check that depends on a timer, such as the 300 ms throttle or an entrance, needs
// QTest::qWait or spinUntil first.
void trafficSettle(int turns = 5) {
  for (int i = 0; i < turns; ++i) QApplication::processEvents();
}

// Builds a record wholly determined by its index, with fields that cycle at different lengths so
// that filters overlap in a predictable way. Index 15, for example, is udp (15 % 3 == 0),
// host3.example (15 % 4 == 3), curl (odd), rule MATCH (15 % 5 == 0) and chain HK (odd). Many
// expected lists below are worked out from these remainders, so changing one of them changes those
// lists too.
TrackerInfo request(int i) {
  TrackerInfo t;
  t.id = QStringLiteral("r%1").arg(i);
  // A larger index is a later start, so "newest first" means descending index. Index 199 starts
  // 199 seconds after noon, at 12:03:19.
  t.start = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0)).addSecs(i);
  t.metadata.edit().network = i % 3 == 0 ? QStringLiteral("udp") : QStringLiteral("tcp");
  t.metadata.edit().host = QStringLiteral("host%1.example").arg(i % 4);
  t.metadata.edit().destinationIP = QStringLiteral("10.0.0.%1").arg(i % 250);
  t.metadata.edit().destinationPort = QStringLiteral("443");
  t.metadata.edit().process = i % 2 ? QStringLiteral("curl") : QStringLiteral("firefox");
  t.rule = i % 5 == 0 ? QStringLiteral("MATCH") : QStringLiteral("DOMAIN-SUFFIX");
  t.rulePayload = i % 5 == 0 ? QString() : QStringLiteral("example");
  t.chains = {i % 2 ? QStringLiteral("HK") : QStringLiteral("DIRECT")};
  // Both counters grow with the index, so sorting by traffic gives the same or the exactly
  // reversed order of the indices.
  t.upload = 100 * i;
  t.download = 1000 * i;
  return t;
}

// Equal indices give queries that are equal in every field, which the row key test depends on.
// NXDOMAIN falls on multiples of 7 and the delay in milliseconds is the index itself, so query 29
// reads NOERROR and "29 ms".
DnsQuery dnsQuery(int i) {
  DnsQuery q;
  q.domain = QStringLiteral("d%1.example").arg(i);
  q.type = i % 2 ? QStringLiteral("AAAA") : QStringLiteral("A");
  q.initiator = DnsQueryInitiator::rule;
  q.upstream = QStringLiteral("1.1.1.1");
  q.cached = i % 3 == 0;
  q.answers = {QStringLiteral("10.1.0.%1").arg(i % 250)};
  q.rcode = i % 7 == 0 ? QStringLiteral("NXDOMAIN") : QStringLiteral("NOERROR");
  q.delay = i;
  q.time = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0)).addSecs(i);
  return q;
}

// Holds one view under a theme widget of a given size and brightness, with what the kit reads from
// its surroundings: texts, view facts and palette. Tests declare the state container before the
// host, so the host and the views under it are destroyed while the container they refer to still
// exists.
struct TrafficHost {
  orvia::Theme* theme;
  TrafficHost(bool dark, QSize size) {
    const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                 orvia::Color::fromArgb(0xFF007AFF));
    theme = new orvia::Theme(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
    test::installComponentTexts(theme);
    // The facts are published once, for the starting size. A test that resizes the theme and needs
    // the facts to agree with the new size publishes them again itself, as the narrower table step
    // further down does.
    orvia::ViewScope::provide(theme, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    theme->resize(size);
    // A plain widget with auto fill paints its palette's Window colour. Setting that colour to the
    // scheme's page colour gives the grabs the page background instead of the desktop palette's.
    theme->setAutoFillBackground(true);
    QPalette pal = theme->palette();
    pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
    theme->setPalette(pal);
  }
  // Deleting the theme also deletes its child widgets, so pointers returned by host() end with the
  // host.
  ~TrafficHost() { delete theme; }
  // Puts the widget under the theme, shows it and lets the first layout and paint events run
  // before the test looks at it. It returns the same pointer with its own type, so a view can be
  // created and hosted in one expression.
  template <typename W>
  W* host(W* w) {
    theme->setChild(w);
    theme->show();
    trafficSettle();
    return w;
  }
  // Grabs the theme with everything under it and writes a PNG into a "screens" folder beside the
  // test executable, creating the folder when needed. A later run with the same name overwrites
  // the picture. The image is returned so that a test can check it as well.
  QImage shoot(const QString& name) {
    // This waits in real time, so entrances and delayed updates driven by real timers have 300 ms
    // to come to rest before the grab.
    QTest::qWait(300);
    trafficSettle();
    const QImage image = theme->grab().toImage();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
  }
};

// Adds the half-open range from..to-1, oldest first, through the same notifier the page listens
// to. With a page already showing, the new records reach it only after its throttle, so tests wait
// before reading the rows.
void addRequests(state::Container& c, int from, int to) {
  for (int i = from; i < to; ++i) c.notifier(state::requestsProvider).add(request(i));
}

// Gives the ids in the order the page shows them, which lets one comparison check both the
// selection and the order.
QStringList shownIds(const RequestsView& v) {
  QStringList out;
  for (const auto& r : v.shownRecords()) out << r.id;
  return out;
}

}  // namespace

TEST(RequestsViewTest, recentFeedNewestFirstSearchFacetsAndGroups) {
  state::Container c;
  addRequests(c, 0, 20);
  TrafficHost host(false, {1280, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
  ASSERT_TRUE(view->frame()->table()) << "a table from 720 px";
  ASSERT_EQ(view->shownRecords().size(), 20u);
  EXPECT_EQ(view->shownRecords().front().id, "r19");

  // The two words must both hold, though they match in different fields, host and process.
  // host1.example belongs to indices 1, 5, 9, 13 and 17, which are all odd and therefore all curl,
  // so the result can't be empty.
  view->search(QStringLiteral("host1 curl"));
  trafficSettle();
  for (const auto& r : view->shownRecords()) {
    EXPECT_EQ(r.metadata->host, "host1.example");
    EXPECT_EQ(r.metadata->process, "curl");
  }
  EXPECT_FALSE(view->shownRecords().empty());
  view->search(QStringLiteral("(["));  // not a pattern: taken literally, matches nothing
  trafficSettle();
  EXPECT_TRUE(view->shownRecords().empty());
  view->search(QString());
  trafficSettle();

  // Facets: protocol udp, then rule MATCH: both must hold.
  view->filter().add({RecordFacetKind::network, "udp"});
  view->filter().add({RecordFacetKind::rule, "MATCH"});
  trafficSettle();
  for (const auto& r : view->shownRecords()) {
    EXPECT_EQ(r.metadata->network, "udp");
    EXPECT_EQ(r.rule, "MATCH");
  }
  // Facets of different kinds narrow each other: udp needs a multiple of 3 and MATCH a multiple of
  // 5, so below 20 only 15 and 0 remain, newest first.
  EXPECT_EQ(shownIds(*view), (QStringList{"r15", "r0"}));
  view->filter().remove({RecordFacetKind::network, "udp"});
  view->filter().remove({RecordFacetKind::rule, "MATCH"});

  // Group by host: folded groups, newest group first; unfolding shows its rows.
  view->filter().setGrouping(RecordGrouping::host);
  trafficSettle();
  EXPECT_TRUE(view->shownRecords().empty()) << "groups start folded";
  // Choosing a grouping also writes it into the application settings under the table's id, from
  // where it outlives this view.
  EXPECT_EQ(*c.read(state::appSettingProvider).recordGroupings.find("requests"), "host");
  view->toggleGroup(QStringLiteral("host3.example"));
  // Only the unfolded group contributes rows: the indices below 20 with remainder 3 when divided
  // by 4.
  EXPECT_EQ(shownIds(*view), (QStringList{"r19", "r15", "r11", "r7", "r3"}));
  addRequests(c, 20, 24);  // new requests keep the open group open
  // The page gathers feed changes for 300 ms, so the rows are read only after 400 ms. Of the four
  // added requests, 23 has remainder 3 and lands at the head of the group that was left open.
  QTest::qWait(400);
  trafficSettle();
  EXPECT_EQ(shownIds(*view).first(), "r23");
  // Another grouping, then this one again: every group starts folded.
  view->filter().setGrouping(RecordGrouping::rule);
  trafficSettle();
  EXPECT_TRUE(view->shownRecords().empty());
  view->filter().setGrouping(RecordGrouping::host);
  trafficSettle();
  EXPECT_TRUE(view->shownRecords().empty());
  view->filter().setGrouping(std::nullopt);
}

// Each feed's empty state has its own picture; a search without results has the magnifier.
TEST(RequestsViewTest, emptyStatesShowTheirFeedsIllustration) {
  state::Container c;
  TrafficHost host(false, {400, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
  // Asks which picture the empty state currently draws, so each step can compare it with the
  // expected one without looking at pixels.
  const auto shown = [&] { return view->emptyState()->illustration()->subject(); };
  ASSERT_TRUE(view->emptyState()->isVisible());
  EXPECT_EQ(shown(), illustrationOf(NullStatusIllustration::requests));
  EXPECT_EQ(view->emptyState()->title(), std::optional<QString>("No Requests yet"));
  addRequests(c, 0, 2);
  QTest::qWait(400);  // the 300 ms throttle
  trafficSettle();
  view->search(QStringLiteral("nothing-like-this"));
  trafficSettle();
  ASSERT_TRUE(view->emptyState()->isVisible());
  EXPECT_EQ(shown(), orvia::Illustration::search());
  view->search(QString());
  // The same page object is switched to the live feed, and an empty read is handed to it directly.
  // That gives the live feed its first content without a core, and with no connections in it the
  // empty state has to change its picture.
  view->selectFeed(RequestFeed::live);
  view->applyConnections({}, QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0)));
  trafficSettle();
  ASSERT_TRUE(view->emptyState()->isVisible());
  EXPECT_EQ(shown(), illustrationOf(NullStatusIllustration::connections));
}

// The detail's proxy chain is a run of chips, outermost group first and the exit node last,
// each after the first behind an arrow; they sit at the row's end and wrap on a narrow sheet.
TEST(TrafficScreenShots, connectionDetailShowsTheChainAsChips) {
  TrackerInfo t = request(1);
  t.chains = {"HK-01", "Streaming", "Auto", "Proxy"};  // as the core reports it: exit node first
  for (bool dark : {false, true}) {
    for (int width : {400, 1280}) {
      state::Container c;
      TrafficHost host(dark, {width, 900});
      auto* view = host.host(new TrackerInfoDetailView(c, t, "Connection details", host.theme));
      trafficSettle();
      // The wrap is found by its object name, so renaming it in the detail view breaks this
      // lookup.
      auto* wrap = view->findChild<QWidget*>(QStringLiteral("proxyChainWrap"));
      ASSERT_NE(wrap, nullptr);
      std::vector<orvia::MetaChip*> chips;
      for (auto* chip : wrap->findChildren<orvia::MetaChip*>()) chips.push_back(chip);
      ASSERT_EQ(chips.size(), 4u);
      QStringList names;
      for (auto* chip : chips) names << chip->accessibleNode().name;
      // The record lists the chain from the exit node outwards and the chips show it reversed, so
      // "HK-01", first in the data, is the last chip.
      EXPECT_EQ(names, (QStringList{"Proxy", "Auto", "Streaming", "HK-01"}));
      for (auto* chip : chips) {
        EXPECT_TRUE(chip->isVisible());
        EXPECT_TRUE(wrap->rect().contains(chip->geometry())) << chip->accessibleNode().name.toStdString();
      }
      // QRect::right() is left + width - 1, so a chip that touches the end of the wrap has its
      // right edge at the wrap's width minus one.
      EXPECT_EQ(chips.back()->geometry().right(), wrap->width() - 1) << "the last chip ends the row";
      // Each distinct y is one line of chips, so the size of this set is the number of lines.
      QSet<int> lines;
      for (auto* chip : chips) lines.insert(chip->y());
      if (width == 1280) EXPECT_EQ(lines.size(), 1) << "one line when it fits";
      else EXPECT_GT(lines.size(), 1) << "wrapped on a narrow sheet";
      // The run may take at most 60 percent of its parent's width. The extra pixel allows for
      // rounding to whole pixels.
      EXPECT_LE(wrap->width(), int(wrap->parentWidget()->width() * 0.6) + 1) << "the label keeps its room";
      host.shoot(QStringLiteral("connection_detail_chain_%1_%2").arg(width).arg(dark ? "dark" : "light"));
    }
  }
}

TEST(RequestsViewTest, sortingAndColumnWidthsSurviveARestart) {
  state::Container c;
  addRequests(c, 0, 12);
  {
    TrafficHost host(false, {1280, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
    // Uploads are 100 times the index, so descending puts r11 first and ascending r0. The presses
    // step through descending, ascending and unsorted.
    view->frame()->pressHeader("upload");  // descending first
    trafficSettle();
    EXPECT_EQ(view->shownRecords().front().id, "r11");
    view->frame()->pressHeader("upload");
    trafficSettle();
    EXPECT_EQ(view->shownRecords().front().id, "r0");
    view->frame()->pressHeader("upload");
    trafficSettle();
    EXPECT_EQ(view->shownRecords().front().id, "r11") << "third press: unsorted, newest first";

    // Calling the resizer's two callbacks plays a column drag without mouse events: onResize takes
    // the column index and the change in pixels, onResizeEnd finishes the drag.
    auto* resizer = view->frame()->header()->resizer();
    const auto before = view->frame()->table()->widths;
    resizer->onResize(1, 40);  // widen "process"
    resizer->onResizeEnd();
    EXPECT_EQ(view->frame()->table()->widths[1], before[1] + 40);
  }
  TrafficHost host(false, {1280, 800});
  auto* again = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
  // The settings are copied into a local so that the pointer found inside them stays valid for the
  // checks below.
  const AppSettingProps settings = c.read(state::appSettingProvider);
  const auto* saved = settings.tableColumnWidths.find("requests");
  ASSERT_NE(saved, nullptr);
  // Widths are stored by column id rather than by position, which is why the saved value is looked
  // up as "process" while the table is asked for column 1.
  EXPECT_EQ(again->frame()->table()->widths[1], *saved->find("process"));
  EXPECT_FALSE(again->frame()->sort()) << "the sort is not stored";
}

// One view is carried across both breakpoints by resizing it, so the layout has to react to a new
// width and not just to the one it was built with. 719 px is the last width with cards, and at
// 1000 px the single traffic column gives way to separate ones.
TEST(RequestsViewTest, tableFromSevenHundredTwentyAndCardsBelow) {
  state::Container c;
  addRequests(c, 0, 3);
  TrafficHost host(false, {719, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
  EXPECT_FALSE(view->frame()->table());
  host.theme->resize(720, 800);
  trafficSettle();
  ASSERT_TRUE(view->frame()->table());
  EXPECT_FALSE(view->frame()->table()->has("download")) << "below 1000: traffic instead";
  EXPECT_TRUE(view->frame()->table()->has("traffic"));
  host.theme->resize(1000, 800);
  trafficSettle();
  EXPECT_TRUE(view->frame()->table()->has("download"));
  EXPECT_TRUE(view->frame()->table()->has("protocol"));
}

TEST(RequestsViewTest, followingTheEndAndReadingAway) {
  state::Container c;
  addRequests(c, 0, 200);
  TrafficHost host(false, {400, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
  // Following has two holders that must agree: the list widget's own flag and the autoScrollToEnd
  // state of the page's recent list. The tests on following read both.
  auto* list = view->list();
  EXPECT_TRUE(list->following());
  // The user scrolls away: following stops; new requests do not move the rows in view.
  list->view().position().jumpTo(800);
  // A drag follows the finger, so a negative delta moves the content up, away from the newest end
  // at offset 0. The large positive drag at the end of this test goes the other way and stops at
  // the top.
  list->view().position().beginDrag();
  list->view().position().updateDrag(-40);
  list->view().position().endDrag(0);
  trafficSettle();
  EXPECT_FALSE(view->recentList().state().autoScrollToEnd);
  // Row offsets come from the last layout, so a pending one has to run before any of them is read.
  list->view().layoutIfNeeded();
  // The first row in view and where it stands on screen.
  const auto placeOf = [&](orvia::ItemKey key) -> std::optional<double> {
    for (const auto& child : list->view().list().children()) {
      if (child.key == key && child.layoutOffset) return *child.layoutOffset - list->view().position().pixels();
    }
    return std::nullopt;
  };
  orvia::ItemKey firstShown = 0;
  // The children are walked from the top, so the first one at or below the scroll position is the
  // topmost row that isn't cut off above.
  for (const auto& child : list->view().list().children()) {
    if (child.layoutOffset && *child.layoutOffset >= list->view().position().pixels()) {
      firstShown = child.key;
      break;
    }
  }
  const auto placeBefore = placeOf(firstShown);
  ASSERT_TRUE(placeBefore);
  // Ten rows inserted above push every older row's content offset down. The row in view keeps its
  // place on screen only if the scroll position grows by the same amount, and that is what the
  // comparison of the two places checks.
  addRequests(c, 200, 210);
  QTest::qWait(400);  // the 300 ms throttle
  trafficSettle();
  list->view().layoutIfNeeded();
  EXPECT_EQ(view->shownRecords().front().id, "r209") << "new rows are added out of view";
  EXPECT_EQ(placeOf(firstShown), placeBefore) << "the rows in view do not move";
  // Back at the top: following resumes with the current list.
  list->view().position().beginDrag();
  list->view().position().updateDrag(100000);
  list->view().position().endDrag(0);
  trafficSettle();
  EXPECT_TRUE(view->recentList().state().autoScrollToEnd);
  EXPECT_EQ(view->shownRecords().size(), 210u);
}

// However the reader leaves the newest end and comes back to it (a drag, the wheel, the
// scrollbar's thumb, the list shrinking under a search until it fits), following stops while
// away and resumes at the end: the next request shows at the top, in view.
TEST(RequestsViewTest, followingResumesWhereverTheViewComesBackToTheEnd) {
  // One way of leaving the newest end paired with one way of coming back. Both get the view as
  // well as the scroll position, because the last case comes back through a search and not by
  // scrolling.
  struct Case {
    const char* what;
    std::function<void(RequestsView&, orvia::ScrollPosition&)> leave, back;
  };
  // Makes a complete drag gesture of the given distance: negative leaves the newest end, and a
  // large positive one runs into it. The wheel case uses the opposite sign, since pointerScroll
  // adds to the scroll offset.
  const auto drag = [](double by) {
    return [by](RequestsView&, orvia::ScrollPosition& p) {
      p.beginDrag();
      p.updateDrag(by);
      p.endDrag(0);
    };
  };
  const Case cases[] = {
      {"drag", drag(-600), drag(100000)},
      {"wheel", [](RequestsView&, orvia::ScrollPosition& p) { p.pointerScroll(600); },
       [](RequestsView&, orvia::ScrollPosition& p) { p.pointerScroll(-100000); }},
      {"thumb", [](RequestsView&, orvia::ScrollPosition& p) { for (double y = 100; y <= 600; y += 100) p.jumpTo(y); },
       [](RequestsView&, orvia::ScrollPosition& p) { for (double y = 500; y >= 0; y -= 100) p.jumpTo(y); }},
      {"search narrows to fit", drag(-600), [](RequestsView& v, orvia::ScrollPosition&) { v.search("10.0.0.123"); }},
  };
  for (const Case& k : cases) {
    state::Container c;
    addRequests(c, 0, 200);
    TrafficHost host(false, {400, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
    // The position is held by reference across the search and the added requests, so the final
    // check reads the scroll position the view ended with.
    auto& position = view->list()->view().position();
    k.leave(*view, position);
    trafficSettle();
    ASSERT_FALSE(view->recentList().state().autoScrollToEnd) << k.what << ": left the end";
    ASSERT_FALSE(view->list()->following()) << k.what;
    k.back(*view, position);
    EXPECT_TRUE(spinUntil([&] { return view->recentList().state().autoScrollToEnd && view->list()->following(); }))
        << k.what << ": back at the end at " << position.pixels();
    // r373 matches every search above; it is the newest and shows at the top, in view.
    addRequests(c, 200, 374);
    // Addresses repeat every 250 records and 373 % 250 is 123, so r373 also passes the search that
    // the last case leaves in place. In the other cases it is first simply because it is the
    // newest.
    EXPECT_TRUE(spinUntil([&] { return !view->shownRecords().empty() && view->shownRecords().front().id == "r373"; }))
        << k.what;
    view->list()->view().layoutIfNeeded();
    // Offset 0 is the newest end. The new rows were added above, so a list that wasn't following
    // would have had to move its offset to keep its rows still.
    EXPECT_EQ(position.pixels(), 0) << k.what << ": the newest in view";
  }
}

// A search text that would be a broken regular expression is only text: it finds the record
// that holds it, literally, and nothing else.
TEST(RequestsViewTest, aSearchThatIsNoValidPatternIsTakenLiterally) {
  state::Container c;
  addRequests(c, 0, 10);
  // Only this record holds the characters that would be an unfinished set or group in a pattern.
  // Each query below is a piece of that process name, so finding r10 and nothing else shows that
  // the text is compared literally.
  TrackerInfo odd = request(10);
  odd.metadata.edit().process = QStringLiteral("tool[(*+?");
  c.notifier(state::requestsProvider).add(odd);
  TrafficHost host(false, {1280, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
  for (const char* query : {"[(*+?", "l[(", "(*"}) {
    view->search(QString::fromLatin1(query));
    trafficSettle();
    EXPECT_EQ(shownIds(*view), QStringList{"r10"}) << query;
  }
  // This is also a broken pattern, but no record contains the text, so the literal search finds
  // nothing.
  view->search(QStringLiteral("[z"));
  trafficSettle();
  EXPECT_TRUE(view->shownRecords().empty());
}

TEST(DnsQueriesViewTest, newestFirstFiltersAndTable) {
  state::Container c;
  for (int i = 0; i < 30; ++i) c.notifier(state::dnsQueriesProvider).add(dnsQuery(i));
  TrafficHost host(false, {1280, 800});
  auto* view = host.host(new DnsQueriesView(c, host.theme));
  ASSERT_EQ(view->shownRecords().size(), 30);
  EXPECT_EQ(view->shownRecords().front().domain, "d29.example");
  {
    // The floating bar's pill: the newest query's time at the top, the oldest's at the bottom.
    auto* floating = view->list()->floatingBar();
    ASSERT_NE(floating, nullptr);
    auto& bar = floating->scrollbar();
    auto& position = view->list()->view().position();
    // The press lands 4 px inside the bar's right edge at the middle of the thumb. While the thumb
    // is held the pill shows the time at the current scroll position, and it follows jumps made by
    // code as well.
    ASSERT_TRUE(bar.pressAt(QPointF(bar.width() - 4, bar.thumb().center())));
    EXPECT_EQ(floating->pill()->second, QStringLiteral("2026-05-01 12:00:29"));
    position.jumpTo(position.metrics().maxScrollExtent);
    EXPECT_EQ(floating->pill()->second, QStringLiteral("2026-05-01 12:00:00"));
    bar.release();
    position.jumpTo(0);
  }
  EXPECT_TRUE(view->frame()->table()->has("upstream"));
  view->filter().add({RecordFacetKind::rcode, "NXDOMAIN"});
  trafficSettle();
  // NXDOMAIN is on the multiples of 7 below 30: 0, 7, 14, 21 and 28.
  EXPECT_EQ(view->shownRecords().size(), 5);
  view->filter().remove({RecordFacetKind::rcode, "NXDOMAIN"});
  view->search("d2");
  trafficSettle();
  EXPECT_EQ(view->shownRecords().size(), 11);  // d2, d20..d29
  view->search("");
  trafficSettle();
  // One pixel below 1000 the table is still a table, but without the upstream column it has at
  // 1280.
  host.theme->resize(999, 800);
  trafficSettle();
  EXPECT_FALSE(view->frame()->table()->has("upstream"));
}

// Two equal queries are two records: when the bounded list drops the older, the later keeps
// its row key, and a list read away from the end keeps the shown ones it dropped in front.
TEST(DnsQueriesViewTest, rowsAreKeyedByTheRecordNotItsContent) {
  // The first and third query are made from the same index, so nothing in their content can tell
  // them apart.
  const DnsQuery older = dnsQuery(1), other = dnsQuery(2), later = dnsQuery(1);
  ASSERT_EQ(older, later) << "the fixture's two queries are equal in content";
  const QStringList before = dnsQueryKeys({older, other, later});
  // Three distinct keys for three records, although two have equal content. Equal keys would make
  // the list take two rows for one.
  EXPECT_EQ(QSet<QString>(before.begin(), before.end()).size(), 3);
  const QStringList after = dnsQueryKeys({other, later});
  EXPECT_EQ(after.last(), before.last()) << "the later query keeps its key when the older one goes";
  EXPECT_EQ(after.first(), before[1]);

  DnsQueryListController queries;
  queries.setDnsQueries({older, other, later});
  queries.setAutoScrollToEnd();
  const DnsQuery next = dnsQuery(3);
  // The fresh list overlaps the shown one from the later query on. Matching by content would find
  // the equal older query at position 0 and drop the first two rows. Matching by record finds
  // position 2, so older and other are kept in front and the result has four entries.
  queries.setDnsQueries({later, next});
  EXPECT_EQ(dnsQueryKeys(queries.state().dnsQueries), dnsQueryKeys({older, other, later, next}))
      << "the fresh list starts at the later query, not at its equal older one";
}

// Writes five pictures for each pair of width and brightness. Each scene has its own block, so its
// host is gone before the next one is built on the same container.
TEST(TrafficScreenShots, requestsAndDnsLightAndDark) {
  for (bool dark : {false, true}) {
    for (int width : {400, 1280}) {
      const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? "dark" : "light");
      state::Container c;
      addRequests(c, 0, 40);
      for (int i = 0; i < 40; ++i) c.notifier(state::dnsQueriesProvider).add(dnsQuery(i));
      {
        TrafficHost host(dark, {width, 800});
        host.host(new RequestsView(c, RequestFeed::recent, host.theme));
        const QImage image = host.shoot(QStringLiteral("requests_") + tag);
        EXPECT_FALSE(image.isNull());
      }
      {
        TrafficHost host(dark, {width, 800});
        host.host(new DnsQueriesView(c, host.theme));
        host.shoot(QStringLiteral("dns_queries_") + tag);
      }
      {
        // Grouped by host with one group open, and the floating bar's pill held.
        TrafficHost host(dark, {width, 800});
        auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
        view->filter().setGrouping(RecordGrouping::host);
        trafficSettle();
        view->toggleGroup(QStringLiteral("host2.example"));
        view->toggleGroup(QStringLiteral("host1.example"));
        // The unfolding groups change the length of the list and with it the thumb, so the press
        // waits until they have settled.
        QTest::qWait(400);
        auto& bar = view->groupedList()->floatingBar()->scrollbar();
        ASSERT_TRUE(view->groupedList()->floatingBar()->isVisible());
        ASSERT_TRUE(bar.pressAt(QPointF(bar.width() - 4, bar.thumb().center())));
        host.shoot(QStringLiteral("requests_grouped_") + tag);
        bar.release();
        // The grouping is stored in the container's settings, which the next scene shares, so it
        // is taken back here.
        view->filter().setGrouping(std::nullopt);
      }
      {
        // Live connections, ranked, and grouped with the speed totals.
        TrafficHost host(dark, {width, 800});
        // Marks the page as not active, which keeps it from polling a core. The rows then come
        // only from the reads the test hands over.
        PageActivityScope::provide(host.theme, false);
        auto* view = host.host(new RequestsView(c, RequestFeed::live, host.theme));
        QList<TrackerInfo> open;
        for (int i = 0; i < 12; ++i) open << request(i);
        const QDateTime t0(QDate(2026, 5, 1), QTime(12, 0, 0));
        // Speeds need two reads: this one sets the starting counters and the next, dated one
        // second later, gives the difference.
        view->applyConnections(open, t0);
        // Gives every connection a different growth so that the ranking has no ties. 7919 leaves 2
        // when divided by 13, so connection 1 gains 200,000 bytes, connection 6 the most with
        // 1,200,000, connection 7 only 100,000 and connection 0 nothing.
        for (int i = 0; i < 12; ++i) open[i].download += qint64(i * 7919 % 13) * 100000;
        view->applyConnections(open, t0.addSecs(1));
        host.shoot(QStringLiteral("connections_") + tag);
        view->filter().setGrouping(RecordGrouping::exit);
        trafficSettle();
        // Grouping by exit uses the exit node of the chain, so the HK group holds the six
        // connections with an odd index.
        view->toggleGroup(QStringLiteral("HK"));
        host.shoot(QStringLiteral("connections_grouped_") + tag);
        view->filter().setGrouping(std::nullopt);
      }
    }
  }
}

// A live change of theme reaches the rows, cards and table header already on screen: their
// colours are those of the new theme, next to nothing of the old one's raised surface stays.
TEST(TrafficScreens, rowsFollowALiveThemeChange) {
  // Counts the pixels of exactly one colour, ignoring alpha. It reads each scan line as 32-bit
  // values, so the image must be in a 32-bit format, which the conversion in toImage below
  // ensures.
  const auto countOf = [](const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) n += (line[x] & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF) ? 1 : 0;
    }
    return n;
  };
  struct Case {
    const char* what;
    int width;
    std::function<QWidget*(state::Container&, QWidget*)> make;
  };
  const Case cases[] = {
      {"request cards", 400, [](state::Container& c, QWidget* p) { return new RequestsView(c, RequestFeed::recent, p); }},
      {"request table", 1280, [](state::Container& c, QWidget* p) { return new RequestsView(c, RequestFeed::recent, p); }},
      {"DNS table", 1280, [](state::Container& c, QWidget* p) { return new DnsQueriesView(c, p); }},
  };
  for (const Case& k : cases) {
    state::Container c;
    addRequests(c, 0, 40);
    for (int i = 0; i < 40; ++i) c.notifier(state::dnsQueriesProvider).add(dnsQuery(i));
    TrafficHost host(false, {k.width, 800});
    QWidget* view = host.host(k.make(c, host.theme));
    // The colour is taken before the change, while the view is still under the light theme. The
    // dark one is read the same way after it.
    const QColor lightRaised = RecordLook::of(view).raised;
    const auto toImage = [&] { return host.theme->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const int before = countOf(toImage(), lightRaised);
    // The light picture must hold a good number of raised pixels first, or the later check that
    // they have gone would prove nothing.
    ASSERT_GT(before, 2000) << k.what;
    // Only the data of the existing theme is replaced. The view isn't built again, so rows, cards
    // and header have to take the new colours where they are.
    host.theme->setData(orvia::ThemeData::create(orvia::ThemeDataParams{
        .colorScheme = orvia::seededColorScheme(orvia::Brightness::dark, orvia::Color::fromArgb(0xFF007AFF))}));
    const QColor darkRaised = RecordLook::of(view).raised;
    ASSERT_NE(darkRaised.rgb(), lightRaised.rgb());
    QImage after;
    EXPECT_TRUE(spinUntil([&] {
      after = toImage();
      // A few pixels may match the old colour by chance, for instance in smoothed text, so less
      // than a twentieth of the first count is accepted: with 40,000 before, fewer than 2,000 may
      // remain.
      return countOf(after, darkRaised) > 2000 && countOf(after, lightRaised) * 20 < before;
    })) << k.what << ": dark raised " << countOf(after, darkRaised) << ", light raised left " << countOf(after, lightRaised);
  }
}

// The detail sheet of one DNS query, opened from the page in the application's frame: its
// basic info and answers, pictured at 400, 720 and 1280 px, light and dark.
TEST(TrafficScreenShots, dnsQueryDetailAtThreeWidthsLightAndDark) {
  AppLocalizations::load(Locale{QStringLiteral("en")});
  for (const bool dark : {false, true}) {
    for (const int width : {400, 720, 1280}) {
      const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? "dark" : "light");
      // The container is declared before the application, so the application and the page that
      // refers to the container are destroyed first.
      state::Container c;
      for (int i = 0; i < 30; ++i) c.notifier(state::dnsQueriesProvider).add(dnsQuery(i));
      orvia::OrviaAppConfig config;
      config.title = QStringLiteral("VELDRA");
      config.theme = orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = orvia::seededColorScheme(
                                                  dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                  orvia::Color::fromArgb(0xFF007AFF))});
      // The theme was already made for the wanted brightness. Setting it for both modes and not
      // following the platform keeps the desktop's own setting out of the pictures.
      config.darkTheme = config.theme;
      config.followPlatformBrightness = false;
      config.themeMode = dark ? orvia::ThemeMode::dark : orvia::ThemeMode::light;
      QPointer<QWidget> home;
      config.home = [&](QWidget* parent) { return home = new QWidget(parent); };
      auto app = std::make_unique<orvia::OrviaApp>(config);
      test::installComponentTexts(app.get());
      // The home builder has to have run inside the application's constructor, since the page is
      // created under this widget next.
      ASSERT_TRUE(home);
      // The page reads the kit's texts when it is made: under the frame that has them.
      QPointer<DnsQueriesView> page = new DnsQueriesView(c, home);
      (new QVBoxLayout(home))->addWidget(page);
      home->layout()->setContentsMargins(0, 0, 0, 0);
      app->resize(width, 800);
      app->show();
      ASSERT_TRUE(spinUntil([&] { return page && page->isVisible() && !page->shownRecords().isEmpty(); })) << tag.toStdString();
      const DnsQuery newest = page->shownRecords().front();
      page->openDetail(newest);
      // The sheet's rows: the domain, its response code and how long it took.
      const auto shown = [&] {
        QStringList out;
        for (const QWidget* w : app->findChildren<QWidget*>()) {
          if (const auto* t = dynamic_cast<const orvia::EmojiText*>(w); t && w->isVisible()) out << t->text();
        }
        return out;
      };
      ASSERT_TRUE(spinUntil([&] {
        const QStringList now = shown();
        // The newest query is index 29, whose delay of 29 ms identifies the row that was opened.
        return now.contains(newest.domain) && now.contains(newest.rcode) && now.contains("29 ms");
      })) << tag.toStdString() << ": " << shown().join('|').toStdString();
      QTest::qWait(600);  // the sheet's entrance
      trafficSettle();
      // The values read in the secondary colour of the theme they are shown under (the rows
      // are made before the sheet gives them a parent).
      const QColor secondary = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                        orvia::Color::fromArgb(0xFF007AFF))
                                   .onSurfaceVariant.toQColor();
      // Counted so that the colour check can't pass by finding no values at all.
      int values = 0;
      for (const QWidget* w : app->findChildren<QWidget*>(QStringLiteral("detailValue"))) {
        const auto* t = dynamic_cast<const orvia::EmojiText*>(w);
        if (t == nullptr || !t->isVisible()) continue;
        ++values;
        ASSERT_TRUE(t->span().style && t->span().style->color) << t->text().toStdString();
        EXPECT_EQ(t->span().style->color->rgb(), secondary.rgb()) << tag.toStdString() << ": " << t->text().toStdString();
      }
      EXPECT_GE(values, 7) << tag.toStdString();
      const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
      QDir().mkpath(dir);
      EXPECT_TRUE(app->grab().save(dir + QStringLiteral("/dns_query_detail_") + tag + QStringLiteral(".png")));
    }
  }
}

namespace {

// Returns the texts of all text widgets below the root, hidden ones included. For the masking test
// that is the stricter choice: an address left in a hidden widget would still be found.
QStringList texts(const QWidget* root) {
  QStringList out;
  // The kit's text has no meta-object of its own: look at every widget.
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (const auto* t = dynamic_cast<const orvia::EmojiText*>(w)) out << t->text();
  }
  return out;
}

// Gives a sheet its own container with a fresh database file and a scripted lookup. The order of
// the members matters: the database needs the folder's path when it is made, and on destruction
// the container goes first, then the database, and the folder is removed last.
struct TrafficQualityFixture {
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  std::unique_ptr<state::Container> c;
  // The container gets the address of the member database, so the fixture has to stay where it was
  // created. The lookup is wrapped in a shared pointer because that is the form the provider hands
  // out.
  explicit TrafficQualityFixture(state::IpQualityLookup lookup) {
    c = std::make_unique<state::Container>(std::vector<state::Override>{
        state::databaseProvider.overrideWithValue(&db),
        state::ipQualityLookupProvider.overrideWithValue(std::make_shared<const state::IpQualityLookup>(std::move(lookup)))});
  }
};

}  // namespace

TEST(IpQualitySheetTest, levelTypeFlagsAndHideIpMasksEveryText) {
  TrafficQualityFixture f([](QString ip, CancelToken) -> QCoro::Task<IpQuality> {
    IpQuality q;
    q.ip = ip;
    q.type = IpType::residential;
    q.isVpn = true;
    q.organization = QStringLiteral("Example Net");
    q.asn = 64500;
    co_return q;
  });
  TrafficHost host(false, {1280, 800});
  auto* sheet = host.host(new IpQualitySheet(*f.c, QStringLiteral("203.0.113.7"), host.theme));
  // A residential address still rates "Good" with the VPN flag set. Waiting for this text means
  // the lookup's answer has reached the sheet before the other texts are read.
  ASSERT_TRUE(spinUntil([&] { return texts(sheet).contains("Good"); }));
  const QStringList shown = texts(sheet);
  EXPECT_TRUE(shown.contains("Residential"));
  EXPECT_TRUE(shown.contains("AS64500"));
  EXPECT_TRUE(shown.contains("203.0.113.7"));
  host.shoot("ip_quality_1280_light");
  // A second text outside the sheet, reading the same container. Hiding addresses has to reach it
  // too, which shows that the setting masks each text and not just the sheet.
  auto* outside = new IpQualityText(*f.c, QStringLiteral("203.0.113.7"), std::nullopt, host.theme);
  f.c->notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.hideIp = true;
    return p;
  });
  trafficSettle();
  EXPECT_EQ(outside->shownText(), "*****");
  EXPECT_FALSE(texts(sheet).contains("203.0.113.7")) << "every IP text masked at once";
  EXPECT_TRUE(texts(sheet).contains("*****"));
}

// The sheet's texts are laid out at the frame's text scale, and again when it changes.
TEST(IpQualitySheetTest, textsFollowTheTextScale) {
  TrafficQualityFixture f([](QString ip, CancelToken) -> QCoro::Task<IpQuality> {
    IpQuality q;
    q.ip = ip;
    q.type = IpType::residential;
    co_return q;
  });
  // Every host lives until the test ends, because the open callback returns a bare widget pointer
  // that the helper goes on measuring.
  std::vector<std::unique_ptr<TrafficHost>> hosts;
  test::expectFollowsTextScale({
      .name = "ip quality",
      .open = [&](double scale) -> QWidget* {
        hosts.push_back(std::make_unique<TrafficHost>(false, QSize(1280, 800)));
        // The scale is published before the sheet exists, so its very first layout already uses
        // it.
        test::publishTextScale(hosts.back()->theme, scale);
        auto* sheet = hosts.back()->host(new IpQualitySheet(*f.c, QStringLiteral("203.0.113.7"), hosts.back()->theme));
        spinUntil([&] { return texts(sheet).contains("Good"); });
        return hosts.back()->theme;
      },
      .measure = [](QWidget* host) -> std::vector<double> {
        auto* ip = test::childOf<IpQualityText>(host);
        return {double(ip->height()), double(ip->width())};
      },
      .settle = [] { trafficSettle(); },
  });
}

TEST(IpQualitySheetTest, failedLookupListsTheSources) {
  TrafficQualityFixture f([](QString, CancelToken) -> QCoro::Task<IpQuality> {
    throw IpQualityLookupException({{IpQualitySource::identMe, IpQualitySourceStatus::timeout},
                                    {IpQualitySource::ipApiCom, IpQualitySourceStatus::rateLimited}});
    // Never reached, but needed: the co_return makes the lambda a coroutine, so the exception is
    // stored in the task and thrown when it is awaited. In a plain function it would leave the
    // call itself.
    co_return IpQuality{};
  });
  TrafficHost host(true, {400, 800});
  auto* sheet = host.host(new IpQualitySheet(*f.c, QStringLiteral("203.0.113.9"), host.theme));
  ASSERT_TRUE(spinUntil([&] { return texts(sheet).contains("Couldn't determine the IP type"); }));
  EXPECT_TRUE(texts(sheet).contains("Timeout"));
  EXPECT_TRUE(texts(sheet).contains("Rate limited"));
  host.shoot("ip_quality_400_dark");
}

namespace {

// A core that holds open connections and answers the list, close and close-all calls.
class ConnectionsCore : public CoreHandlerInterface {
 public:
  // The connections the core currently holds. Tests change this list directly and the list call
  // reports whatever it contains at that moment.
  QList<TrackerInfo> open;
  // The ids of every close call in order, whether or not such a connection was open, so a test can
  // tell that exactly one request was made.
  QStringList closed;
  int closeAlls = 0;
  bool failCloseAll = false;

  // Answers like a core, through JSON, so the page's own conversion of the connections is
  // exercised as well. Closing takes the connection out of the list, and the page notices it only
  // by reading the list again. Methods without a case get a null answer.
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments, std::optional<Millis>) override {
    const Json args = arguments.value_or(Json());
    switch (method) {
      case CoreMethod::connectionList: {
        Json list = Json::array();
        for (const auto& t : open) list.push_back(t.toJson());
        co_return Json{{"connections", list}};
      }
      case CoreMethod::connectionClose: {
        const QString id = QString::fromStdString(args.at("id").get<std::string>());
        closed << id;
        open.removeIf([&](const TrackerInfo& t) { return t.id == id; });
        co_return Json();
      }
      case CoreMethod::connectionCloseAll:
        // Counted before the failure is thrown, so a test can wait for a refused attempt too. A
        // refusal leaves the connections open.
        ++closeAlls;
        if (failCloseAll) throw std::runtime_error("refused");
        open.clear();
        co_return Json();
      default:
        co_return Json();
    }
  }
  QCoro::Task<CoreLifecycleResult> start() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> restart() override { co_return CoreLifecycleResult{}; }
  QCoro::Task<CoreLifecycleResult> close() override { co_return CoreLifecycleResult{}; }
};

// Starts from the record of index startSecs, so host, network, process and start time follow from
// that number, then sets its own id and download and clears the upload. Two connections with the
// same startSecs differ only in those values.
TrackerInfo connection(const QString& id, qint64 down, int startSecs) {
  TrackerInfo t = request(startSecs);
  t.id = id;
  t.upload = 0;
  t.download = down;
  return t;
}

QStringList liveIds(const RequestsView& v) {
  QStringList out;
  for (const auto& r : v.shownRecords()) out << r.id;
  return out;
}

}  // namespace

// A core whose DNS cache clear and garbage collection fail with the given failure.
class FailingCommandsCore : public ConnectionsCore {
 public:
  // Called in place of the failing methods and expected to throw. It has to be set before the
  // first such call, since calling an empty std::function throws an exception of its own.
  std::function<void()> fail;
  QCoro::Task<Json> invokeMethod(CoreMethod method, std::optional<Json> arguments, std::optional<Millis> timeout) override {
    // The exception is thrown inside the coroutine, so the caller meets it on awaiting the task,
    // as with a call that fails on its way. Other methods go on to the base class.
    if (method == CoreMethod::dnsClearCache || method == CoreMethod::coreGc) fail();
    co_return co_await ConnectionsCore::invokeMethod(method, std::move(arguments), timeout);
  }
};

// The screens' commands fail as before: logged at debug for an unreachable core, at warning
// otherwise, and the memory sheet reports the failure and keeps its reading.
TEST(CoreCommandFailures, LoggedByKindAndReportedByTheScreen) {
  // One kind of failure with the log level it should be written at.
  struct Case {
    const char* what;
    std::function<void()> fail;
    LogLevel level;
  };
  const Case cases[] = {
      {"core unreachable", [] { throw CoreMethodException("core_unavailable", "down"); }, LogLevel::debug},
      {"refused", [] { throw std::runtime_error("refused"); }, LogLevel::warning},
  };
  for (const Case& k : cases) {
    FailingCommandsCore core;
    core.fail = k.fail;
    CoreController controller(core, CoreController::Parts{});
    // Providers that ask for the core get this controller. The core, the controller and the
    // container are declared in that order, so each is destroyed before what it refers to.
    state::Container c(std::vector<state::Override>{state::coreHandlerProvider.overrideWithValue(&controller)});
    // The status is set by hand, because the screens look at it before they ask the core for
    // anything.
    c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
    TrafficHost host(false, {720, 700});
    PageActivityScope::provide(host.theme, false);  // no polls: the sheet keeps the reading it was given
    test::LogCapture log;
    auto* dns = host.host(new DnsQueriesView(c, host.theme));
    test::runSync(dns->clearDnsCache());
    // The command itself finishes normally: the failure ends up as one line at the expected level
    // and doesn't reach the caller.
    EXPECT_EQ(log.lines(k.level).filter(QStringLiteral("clearDnsCache error: ")).size(), 1) << k.what;

    const MemorySnapshot reading{100, 0, std::nullopt};
    auto* sheet = host.host(new MemoryDetailSheet(c, reading));
    sheet->handleRelease();
    // The release runs on its own after the handler returns, so the test waits for the busy state
    // to end before it reads the message.
    ASSERT_TRUE(spinUntil([&] { return !sheet->busy(); }, 5000)) << k.what;
    EXPECT_EQ(sheet->lastMessage(), "Failed to release memory") << k.what;
    EXPECT_EQ(log.lines(k.level).filter(QStringLiteral("releaseMemory error: ")).size(), 1) << k.what;
    // Memory after a failed release is unknown, so the earlier reading stays as it was.
    EXPECT_EQ(sheet->snapshot(), reading) << k.what;
  }
}

TEST(RequestsViewTest, liveConnectionsRankCloseAndCloseAll) {
  ConnectionsCore core;
  CoreController controller(core, CoreController::Parts{});
  state::Container c(std::vector<state::Override>{state::coreHandlerProvider.overrideWithValue(&controller)});
  c.notifier(state::coreStatusProvider).setState(CoreStatus::connected);
  // At the start chat has by far the largest total and dl has nothing, so an order by total and an
  // order by current speed differ.
  core.open = {connection("chat", 50000, 1), connection("dl", 0, 2), connection("ping", 900, 3)};
  TrafficHost host(false, {1280, 800});
  PageActivityScope::provide(host.theme, false);  // the test drives the reads itself
  auto* view = host.host(new RequestsView(c, RequestFeed::live, host.theme));
  const QDateTime t0(QDate(2026, 5, 1), QTime(12, 0, 0));
  // Polls one second apart: the download grows fast and rises to the top, then keeps it.
  for (int s = 0; s < 4; ++s) {
    // dl gains 2,000,000 bytes a second, chat 10 and ping none. That is the order expected after
    // the last poll.
    core.open[1].download = qint64(s) * 2'000'000;
    core.open[0].download = 50000 + s * 10;
    QList<TrackerInfo> read = core.open;
    view->applyConnections(read, t0.addSecs(s));
    trafficSettle();
  }
  EXPECT_EQ(liveIds(*view), (QStringList{"dl", "chat", "ping"}));
  EXPECT_TRUE(view->contentShown());

  // Closing it ends it in the core and refreshes the list.
  view->closeConnection(view->shownRecords().front());
  // The row goes once the page has asked the core to close the connection and has read the list
  // again, which takes several turns of the event loop.
  ASSERT_TRUE(spinUntil([&] { return !liveIds(*view).contains("dl"); }));
  EXPECT_EQ(core.closed, (QStringList{"dl"}));

  // A failed close-all still refreshes; a good one empties the list.
  core.failCloseAll = true;
  view->closeAll();
  ASSERT_TRUE(spinUntil([&] { return core.closeAlls == 1; }));
  trafficSettle();
  // chat and ping are still open in the core after the refusal, and the page must go on showing
  // them.
  EXPECT_EQ(liveIds(*view).size(), 2);
  core.failCloseAll = false;
  view->closeAll();
  ASSERT_TRUE(spinUntil([&] { return view->shownRecords().empty(); }));

  // While the core is disconnected the feed shows nothing and asks nothing.
  core.open = {connection("x", 1, 1)};
  c.notifier(state::coreStatusProvider).setState(CoreStatus::disconnected);
  // The core does hold a connection here, so an empty page shows that a refresh while disconnected
  // takes nothing from it.
  test::runSync(view->refreshConnections());
  EXPECT_TRUE(view->shownRecords().empty());
}

// The offered values follow the connections poll by poll, counted again only when a value
// other than a counter changed or a choice did.
TEST(RequestsViewTest, liveFilterOptionsFollowEveryValueAndChoice) {
  state::Container c;
  TrafficHost host(false, {1280, 800});
  PageActivityScope::provide(host.theme, false);
  auto* view = host.host(new RequestsView(c, RequestFeed::live, host.theme));
  QList<TrackerInfo> open{connection("a", 10, 1), connection("b", 20, 2), connection("c", 30, 4)};
  for (TrackerInfo& t : open) t.metadata.edit().network = QStringLiteral("tcp");
  const QDateTime t0(QDate(2026, 5, 1), QTime(12, 0, 0));
  int poll = 0;
  // Each call is one poll a second after the last, with every counter moved, and returns the
  // network values the filter then offers. Because the counters change every time, the unchanged
  // result of the second call also covers a poll that moves only figures.
  const auto networks = [&] {
    for (TrackerInfo& t : open) t.download += 1000;
    view->applyConnections(open, t0.addSecs(poll++));
    return view->filter().options().at(RecordFacetKind::network);
  };
  EXPECT_EQ(networks(), (QStringList{"tcp"}));
  EXPECT_EQ(networks(), (QStringList{"tcp"})) << "counters alone";
  open[1].metadata.edit().network = QStringLiteral("udp");
  EXPECT_EQ(networks(), (QStringList{"tcp", "udp"}));
  view->filter().add({RecordFacetKind::network, "quic"});
  // No connection uses quic. The value is offered because it is chosen, since otherwise it could
  // not be taken off again from the list.
  EXPECT_EQ(networks(), (QStringList{"tcp", "udp", "quic"})) << "a chosen value is offered";
  view->filter().remove({RecordFacetKind::network, "quic"});
  EXPECT_EQ(networks(), (QStringList{"tcp", "udp"}));
  // Removes the only udp connection, so its value has to leave the offered ones with it.
  open.removeAt(1);
  EXPECT_EQ(networks(), (QStringList{"tcp"})) << "a connection gone";
}

TEST(RecordRowsTest, timeColumnHoldsAFullTime) {
  TrafficHost host(false, {1280, 800});
  auto* w = host.host(new QWidget(host.theme));
  const RecordLook look = RecordLook::of(w);
  const double needed = QFontMetricsF(look.body.toFont()).horizontalAdvance(QStringLiteral("12:00:39"));
  // Yields 0 when there is no time column or it has no fixed width, so both cases fail the
  // comparison instead of passing unnoticed.
  const auto timeWidth = [](const std::vector<RecordColumnDef>& columns) {
    for (const auto& c : columns) {
      if (c.column.id == QLatin1String("time")) return c.column.width.value_or(0);
    }
    return 0.0;
  };
  // Cells keep 8 px inside each side.
  EXPECT_GE(timeWidth(trackerInfoColumns(w, false, 1280)) - 16, needed) << "requests";
  EXPECT_GE(timeWidth(dnsQueryColumns(w, true)) - 16, needed) << "DNS queries";
}

TEST(RecordRowsTest, portFollowsItsHostWithoutAGap) {
  TrafficHost host(false, {1280, 800});
  auto* w = host.host(new QWidget(host.theme));
  const RecordLook look = RecordLook::of(w);
  TrackerInfo r = request(1);
  const RecordCell cell = trackerInfoCell(QStringLiteral("target"), r, QDateTime::currentDateTime());
  ASSERT_EQ(cell.size(), 2u);
  // Each span is the start and the width of one run inside the cell, here the host and the port.
  const auto spans = recordCellRunSpans(look, cell, QRectF(0, 0, 400, 36), false);
  ASSERT_EQ(spans.size(), 2u);
  // The second run starts exactly where the first ends, so the usual gap between runs is left out
  // for the port.
  EXPECT_DOUBLE_EQ(spans[1].first, spans[0].first + spans[0].second) << "\"host:443\", not \"host: 443\"";
}

TEST(RecordRowsTest, neutralLabelsAndChipsShowOnStripedRowsAndCards) {
  for (bool dark : {false, true}) {
    TrafficHost host(dark, {1280, 800});
    auto* w = host.host(new QWidget(host.theme));
    const RecordLook look = RecordLook::of(w);
    const RecordCell cell{RecordRun::label(QStringLiteral("A"), RecordTone::neutral),
                          RecordRun::chip(QStringLiteral("B"))};
    const QRectF cellRect(16 + 8, 0, 200 - 16, 36);  // the row's 8 px inset plus the cell's 8 px
    const auto spans = recordCellRunSpans(look, cell, cellRect, false);
    ASSERT_EQ(spans.size(), 2u);
    RecordTableRowItem row(&look);
    // The values are the cells, the column widths, the alignment, the row height and the stripe.
    // The stripe is on, because a label's fill in the raised colour would disappear against it.
    row.set({{cell}, {200}, {false}, 36, true}, false);
    QImage image(400, 36, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      row.paint(p, QRectF(0, 0, 400, 36));
    }
    // x = 300 lies to the right of the only column, which is 200 px wide, so this pixel shows the
    // bare stripe.
    const QColor stripe = image.pixelColor(300, 18);
    ASSERT_EQ(stripe.rgb(), look.raised.rgb());
    for (const auto& [x, width] : spans) {
      // The label's own padding, left of its text.
      EXPECT_NE(image.pixelColor(int(x) + 2, 18).rgb(), stripe.rgb()) << "dark " << dark << " at " << x;
    }
  }
}

TEST(RequestsViewTest, updatesWaitWhileTheRouteMovesAndTheNewestRuns) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override{clock};
  // Passing false turns animations on for this test: without a moving route there would be nothing
  // to hold the updates back.
  orvia::ScopedAnimationsDisabled animations{false};
  state::Container c;
  TrafficHost host(false, {1280, 800});
  // The host is given the test's clock too, so the route moves only when the test pumps frames.
  orvia::setFrameClockOf(host.theme, &clock);
  PageActivityScope::provide(host.theme, false);  // no poll: the test feeds the page
  auto* navigator = new orvia::Navigator(host.theme);
  host.host(navigator);
  // A first page underneath, so that pushing the second one is a real transition between two
  // routes.
  navigator->push(std::make_unique<orvia::CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
  clock.pumpUntilIdle();
  RequestsView* view = nullptr;
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    view = new RequestsView(c, RequestFeed::live, parent);
    return view;
  }));
  ASSERT_NE(view, nullptr);
  view->show();
  const QDateTime now(QDate(2026, 5, 1), QTime(12, 0, 0));
  // Before the push moves, the first content shows at once (an empty read).
  view->showConnectionsHeld(QList<TrackerInfo>{}, now);
  EXPECT_TRUE(view->contentShown());
  // Two frames are enough to have the push under way but not finished, which the assertion after
  // them makes sure of.
  clock.pump();
  clock.pump();
  ASSERT_TRUE(navigator->current()->animation().isAnimating());
  view->showConnectionsHeld(QList<TrackerInfo>{request(1)}, now.addSecs(1));
  // A second update while the first is still held replaces it. Afterwards r2 and r1 appear
  // together, and the rows never pass through the state with r1 alone.
  view->showConnectionsHeld(QList<TrackerInfo>{request(1), request(2)}, now.addSecs(2));
  EXPECT_TRUE(view->shownRecords().empty()) << "held while the route moves";
  clock.pumpUntilIdle();
  trafficSettle();
  EXPECT_EQ(shownIds(*view), (QStringList{"r2", "r1"})) << "only the newest update ran";
  view->showConnectionsHeld(QList<TrackerInfo>{request(3)}, now.addSecs(3));
  EXPECT_EQ(shownIds(*view), QStringList{"r3"}) << "at rest: at once";
}

TEST(IpQualitySheetTest, theNoteStartsBelowTheBar) {
  TrafficQualityFixture f([](QString ip, CancelToken) -> QCoro::Task<IpQuality> {
    // The type and flags keep their defaults. The sheet rates that "Good" as well, which is the
    // text this test waits for.
    IpQuality q;
    q.ip = ip;
    co_return q;
  });
  for (int width : {400, 1280}) {
    TrafficHost host(false, {width, 800});
    auto* sheet = host.host(new IpQualitySheet(*f.c, QStringLiteral("203.0.113.7"), host.theme));
    // The lookup and its cache write end before the fixture goes.
    ASSERT_TRUE(spinUntil([&] { return texts(sheet).contains("Good"); }));
    const orvia::EmojiText* note = nullptr;
    for (const QWidget* w : sheet->findChildren<QWidget*>()) {
      // The note is recognised by how its English text begins, so rewording it means changing this
      // line too.
      if (const auto* t = dynamic_cast<const orvia::EmojiText*>(w); t && t->text().startsWith("Relies on")) note = t;
    }
    ASSERT_NE(note, nullptr);
    auto* body = note->parentWidget();
    while (body && body->parentWidget() != nullptr && !dynamic_cast<orvia::ScrollColumn*>(body)) body = body->parentWidget();
    // Climbing from the note ends at the scroll column that holds it, or at the topmost widget if
    // there is none. That widget is asked how much room the content leaves at its top.
    ASSERT_NE(body, nullptr);
    // Where page content starts: below the bar and the fade under it.
    EXPECT_GE(note->mapTo(sheet, QPoint(0, 0)).y(), orvia::contentTopPaddingOf(body)) << width;
  }
}

TEST(RecordRowsTest, rowHeightsFollowTheTextScale) {
  // The text part grows with the scale while 16 px stay fixed: a row is 20 × scale + 16, so 36, 46
  // and 56, and the header 16 × scale + 16, so 32, 40 and 48.
  for (const auto& [scale, rowHeight] : std::vector<std::pair<double, double>>{{1.0, 36}, {1.5, 46}, {2.0, 56}}) {
    state::Container c;
    addRequests(c, 0, 3);
    TrafficHost host(false, {1280, 800});
    orvia::Scope<orvia::TextScale>::provide(host.theme, orvia::TextScale{scale});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
    ASSERT_TRUE(view->frame()->table());
    EXPECT_EQ(view->frame()->table()->rowHeight, rowHeight) << scale;
    EXPECT_EQ(view->frame()->header()->height(), int(std::round(16 * scale)) + 16) << scale;
  }
}

TEST(RecordScrollbarTest, dragFractionPicksTheItemWithHalvesUpwards) {
  struct Case {
    double fraction;
    std::size_t count, index;
  };
  // The index is the fraction times the last index, rounded with halves upwards and kept within
  // the list. 0.5 of 4 items is 1.5 and gives 2, 0.49 gives 1.47 and so 1, and 0.125 of 5 is 0.5
  // and gives 1. Fractions outside 0 to 1 end at the first or last item, and an empty list gives
  // 0.
  for (const Case c : {Case{0, 5, 0}, {1, 5, 4}, {0.5, 4, 2}, {0.49, 4, 1}, {0.125, 5, 1}, {0.3, 1, 0}, {2, 3, 2},
                       {-1, 3, 0}, {0.5, 0, 0}}) {
    EXPECT_EQ(recordRowAtFraction(c.fraction, c.count), c.index) << c.fraction << " of " << c.count;
  }
}

// Dragging the floating bar's thumb shows the full start time under it: the newest request at
// the top, the oldest at the bottom; grouped, the first request of the group there.
TEST(RequestsViewTest, floatingBarPillShowsTheTimeUnderTheThumb) {
  state::Container c;
  addRequests(c, 0, 200);
  TrafficHost host(false, {400, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
  auto* floating = view->list()->floatingBar();
  ASSERT_NE(floating, nullptr);
  auto& bar = floating->scrollbar();
  auto& position = view->list()->view().position();
  ASSERT_TRUE(bar.pressAt(QPointF(bar.width() - 4, bar.thumb().center())));
  ASSERT_TRUE(floating->pill());
  EXPECT_EQ(floating->pill()->second, showFull(request(199).start));
  // The literal text is checked beside the formatter's result, so a change in the format itself
  // shows up as well: 199 seconds after noon is 12:03:19.
  EXPECT_EQ(floating->pill()->second, QStringLiteral("2026-05-01 12:03:19"));
  position.jumpTo(position.metrics().maxScrollExtent);
  EXPECT_EQ(floating->pill()->second, showFull(request(0).start));
  bar.release();
  position.jumpTo(0);
  trafficSettle();

  view->filter().setGrouping(RecordGrouping::host);
  trafficSettle();
  auto* grouped = view->groupedList();
  for (int i = 0; i < 4; ++i) view->toggleGroup(QStringLiteral("host%1.example").arg(i));
  // Unfolding changes the length of the list until it is over, so the end of the list is looked
  // for only after the last group has stopped moving.
  QTRY_VERIFY_WITH_TIMEOUT(!grouped->groups().isMoving(QStringLiteral("host0.example")), 3000);
  grouped->view().layoutIfNeeded();
  auto* groupedBar = grouped->floatingBar();
  ASSERT_NE(groupedBar, nullptr);
  auto& thumb = groupedBar->scrollbar();
  auto& groupedPosition = grouped->view().position();
  ASSERT_TRUE(thumb.pressAt(QPointF(thumb.width() - 4, thumb.thumb().center())));
  // Newest group first (host3: r199, r195 …), the last one host0 (r196 …).
  EXPECT_EQ(groupedBar->pill()->second, showFull(request(199).start));
  groupedPosition.jumpTo(groupedPosition.metrics().maxScrollExtent);
  // At the bottom the pill names the group's first request, r196, the newest with a remainder of
  // 0, and not the oldest row r0.
  EXPECT_EQ(groupedBar->pill()->second, showFull(request(196).start));
  thumb.release();
}

// Poll after poll of random traffic (arrivals, departures, a host that changes), the rows that
// follow the ranking place by place are those a whole rebuild makes: the same records with
// their figures in the same order, the same row keys and phases, the same rows built and slid.
TEST(RequestsViewTest, liveRowsFollowingTheRankingMatchAWholeRebuild) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override(clock);
  state::Container c;
  TrafficHost followingHost(false, {1280, 800}), rebuiltHost(false, {1280, 800});
  PageActivityScope::provide(followingHost.theme, false);
  PageActivityScope::provide(rebuiltHost.theme, false);
  auto* following = followingHost.host(new RequestsView(c, RequestFeed::live, followingHost.theme));
  auto* rebuilt = rebuiltHost.host(new RequestsView(c, RequestFeed::live, rebuiltHost.theme));
  // The other view searches for what every record holds: its rows are made anew from the
  // search's copy of the list at every poll.
  rebuilt->search(QStringLiteral("443"));
  const QDateTime t0(QDate(2026, 5, 1), QTime(12, 0, 0));
  // A fixed seed makes the traffic the same on every run of the test, so a failing poll number can
  // be looked at again.
  std::mt19937 rng(3);
  QList<TrackerInfo> open;
  int next = 0;
  // Start times repeat every nine connections and all counters begin at 0, so the first rankings
  // are full of ties that both views must break in the same way.
  for (; next < 120; ++next) open.push_back(connection(QStringLiteral("c%1").arg(next), 0, next % 9));
  for (int poll = 0; poll < 30; ++poll) {
    for (TrackerInfo& t : open) {
      // About a third of the connections grow in a poll, by less than 2 to the power of 0 to 17,
      // so under 131,072 bytes. Many changes are small and a few are large, which moves rows by
      // short and by long distances.
      if (rng() % 3 == 0) t.download += qint64(rng() % (1u << (rng() % 18)));
    }
    if (poll % 7 == 6) {
      // One connection goes and a new one arrives in the same poll, so the total stays at 120
      // while the rows have both a departure and an arrival to deal with.
      open.removeAt(qsizetype(rng() % std::size_t(open.size())));
      open.push_back(connection(QStringLiteral("c%1").arg(next++), 0, poll));
    }
    // A changed host alters what a row shows without touching its rank, so the row that is kept
    // must still be built again.
    if (poll % 5 == 2) open[qsizetype(rng() % std::size_t(open.size()))].metadata.edit().host = QStringLiteral("moved.example");
    following->applyConnections(open, t0.addSecs(poll));
    rebuilt->applyConnections(open, t0.addSecs(poll));
    // Painting at once builds the rows in view in both lists, so that the counts of built rows and
    // the slides are compared at the same point.
    following->animatedList()->view().repaint();
    rebuilt->animatedList()->view().repaint();
    ASSERT_EQ(following->shownRecords(), rebuilt->shownRecords()) << poll;
    ASSERT_EQ(following->animatedList()->entries(), rebuilt->animatedList()->entries()) << poll;
    EXPECT_EQ(following->animatedList()->slidKeys(), rebuilt->animatedList()->slidKeys()) << poll;
    for (const auto& e : rebuilt->animatedList()->entries()) {
      ASSERT_DOUBLE_EQ(following->animatedList()->slideOf(e.key), rebuilt->animatedList()->slideOf(e.key)) << poll;
    }
    EXPECT_EQ(following->rowBuilds(), rebuilt->rowBuilds()) << poll;
    // A step of 100 ms is shorter than the 300 ms animation, so the next poll arrives while rows
    // are still moving. After 400 ms they are at rest. Both situations have to match.
    clock.pump(orvia::milliseconds(poll % 3 == 0 ? 100 : 400));
  }
}

// The live connections keep one row per connection across polls: a connection that overtakes
// another slides to its new rank, a closed one shrinks away where it stood and a new one grows
// in, over 300 ms.
TEST(RequestsViewTest, liveRowsAnimateByConnection) {
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override(clock);
  state::Container c;
  TrafficHost host(false, {1280, 800});
  PageActivityScope::provide(host.theme, false);
  auto* view = host.host(new RequestsView(c, RequestFeed::live, host.theme));
  auto* animated = view->animatedList();
  ASSERT_NE(animated, nullptr);
  const QDateTime t0(QDate(2026, 5, 1), QTime(12, 0, 0));
  QList<TrackerInfo> open = {connection("a", 0, 1), connection("b", 0, 2), connection("c", 0, 3)};
  view->applyConnections(open, t0);
  open[0].download = 5000;
  open[1].download = 1000;
  view->applyConnections(open, t0.addSecs(1));
  // Ends the entrance of the first rows, so that the movements seen later belong only to the next
  // poll.
  clock.pumpUntilIdle(orvia::milliseconds(16), 100);
  EXPECT_EQ(liveIds(*view), (QStringList{"a", "b", "c"}));
  const auto keys = [&] {
    std::vector<orvia::ItemKey> out;
    for (const auto& e : animated->entries()) out.push_back(e.key);
    return out;
  };
  const std::vector<orvia::ItemKey> before = keys();
  ASSERT_EQ(before.size(), 3u);
  // The rows have to be painted at their old places once, because a slide starts from where a row
  // was last seen.
  animated->view().repaint();

  // c overtakes both; b goes; d arrives.
  open = {connection("a", 5000, 1), connection("c", 90000, 3), connection("d", 10, 4)};
  view->applyConnections(open, t0.addSecs(2));
  EXPECT_EQ(liveIds(*view), (QStringList{"c", "a", "d"}));
  ASSERT_TRUE(animated->transitionRunning());
  std::map<orvia::ItemKey, orvia::EntryPhase> phases;
  for (const auto& e : animated->entries()) phases[e.key] = e.phase;
  EXPECT_EQ(phases[before[0]], orvia::EntryPhase::settled) << "a keeps its row";
  // A closed connection is gone from the records at once, but its entry stays in the animated list
  // until it has shrunk. During that time the list has more entries than the page has records.
  EXPECT_EQ(phases[before[1]], orvia::EntryPhase::leaving) << "b shrinks where it stood";
  EXPECT_EQ(phases[before[2]], orvia::EntryPhase::settled) << "c keeps its row";
  animated->view().repaint();
  clock.pump(orvia::milliseconds(16));
  animated->view().repaint();
  EXPECT_TRUE(animated->slidKeys().count(before[2])) << "c slides up to the top";
  // The slide is the distance still to go: positive means the row is drawn below its new place,
  // and it runs down to 0.
  EXPECT_GT(animated->slideOf(before[2]), 0) << "drawn below its new place, on its way up";
  clock.pump(orvia::milliseconds(150));
  // 166 ms of the 300 have passed, so the animation must still be running.
  EXPECT_TRUE(animated->transitionRunning());
  clock.pumpUntilIdle(orvia::milliseconds(16), 100);
  EXPECT_FALSE(animated->transitionRunning());
  const std::vector<orvia::ItemKey> after = keys();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[2]);
  EXPECT_EQ(after[1], before[0]);
  // The new connection must not take over the key of the one that left, or its row would be
  // mistaken for the old one.
  EXPECT_NE(after[2], before[1]);
}

// A poll builds again only the rows whose inputs changed; every row in view still shows what a
// fresh build would after each step: a moved counter and the ranks it moves, a poll that changes
// nothing, the clock alone moving the durations, and a narrower table with other columns.
TEST(RequestsViewTest, liveRowsShowTheirConnectionAfterEveryPoll) {
  // Durations are worked out from the application's clock, so a clock set by the test makes them
  // repeatable. The connections start at noon plus 0 to 7 seconds, which makes them 20 to 13
  // seconds old at the first poll.
  FakeClock time(QDateTime(QDate(2026, 5, 1), QTime(12, 0, 20)));
  ScopedClock scopedClock(time);
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override(clock);
  state::Container c;
  TrafficHost host(false, {1280, 800});
  PageActivityScope::provide(host.theme, false);
  auto* view = host.host(new RequestsView(c, RequestFeed::live, host.theme));
  auto* animated = view->animatedList();
  ASSERT_NE(animated, nullptr);
  QList<TrackerInfo> open;
  for (int i = 0; i < 8; ++i) open << connection(QStringLiteral("c%1").arg(i), 1000 * i, i);
  // Compares every row on screen with cells computed anew from its record, the current table and
  // the test's clock. A row that was wrongly kept from an earlier poll differs in some cell, width
  // or stripe. The durations argument says whether the table should have that column at this step.
  const auto expectFreshRows = [&](const char* step, bool durations) {
    clock.pumpUntilIdle(orvia::milliseconds(16), 100);
    animated->view().repaint();
    const auto& table = view->frame()->table();
    ASSERT_TRUE(table) << step;
    EXPECT_EQ(table->has(QStringLiteral("duration")), durations) << step;
    const std::vector<TrackerInfo> shown = view->shownRecords();
    ASSERT_EQ(animated->entries().size(), shown.size()) << step;
    std::size_t built = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto* row = dynamic_cast<const RecordTableRowItem*>(animated->contentOf(animated->entries()[i].key));
      // An entry without content hasn't been built. It is passed over here and caught by the count
      // at the end, which requires every row to be in view.
      if (row == nullptr) continue;
      ++built;
      const RecordTableRowItem::Data fresh{trackerInfoCells(*table, shown[i], time.now()), table->widths,
                                           table->alignEnd(), table->rowHeight, i % 2 == 1};
      EXPECT_TRUE(row->data() == fresh) << step << ": row " << i << " (" << shown[i].id.toStdString() << ")";
    }
    EXPECT_EQ(built, shown.size()) << step << ": every row is in view";
  };
  view->applyConnections(open, time.now());
  expectFreshRows("first poll", true);
  time.advance(Millis(1000));
  open[2].download += 90000;
  open[5].upload += 400;
  // c2 gained 90,000 bytes within the second and moves to the front, so the rows it passes also
  // change their stripe.
  view->applyConnections(open, time.now());
  expectFreshRows("counters moved", true);
  EXPECT_EQ(view->shownRecords().front().id, QStringLiteral("c2"));
  // The clock moves by 200 ms only, within the same whole second, and no counter changes.
  time.advance(Millis(200));
  view->applyConnections(open, time.now());
  expectFreshRows("nothing moved", true);
  // No counter moves here either, yet every duration is a minute longer, so rows can't be kept on
  // the strength of an unchanged record alone.
  time.advance(Millis(60000));
  view->applyConnections(open, time.now());
  expectFreshRows("the clock alone moved", true);
  host.theme->resize(1100, 800);
  // The published facts are brought into line with the new size, as the host sets them only when
  // it is made. At 1100 px the table has no duration column.
  orvia::ViewScope::provide(host.theme, orvia::ViewFacts{QSizeF(1100, 800), false, QSizeF()});
  trafficSettle();
  time.advance(Millis(1000));
  view->applyConnections(open, time.now());
  expectFreshRows("a narrower table", false);
}

// A traffic update of the recent requests (their counters) rebuilds no card of the list
// layout: the cards are built from what they show. A new request builds its own card.
TEST(RequestsViewTest, recentCardsIgnoreCounterUpdates) {
  state::Container c;
  addRequests(c, 0, 6);
  TrafficHost host(false, {400, 800});
  auto* view = host.host(new RequestsView(c, RequestFeed::recent, host.theme));
  ASSERT_FALSE(view->frame()->table()) << "cards below 720 px";
  ASSERT_EQ(view->shownRecords().size(), 6u);
  view->repaint();
  trafficSettle();
  // The count of built cards is read after a full paint, so the later comparison sees only what
  // the update itself causes.
  const int built = view->rowBuilds();
  ASSERT_GT(built, 0);
  // Each id maps to its new download and upload, in that order: r5 gets a download of 5005, which
  // the check below reads from the newest record.
  QHash<QString, std::pair<qint64, qint64>> traffic;
  for (int i = 0; i < 6; ++i) traffic.insert(QStringLiteral("r%1").arg(i), {5000 + i, 600 + i});
  c.notifier(state::requestsProvider).updateTraffic(traffic);
  QTest::qWait(400);
  trafficSettle();
  // The repaint would build any card marked as changed, so an unchanged count afterwards means
  // that none was.
  view->repaint();
  trafficSettle();
  EXPECT_EQ(view->shownRecords().front().download, 5005) << "the update arrived";
  EXPECT_EQ(view->rowBuilds(), built) << "no card built again for counters";
  addRequests(c, 6, 7);
  QTest::qWait(400);
  trafficSettle();
  view->repaint();
  trafficSettle();
  EXPECT_GT(view->rowBuilds(), built) << "a new request is built";
}

// The record table's layout is kept for equal inputs; another theme or another language lays
// the table out again (its texts measure anew).
TEST(RecordTable, TheLayoutIsKeptForEqualInputsAndRedoneForAnotherThemeOrLanguage) {
  state::Container c;
  const auto scheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF));
  orvia::Theme host(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
  host.resize(1000, 600);
  int changes = 0;
  // A frame with two made-up columns, one flexible and one fixed. Its onChanged callback counts
  // how often the table is really laid out.
  auto* frame = new RecordTableFrame(c,
                                     RecordTableFrame::Config{.tableId = QStringLiteral("cacheTest"),
                                                              .columnsOf =
                                                                  [](double) {
                                                                    return std::vector<RecordColumnDef>{
                                                                        {orvia::TableColumn{.id = "a", .label = "A", .flex = 1}},
                                                                        {orvia::TableColumn{.id = "b", .label = "B", .width = 120.0}}};
                                                                  },
                                                              .onChanged = [&] { ++changes; }},
                                     &host);
  frame->resize(host.size());
  host.show();
  frame->relayout();
  trafficSettle();
  ASSERT_TRUE(frame->table());
  // The number reached so far is taken as the base, since showing and resizing may already have
  // laid the table out more than once.
  const int laidOut = changes;
  frame->relayout();
  EXPECT_EQ(changes, laidOut) << "equal inputs keep the table";
  host.setData(orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::dark, orvia::Color::fromArgb(0xFF007AFF))}));
  trafficSettle();
  frame->relayout();
  // Exactly one more: whether the theme change or the explicit call did the layout, the other must
  // have found equal inputs.
  EXPECT_EQ(changes, laidOut + 1) << "another theme";
  const QString language = intl::currentDefaultLocale();
  // The language is global to the process, so it is put back right after the layout, before the
  // check, and the tests that follow see the language they had.
  intl::setCurrentDefaultLocale(QStringLiteral("fr"));
  frame->relayout();
  intl::setCurrentDefaultLocale(language);
  EXPECT_EQ(changes, laidOut + 2) << "another language";
}

// The flags are a run of chips that wraps at the row's end: one line when they fit, more on a
// narrow sheet, never past the share of the row a value takes.
TEST(IpQualitySheetTest, flagsWrapAtTheRowsEnd) {
  for (const int width : {1280, 360}) {
    TrafficQualityFixture f([](QString ip, CancelToken) -> QCoro::Task<IpQuality> {
      IpQuality q;
      q.ip = ip;
      q.type = IpType::hosting;
      // Four flags set, so four chips are expected below.
      q.isTor = q.isAbuser = q.isVpn = q.isProxy = true;
      co_return q;
    });
    TrafficHost host(false, {width, 900});
    auto* sheet = host.host(new IpQualitySheet(*f.c, QStringLiteral("203.0.113.7"), host.theme));
    QWidget* flags = nullptr;
    // The flags row exists only once the answer is in, so the search is repeated until it
    // succeeds, and it leaves the widget in the variable.
    ASSERT_TRUE(spinUntil([&] { return (flags = sheet->findChild<QWidget*>(QStringLiteral("ipFlags"))) != nullptr; }));
    trafficSettle();
    std::vector<orvia::MetaChip*> chips;
    for (auto* chip : test::childrenOf<orvia::MetaChip>(flags)) chips.push_back(chip);
    ASSERT_EQ(chips.size(), 4u);
    QSet<int> lines;
    for (auto* chip : chips) {
      lines.insert(chip->y());
      EXPECT_TRUE(flags->rect().contains(chip->geometry()));
    }
    EXPECT_EQ(chips.back()->geometry().right(), flags->width() - 1) << "at the row's end";
    // All four chips fit on one line at 1280 px. At 360 px the share of the row left to a value is
    // too narrow and they have to wrap.
    if (width == 1280) EXPECT_EQ(lines.size(), 1) << width;
    else EXPECT_GT(lines.size(), 1) << "wrapped at " << width;
    host.shoot(QStringLiteral("ip_quality_flags_%1_light").arg(width));
  }
}

// The row the keyboard is on shows the kit's ring (the scheme's primary) round its outline, in
// both layouts of both feeds (the live feed's rows sit inside the rows that animate them), and
// on a grouped list's header; it goes with the focus.
TEST(RecordRowsTest, theKeyboardsRowShowsTheKitsRing) {
  orvia::RemoteFocusAdapter keys(false);  // as the frame has: focus moved by keys is tracked
  // One layout of one feed, with its width and brightness, named for the messages and for the
  // picture's file.
  struct Case {
    const char* what;
    int width;
    bool dark;
    RequestFeed feed;
    bool grouped;
  };
  const Case cases[] = {
      {"recent table", 1280, false, RequestFeed::recent, false},
      {"recent cards", 400, true, RequestFeed::recent, false},
      {"live table", 1280, true, RequestFeed::live, false},
      {"live cards", 400, false, RequestFeed::live, false},
      {"group headers", 1280, false, RequestFeed::recent, true},
  };
  for (const Case& k : cases) {
    state::Container c;
    addRequests(c, 0, 12);
    TrafficHost host(k.dark, {k.width, 800});
    PageActivityScope::provide(host.theme, false);  // the live rows come from the test
    auto* view = host.host(new RequestsView(c, k.feed, host.theme));
    if (k.feed == RequestFeed::live) {
      QList<TrackerInfo> open;
      for (int i = 0; i < 6; ++i) open << connection(QStringLiteral("c%1").arg(i), 1000 * i, i);
      view->applyConnections(open, QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0)));
    }
    if (k.grouped) view->filter().setGrouping(RecordGrouping::host);
    QTest::qWait(400);  // rows that animate in have settled
    trafficSettle();
    orvia::OrviaListView& list = view->shownView();
    host.theme->activateWindow();
    QApplication::setActiveWindow(host.theme);
    QApplication::processEvents();
    list.clearFocus();  // the window's activation may have given it the focus already
    // Tab is given as the reason so that the focus counts as coming from the keyboard. The focus
    // was dropped just before because setting it on a widget that already has it changes nothing.
    list.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list.hasFocus()) << k.what;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &down);  // a key moves the focus: the ring shows
    // The first row is current when the list gets the focus, so one press of Down leads to index
    // 1. On the grouped list that is the second group's header.
    ASSERT_EQ(list.focusedIndex(), std::optional<std::size_t>(1)) << k.what;
    trafficSettle();
    const std::optional<QRectF> row = list.itemRect(1);
    ASSERT_TRUE(row) << k.what;
    const QColor ring = orvia::focusRingSide(orvia::colorSchemeOf(orvia::WidgetThemeContext(view))).color.toQColor();
    // Counts the pixels in the ring's colour within the row. A row may use the same colour for
    // something else, so the count without focus is taken afterwards and subtracted.
    const int focused = test::pixelsOfColour(list.grab().toImage(), row->toAlignedRect(), ring);
    host.shoot(QStringLiteral("record_ring_%1").arg(QString::fromLatin1(k.what).replace(QLatin1Char(' '), QLatin1Char('_'))));
    list.clearFocus();
    trafficSettle();
    const int unfocused = test::pixelsOfColour(list.grab().toImage(), row->toAlignedRect(), ring);
    // Round the row: at least its top and bottom edges, two pixels each.
    EXPECT_GT(focused - unfocused, int(2 * row->width())) << k.what << ": " << focused << " against " << unfocused;
  }
}
