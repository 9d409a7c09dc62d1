// The selection sheet as a widget: the status shown in place of the options, the reveal of the
// current choice, the check mark that follows a pick, rows built as they come near the view,
// and the title builder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include "components/components_test_support.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/selection_sheet.h"
#include "components/tooltip_text.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"
#include "views/font_family_view.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "support/test_support.h"

using namespace veldra;

namespace {

// Numbers are padded with zeros to three digits and grow past that when needed: 7 gives "Option
// 007", 5000 gives "Option 5000". Lookups by label in the tests rely on this exact form.
std::vector<QString> numbered(int n) {
  std::vector<QString> out;
  for (int i = 0; i < n; ++i) out.push_back(QStringLiteral("Option %1").arg(i, 3, 10, QLatin1Char('0')));
  return out;
}

// A shown sheet whose choice is `*choice`; a pick writes it.
struct SheetRig {
  // Builds, sizes, shows and settles the sheet, so a test can read its rows and scroll position
  // right after construction. A status passed in goes on to the sheet, which takes ownership of
  // it.
  explicit SheetRig(std::vector<QString> items, std::optional<QString> initial, QWidget* status = nullptr) : choice(initial) {
    test::installComponentTexts(&host);
    host.resize(440, 560);
    // The host gets a real show and layout without a window appearing on the screen, which is what
    // lets geometry and visibility be tested.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    // The callbacks capture this rig, so it has to stay at one address for as long as the sheet
    // can call them. Both go through `choice`: a pick writes it and `selected` reads it back.
    sheet = new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Pick"),
                                                    .sections = {{std::nullopt, std::move(items), {}}},
                                                    .selected = [this] { return choice; },
                                                    .onSelected = [this](const QString& v) { choice = v; },
                                                    .status = status},
                               &host);
    sheet->setGeometry(host.rect());
    host.show();
    settle();
  }
  // Handling one event can post further ones, such as a layout request after a row is built, so a
  // single pass would not be enough. Five rounds let such chains run out. Nothing here waits for
  // time to pass, so tests that depend on an animation spin or sleep separately.
  static void settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }
  // Searches the rows that are built at the moment, so null means "not near the view" as well as
  // "no such option". The cast relies on the sheet's rows being ListItems.
  ListItem* row(const QString& label) const {
    for (QWidget* w : sheet->rows())
      if (w->accessibleName() == label) return static_cast<ListItem*>(w);
    return nullptr;
  }
  // The row's place in the viewport: its top and bottom.
  std::pair<int, int> span(const QString& label) const {
    // The row is used without a check, so callers assert that row() finds it before asking for its
    // span.
    QWidget* r = row(label);
    // Mapping into the list gives viewport coordinates: a row scrolled partly above the view has a
    // negative top. The bottom is exclusive, so a row at 100 with height 40 gives {100, 140}.
    const int top = r->mapTo(sheet->list(), QPoint(0, 0)).y();
    return {top, top + r->height()};
  }
  QWidget host;
  std::optional<QString> choice;
  // Owned by `host` as its child widget, so the rig does not delete it.
  SelectionSheet* sheet = nullptr;
};

}  // namespace

TEST(SelectionSheetReveal, CentresAChoiceOutOfViewAndLeavesAVisibleOneAlone) {
  {
    // With 200 options, number 120 has plenty of rows on both sides, so the ends of the list
    // cannot keep it from being centred.
    SheetRig far(numbered(200), QStringLiteral("Option 120"));
    ASSERT_TRUE(far.sheet->revealed());
    ASSERT_NE(far.row("Option 120"), nullptr) << "the choice is built to be revealed";
    const auto [top, bottom] = far.span("Option 120");
    const int view = far.sheet->list()->height();
    // The tolerance of 2 px takes up the integer halving of the row's span and of the view's
    // height.
    EXPECT_NEAR((top + bottom) / 2, view / 2, 2) << "centred";
  }
  {
    SheetRig near(numbered(200), QStringLiteral("Option 002"));
    EXPECT_TRUE(near.sheet->revealed());
    EXPECT_EQ(near.sheet->list()->position().pixels(), 0) << "a fully visible choice causes no movement";
  }
  {
    // The last option has nothing below it, so centring it would need an offset past the end. The
    // reveal has to stop at maxScrollExtent instead.
    SheetRig last(numbered(200), QStringLiteral("Option 199"));
    orvia::ScrubbableScrollPosition& position = last.sheet->list()->position();
    EXPECT_NEAR(position.pixels(), position.metrics().maxScrollExtent, 0.5) << "never beyond the end";
    // Guards the check above, which would also hold for a list too short to scroll, with 0
    // compared to 0.
    EXPECT_GT(position.metrics().maxScrollExtent, 0);
  }
}

// A sheet shown and sized only after its first turns (built ahead of the page that shows it)
// reveals the choice once it is shown at its size.
TEST(SelectionSheetReveal, WaitsForTheListToBeShownAtItsSize) {
  QWidget host;
  test::installComponentTexts(&host);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  // The sheet is made while its host is neither shown nor sized, so the first turns run without a
  // usable viewport.
  auto* sheet = new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Pick"),
                                                        .sections = {{std::nullopt, numbered(200), {}}},
                                                        .selected = [] { return std::optional<QString>(QStringLiteral("Option 120")); },
                                                        .onSelected = [](const QString&) {}},
                                   &host);
  SheetRig::settle();
  // revealed() is already true here, before the sheet has its size, so it does not prove that the
  // row is in place. The measurement at the end of the test does.
  EXPECT_TRUE(sheet->revealed());
  host.resize(440, 560);
  sheet->setGeometry(host.rect());
  host.show();
  SheetRig::settle();
  QWidget* row = nullptr;
  // The rows are looked up again after the resize, because which ones are built depends on the
  // size of the view.
  for (QWidget* w : sheet->rows())
    if (w->accessibleName() == u"Option 120") row = w;
  ASSERT_NE(row, nullptr);
  const int top = row->mapTo(sheet->list(), QPoint(0, 0)).y();
  EXPECT_NEAR(top + row->height() / 2, sheet->list()->height() / 2, 2) << "centred once laid out";
}

TEST(SelectionSheetStatus, ShownInPlaceOfTheOptionsAndTheRevealWaitsForItsEnd) {
  auto* loading = new orvia::NullStatus(orvia::Illustration::search());
  // A QPointer turns null when its widget is destroyed, which lets the test see the deletion
  // without touching a dead object.
  QPointer<QWidget> status = loading;
  SheetRig rig(numbered(200), QStringLiteral("Option 150"), loading);
  EXPECT_EQ(rig.sheet->list(), nullptr) << "no options while a status is given";
  EXPECT_TRUE(rig.sheet->rows().empty());
  EXPECT_TRUE(loading->isVisible());
  EXPECT_FALSE(rig.sheet->revealed()) << "no reveal while a status is given";
  // Clearing the status is what brings the options in. Until then list() is null, so the list has
  // to be fetched after this call and not before.
  rig.sheet->setStatus(nullptr);
  SheetRig::settle();
  // Deferred deletions are delivered explicitly, since turning the event queue by hand can leave a
  // deleteLater call waiting, and the status would then seem to be still alive.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(status) << "the sheet owns the status it was given";
  ASSERT_NE(rig.sheet->list(), nullptr);
  EXPECT_TRUE(rig.sheet->revealed());
  ASSERT_NE(rig.row("Option 150"), nullptr);
  const auto [top, bottom] = rig.span("Option 150");
  EXPECT_NEAR((top + bottom) / 2, rig.sheet->list()->height() / 2, 2) << "revealed once the status is gone";
}

TEST(SelectionSheetPick, TheCheckMarkFollowsAPickAndTheListStaysWhereItIs) {
  SheetRig rig(numbered(100), QStringLiteral("Option 050"));
  orvia::ScrubbableScrollPosition& position = rig.sheet->list()->position();
  const double offset = position.pixels();
  // A starting offset above zero matters: at zero, a list that jumped back to its top after the
  // pick would look the same as one that stayed.
  ASSERT_GT(offset, 0);
  ListItem* before = rig.row("Option 050");
  // Two rows below the centred choice is close enough to be built already, so tapping it needs no
  // scrolling that would disturb the offset.
  ListItem* next = rig.row("Option 052");
  ASSERT_TRUE(before && next);
  EXPECT_TRUE(before->config().selected);
  EXPECT_NE(dynamic_cast<orvia::SelectionCheck*>(before->row()->trailing()), nullptr);
  // The tap reaches onSelected, which writes `rig.choice`, the same value that `selected` hands
  // back to the sheet.
  next->tap();
  SheetRig::settle();
  EXPECT_EQ(rig.choice, QStringLiteral("Option 052"));
  // The pointer is compared, so a new row with the same label would fail. `before` and `next` are
  // read again below, which is valid because the pick leaves these widgets in place.
  ASSERT_EQ(rig.row("Option 052"), next) << "the row stays; only its look changes";
  EXPECT_TRUE(next->config().selected);
  EXPECT_NE(dynamic_cast<orvia::SelectionCheck*>(next->row()->trailing()), nullptr);
  EXPECT_FALSE(before->config().selected);
  // The old row has to lose its trailing widget altogether; a check mark that is merely hidden
  // would not pass.
  EXPECT_EQ(before->row()->trailing(), nullptr);
  EXPECT_EQ(position.pixels(), offset) << "a pick keeps the scroll position";
}

// New sections replace the old ones under the same query, and the list stays where it was
// scrolled to.
TEST(SelectionSheetSections, ReplacedInPlaceKeepTheQueryAndTheScrollPosition) {
  SheetRig rig(numbered(100), QStringLiteral("Option 050"));
  ASSERT_GT(rig.sheet->list()->position().pixels(), 0);
  // Top and bottom are both kept, so the later comparison catches a shift of the row as well as a
  // change in its height.
  const auto before = rig.span("Option 050");
  std::vector<QString> more = numbered(100);
  // The new option goes at the end, so nothing above the rows in view changes and their offset has
  // no reason to move.
  more.push_back(QStringLiteral("Option extra"));
  rig.sheet->setSections({{std::nullopt, more, {}}});
  SheetRig::settle();
  ASSERT_NE(rig.row("Option 050"), nullptr);
  EXPECT_EQ(rig.span("Option 050"), before) << "the rows in view stay where they were";

  rig.sheet->handleSearch(QStringLiteral("Option 09"));
  SheetRig::settle();
  // "Option 010" is there to be filtered out: it does not contain "Option 09", while 090 and 095
  // do. If the query were dropped with the old sections, three rows would appear.
  std::vector<QString> changed{QStringLiteral("Option 090"), QStringLiteral("Option 095"), QStringLiteral("Option 010")};
  rig.sheet->setSections({{std::nullopt, changed, {}}});
  SheetRig::settle();
  QStringList shown;
  for (QWidget* row : rig.sheet->rows()) shown << row->accessibleName();
  EXPECT_EQ(shown, (QStringList{"Option 090", "Option 095"})) << "the query applies to the new sections";
  EXPECT_TRUE(rig.sheet->offersSearch()) << "the search stays while a text is present";
}

TEST(SelectionSheetRows, OnlyRowsNearTheViewAreBuiltAndTheRestAsTheyComeNear) {
  SheetRig rig(numbered(2000), std::nullopt);
  // The bounds are loose on purpose of row height: more than 5 shows that the view is filled,
  // fewer than 60 that the other options of the 2000 are not built.
  const std::size_t built = rig.sheet->rows().size();
  EXPECT_GT(built, 5u);
  EXPECT_LT(built, 60u) << "thousands of options build what is seen";
  EXPECT_EQ(rig.row("Option 1999"), nullptr);
  orvia::ScrubbableScrollPosition& position = rig.sheet->list()->position();
  position.jumpTo(position.metrics().maxScrollExtent);
  SheetRig::settle();
  // The extent is read again once the rows near the end exist. Should building them change it, the
  // first jump would stop short of the real end, and this one makes up the difference.
  position.jumpTo(position.metrics().maxScrollExtent);
  SheetRig::settle();
  ASSERT_NE(rig.row("Option 1999"), nullptr) << "built as it comes near";
  EXPECT_EQ(rig.row("Option 1999")->position(), orvia::ItemPosition::end) << "told its place in the group";
  // Jumping to the end must not build the rows that were passed over; otherwise the count would
  // approach 2000.
  EXPECT_LT(rig.sheet->rows().size(), 200u);
}

// Rows live while they are near the view: a sheet of 10,000 options scrolled from top to
// bottom, or one whose pick folds away, holds a screenful of row widgets, not the list.
TEST(SelectionSheetRows, TenThousandOptionsHoldOnlyTheRowsNearTheView) {
  // Option rows alive under the sheet, built or kept (shown or not).
  const auto live = [](QWidget* sheet) {
    // Rows waiting for deletion would still be found as children, so they are cleared before the
    // count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qsizetype n = 0;
    // Goes through all descendants instead of rows(), so rows kept hidden count too. A widget
    // without the `selectionValue` property returns an invalid QVariant and adds 0; an option row
    // adds 1.
    for (QWidget* w : sheet->findChildren<QWidget*>()) n += w->property("selectionValue").isValid();
    return n;
  };
  {
    SheetRig rig(numbered(10000), std::nullopt);
    orvia::ScrubbableScrollPosition& position = rig.sheet->list()->position();
    qsizetype most = live(rig.sheet);
    // The extent is read anew on each pass because it may change as rows are built. The cap on
    // steps ends the loop if the position stops advancing, and the assertion after it then fails.
    for (int step = 0; step < 20000 && position.pixels() < position.metrics().maxScrollExtent; ++step) {
      // Moving one viewport height at a time brings every part of the list through the view,
      // unlike a single jump, so rows that are not released would pile up in `most`. The minimum
      // keeps the last step from passing the end.
      position.jumpTo(std::min(position.pixels() + rig.sheet->list()->height(), position.metrics().maxScrollExtent));
      SheetRig::settle();
      most = std::max(most, live(rig.sheet));
    }
    ASSERT_NE(rig.row("Option 9999"), nullptr) << "scrolled to the end";
    EXPECT_LT(most, 40) << "bounded by the view, not by the list";
    // Going back to the top checks the other direction: the first rows have to be there again, and
    // those from the end must not be kept in addition.
    position.jumpTo(0);
    SheetRig::settle();
    EXPECT_NE(rig.row("Option 000"), nullptr);
    EXPECT_LT(live(rig.sheet), 40);
  }
  {
    QWidget host;
    test::installComponentTexts(&host);
    host.resize(440, 560);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    // This sheet has no `selected` callback. With removePicked, a picked option folds away instead
    // of getting a check mark.
    auto* sheet = new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Add"),
                                                          .sections = {{std::nullopt, numbered(10000), {}}},
                                                          .onSelected = [](const QString&) {},
                                                          .removePicked = true},
                                     &host);
    sheet->setGeometry(host.rect());
    host.show();
    SheetRig::settle();
    // The pick is handed straight to the sheet by its value, so no row has to be found and tapped.
    sheet->handleSelected(QStringLiteral("Option 002"));
    SheetRig::settle();
    // A picked option passes through two states: it is leaving while its row folds, and it counts
    // as removed afterwards. The row count is checked in both, since the fold must not cause the
    // whole list to be built.
    EXPECT_TRUE(sheet->isLeaving(QStringLiteral("Option 002")));
    EXPECT_LT(live(sheet), 40) << "a pick to remove builds what is seen";
    // The fold runs in real time, so the test spins until it ends, with a limit, instead of
    // relying on settle().
    ASSERT_TRUE(test::spinUntil([&] { return sheet->removed().contains(QStringLiteral("Option 002")); }, 5000));
    SheetRig::settle();
    EXPECT_LT(live(sheet), 40);
    QStringList shown;
    for (QWidget* row : sheet->rows()) shown << row->accessibleName();
    // Option 002 was the third row, so 003 has to move up into its place.
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"Option 000", "Option 001", "Option 003"})) << "the folded option is gone";
  }
}

// The keyboard goes on past the rows in view: Down and Tab from the last row shown bring the
// next one in and give it the keyboard; Shift+Tab goes back.
TEST(SelectionSheetKeys, ArrowsAndTabReachTheRowsBeyondTheView) {
  SheetRig rig(numbered(200), std::nullopt);
  // An active window, so that focus events (and the ring) come; the focus it gives first
  // settles before the rows are read.
  QApplication::setActiveWindow(&rig.host);
  ASSERT_TRUE(test::spinUntil([&] { return rig.host.isActiveWindow(); }));
  SheetRig::settle();
  orvia::WidgetListView* list = rig.sheet->list();
  // QRect::bottom() is the last pixel inside the rectangle, hence the strict comparison: in a list
  // 100 px high, a row at 60 with height 40 has its bottom at 99 and counts as whole.
  const auto shownWhole = [&](QWidget* row) {
    const QRect r(row->mapTo(list, QPoint(0, 0)), row->size());
    return row->isVisible() && r.top() >= 0 && r.bottom() < list->height();
  };
  ListItem* last = nullptr;
  // Each match replaces the one before, which leaves the lowest row that is entirely in view. Rows
  // built just outside the view are skipped.
  for (QWidget* w : rig.sheet->rows())
    if (shownWhole(w)) last = static_cast<ListItem*>(w);
  ASSERT_NE(last, nullptr);
  // "Option " is 7 characters long, so mid(7) leaves the number: "Option 008" gives 8. The labels
  // expected below are counted from it.
  const int at = last->accessibleName().mid(7).toInt();
  // The focus goes to the row's card, not to the ListItem itself, and with the Tab reason, so that
  // it counts as coming from the keyboard.
  last->card()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(test::spinUntil([&] { return last->card()->hasFocus(); }));
  SheetRig::settle();
  // Read on each call, since every key press below may move the focus to another widget.
  const auto focused = [&] { return rig.host.focusWidget(); };
  const auto focusedRow = [&]() -> ListItem* {
    // The focused widget lies inside a row, so the row is found as its ancestor. Null means that
    // the focus has left the built rows.
    for (QWidget* w : rig.sheet->rows())
      if (w->isAncestorOf(focused())) return static_cast<ListItem*>(w);
    return nullptr;
  };
  ASSERT_EQ(focusedRow(), last);
  const double top = list->position().pixels();
  // The starting row is the last one wholly in view, so the next one can be shown whole only if
  // the list scrolls. That is why the offset must grow.
  QTest::keyClick(focused(), Qt::Key_Down);
  SheetRig::settle();
  ASSERT_NE(focusedRow(), nullptr);
  EXPECT_EQ(focusedRow()->accessibleName(), QStringLiteral("Option %1").arg(at + 1, 3, 10, QLatin1Char('0')));
  EXPECT_TRUE(shownWhole(focusedRow())) << "scrolled into view";
  EXPECT_TRUE(focusedRow()->keyboardFocused()) << "with its focus ring";
  EXPECT_GT(list->position().pixels(), top);
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  // Lets 400 ms of real time pass before the picture, so that scrolling and the focus ring can
  // come to rest.
  QElapsedTimer shown;
  shown.start();
  while (shown.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
  rig.host.grab().save(dir + QStringLiteral("/selection_sheet_keyboard_ring.png"));
  // Tab has to move by a whole row, from at + 1 to at + 2, and not stop at another widget inside
  // the same row.
  QTest::keyClick(focused(), Qt::Key_Tab);
  SheetRig::settle();
  ASSERT_NE(focusedRow(), nullptr);
  EXPECT_EQ(focusedRow()->accessibleName(), QStringLiteral("Option %1").arg(at + 2, 3, 10, QLatin1Char('0')));
  EXPECT_TRUE(shownWhole(focusedRow()));
  // The two keys undo the two steps down: Shift+Tab goes from at + 2 to at + 1, and Up from there
  // to `at`, the row where the test began.
  QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(focused(), Qt::Key_Up);
  SheetRig::settle();
  ASSERT_NE(focusedRow(), nullptr);
  EXPECT_EQ(focusedRow()->accessibleName(), last->accessibleName());
}

namespace {
// A hidden themed window of `width` × 800 in `scheme`, with the page colour behind, to grab.
std::unique_ptr<orvia::Theme> shotWindow(const orvia::ColorScheme& scheme, int width) {
  // The theme object is itself the top-level window, so everything placed in it takes its colours
  // from `scheme`. The caller owns it, and destroying it destroys the sheet inside.
  auto theme = std::make_unique<orvia::Theme>(orvia::ThemeData::create(orvia::ThemeDataParams{.colorScheme = scheme}));
  test::installComponentTexts(theme.get());
  // The view's width and its mobile flag are given explicitly and match the size set next, so the
  // content lays itself out for this width and not for that of the screen.
  orvia::ViewScope::provide(theme.get(), orvia::ViewFacts{QSizeF(width, 800), orvia::isMobileWidth(width), QSizeF()});
  theme->resize(width, 800);
  theme->setAutoFillBackground(true);
  QPalette pal = theme->palette();
  pal.setColor(QPalette::Window, orvia::ThemeData::pageColorOf(scheme).toQColor());
  theme->setPalette(pal);
  theme->setAttribute(Qt::WA_DontShowOnScreen);
  return theme;
}
}  // namespace

// Without options: an empty list when nothing is to be said, the empty status with the given
// text, and the no-results status for a search that matches nothing.
TEST(SelectionSheetEmpty, AnEmptyListUnlessATextOrASearchAsksForAStatus) {
  // One row of the table: what the sheet is given, whether a status has to show, and the title
  // that status must carry. The title is not looked at when no status is expected.
  struct Case {
    std::optional<QString> emptyText;
    QString query;
    bool status;
    std::optional<QString> title;
  };
  const AppLocalizations t;
  const std::vector<Case> cases{
      {std::nullopt, QString(), false, std::nullopt},
      {QStringLiteral("Nothing here"), QString(), true, QStringLiteral("Nothing here")},
      {std::nullopt, QStringLiteral("zz"), true, t.noSearchResults()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.query.toStdString() + "/" + k.emptyText.value_or(QStringLiteral("-")).toStdString());
    QWidget host;
    test::installComponentTexts(&host);
    host.resize(440, 560);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    auto* sheet = new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Pick"),
                                                          .sections = {{std::nullopt, {}, {}}},
                                                          .selected = [] { return std::optional<QString>(); },
                                                          .onSelected = [](const QString&) {},
                                                          .emptyText = k.emptyText},
                                     &host);
    sheet->setGeometry(host.rect());
    host.show();
    // The query is set after the sheet is shown, as a user's typing would be. Cases without one
    // skip the call, so they test a sheet that was never searched.
    if (!k.query.isEmpty()) sheet->handleSearch(k.query);
    SheetRig::settle();
    auto* status = test::childOf<orvia::NullStatus>(sheet);
    // The pointer is tested first because a sheet without a status may have no such child at all;
    // a hidden one counts as absent too.
    EXPECT_EQ(status != nullptr && status->isVisible(), k.status);
    if (k.status && status) EXPECT_EQ(status->title(), k.title);
    if (!k.status) {
      // An empty list differs from none: list() is null while a given status stands in for the
      // options, but here it exists and has 0 rows.
      ASSERT_NE(sheet->list(), nullptr) << "an empty list";
      EXPECT_EQ(sheet->list()->rowCount(), 0u);
    }
  }
}

// While a status shows in place of the options, a page pushed with the sheet holds its arrival
// for them; the options arriving let it go.
TEST(SelectionSheetStatus, APushedPageWaitsForTheOptions) {
  // The rig's clock is a fake one, so the push advances by the frames pumped here and does not
  // depend on real time.
  test::NavigatorRig rig(QSize(440, 800));
  orvia::FakeFrameClock& clock = rig.clock;
  orvia::Navigator* navigator = rig.navigator;
  SelectionSheet* sheet = nullptr;
  // The route makes its page through this builder, and the reference capture hands the sheet out
  // to the test. The assertion after the push checks that the builder has already run.
  navigator->push(std::make_unique<orvia::CardPageRoute>([&](QWidget* parent) {
    sheet = new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Pick"),
                                                    .sections = {{std::nullopt, numbered(20), {}}},
                                                    .selected = [] { return std::optional<QString>(); },
                                                    .onSelected = [](const QString&) {},
                                                    .status = new orvia::NullStatus(orvia::Illustration::search())},
                               parent);
    return sheet;
  }));
  orvia::Route* route = navigator->current();
  ASSERT_NE(sheet, nullptr);
  // Four frames of 16 ms, 64 ms in all, give the push the chance to start if nothing were holding
  // it.
  for (int i = 0; i < 4; ++i) clock.pump(orvia::milliseconds(16));
  EXPECT_TRUE(route->isPushHeld()) << "the push waits while the options load";
  sheet->setStatus(nullptr);
  // No frame is pumped between the two lines, so the hold has to be released within setStatus
  // itself.
  EXPECT_FALSE(route->isPushHeld());
  // With the hold gone, the arrival can run to its end; were something still animating without
  // end, this would not return to idle.
  clock.pumpUntilIdle();
  EXPECT_FALSE(sheet->rows().empty());
}

// An option's label keeps one line, cut with an ellipsis, and carries its whole text as a
// tooltip only when cut; a subtitle takes two lines at most. A long label at 400 px leaves the
// row as tall as a short one. Pictures at 1280 and 400, light and dark.
TEST(SelectionSheetRows, LongLabelsKeepOneLineWithATooltipOnlyWhenCut) {
  const QString longLabel = QStringLiteral("A proxy group name long enough that it cannot fit on one line of a phone's sheet");
  const QString longSubtitle =
      QStringLiteral("A subtitle that runs on and on, far longer than two lines of the sheet can hold at the width of a phone, "
                     "so that its end is cut with an ellipsis");
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  for (const bool dark : {false, true}) {
    for (const int width : {1280, 400}) {
      SCOPED_TRACE(testing::Message() << width << (dark ? " dark" : " light"));
      const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                   orvia::Color::fromArgb(0xFF007AFF));
      const auto window = shotWindow(scheme, width);
      auto* sheet = new SelectionSheet(
          SelectionSheetConfig{.title = QStringLiteral("Proxy group"),
                               .sections = {{std::nullopt,
                                             {QStringLiteral("Short"), longLabel, QStringLiteral("With subtitle")},
                                             [&](const QString& v) {
                                               // The function is asked for each value and gives a
                                               // subtitle to one option, which leaves the other two
                                               // as single-line rows whose heights can be compared.
                                               return v == u"With subtitle" ? std::optional<QString>(longSubtitle) : std::nullopt;
                                             }}},
                               .selected = [] { return std::optional<QString>(QStringLiteral("Short")); },
                               .onSelected = [](const QString&) {}},
          window.get());
      window->setChild(sheet);
      window->show();
      SheetRig::settle();
      ListItem *shortRow = nullptr, *longRow = nullptr, *subtitled = nullptr;
      for (QWidget* w : sheet->rows()) {
        if (w->accessibleName() == u"Short") shortRow = static_cast<ListItem*>(w);
        if (w->accessibleName() == longLabel) longRow = static_cast<ListItem*>(w);
        if (w->accessibleName() == u"With subtitle") subtitled = static_cast<ListItem*>(w);
      }
      ASSERT_TRUE(shortRow && longRow && subtitled);
      // The title is a plain widget to the row, so the cast also checks its type: anything but a
      // TooltipText gives null and stops the test.
      auto* shortTitle = dynamic_cast<TooltipText*>(shortRow->row()->title());
      auto* longTitle = dynamic_cast<TooltipText*>(longRow->row()->title());
      ASSERT_TRUE(shortTitle && longTitle);
      EXPECT_FALSE(shortTitle->cut());
      EXPECT_EQ(shortTitle->tooltip(), nullptr) << "no tooltip on a label shown whole";
      EXPECT_EQ(longRow->height(), shortRow->height()) << "the long label stays on one line";
      // The same label fits at 1280 px and is cut at 400 px, so the two widths cover both sides of
      // the rule.
      EXPECT_EQ(longTitle->cut(), width == 400);
      if (width == 400) {
        ASSERT_NE(longTitle->tooltip(), nullptr);
        EXPECT_EQ(longTitle->tooltip()->message(), longLabel);
        // value(0) gives an empty string when there are no lines, so that case fails the check
        // instead of reading out of range. U+2026 is the single ellipsis character, not three
        // dots.
        EXPECT_TRUE(longTitle->linesAt(longTitle->width()).lines.value(0).endsWith(QChar(0x2026)));
      }
      QWidget* subtitle = nullptr;
      // The row holds a TooltipText for its title as well, so the subtitle is picked out by its
      // text.
      for (auto* text : test::childrenOf<TooltipText>(subtitled))
        if (text->text() == longSubtitle) subtitle = text;
      ASSERT_NE(subtitle, nullptr);
      // The line height is rounded up because the widget's height is in whole pixels: a spacing of
      // 17.3 allows 2 * 18 = 36 px.
      const int line = int(std::ceil(QFontMetricsF(subtitle->font()).lineSpacing()));
      EXPECT_LE(subtitle->height(), 2 * line) << "two lines at most";
      const QString suffix = QStringLiteral("_%1_%2.png").arg(width).arg(dark ? "dark" : "light");
      EXPECT_TRUE(window->grab().save(dir + QStringLiteral("/selection_sheet_long_title") + suffix));
    }
  }
}

TEST(SelectionSheetRows, TheTitleBuilderReplacesTheLabelGivenTheDefaultOne) {
  QWidget host;
  test::installComponentTexts(&host);
  host.resize(440, 560);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  // Collects one entry for each call of the builder, so the comparison below checks the order and
  // also that no option is built twice.
  QStringList built;
  auto* sheet = new SelectionSheet(
      SelectionSheetConfig{.title = QStringLiteral("Pick"),
                           .sections = {{std::nullopt, {"a", "b"}, {}}},
                           .labelOf = [](const QString& v) { return v.toUpper(); },
                           .selected = [] { return std::optional<QString>(); },
                           .onSelected = [](const QString&) {},
                           .titleBuilder =
                               [&](const QString& value, QWidget* label) {
                                 // The label comes in as a QLabel that already holds the text from
                                 // labelOf, so the value "a" is recorded as "a=A".
                                 built << value + QLatin1Char('=') + qobject_cast<QLabel*>(label)->text();
                                 auto* frame = new QWidget;
                                 frame->setObjectName(QStringLiteral("sample"));
                                 // The builder takes the label over by putting it into its own
                                 // frame. The frame is returned without a parent, for the row to
                                 // place.
                                 label->setParent(frame);
                                 return frame;
                               }},
      &host);
  sheet->setGeometry(host.rect());
  host.show();
  SheetRig::settle();
  EXPECT_EQ(built, (QStringList{"a=A", "b=B"}));
  ASSERT_EQ(sheet->rows().size(), 2u);
  // The row's title has to be the returned frame itself; the default label now sits inside it.
  EXPECT_EQ(static_cast<ListItem*>(sheet->rows()[0])->row()->title()->objectName(), QStringLiteral("sample"));
}


// Pictures: the sheet while loading and the font picker, at 1280 and 400, light and dark.
TEST(SelectionSheetShots, LoadingSheetAndFontPickerLightAndDark) {
  // The pictures go into a folder beside the test program, and mkpath succeeds if that folder
  // already exists.
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  for (const bool dark : {false, true}) {
    for (const int width : {1280, 400}) {
      const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                   orvia::Color::fromArgb(0xFF007AFF));
      // Makes a fresh window, puts the widget in it, waits for `ready` and saves a picture. The
      // window is local, so the widget from `make` is destroyed when the call returns, and
      // pointers to it are not valid after that.
      auto shoot = [&](const std::function<QWidget*(QWidget*)>& make, const QString& name, const std::function<bool()>& ready) {
        const auto window = shotWindow(scheme, width);
        orvia::Theme& theme = *window;
        theme.setChild(make(&theme));
        theme.show();
        EXPECT_TRUE(test::spinUntil(ready, 10000)) << name.toStdString();
        // `ready` tells that the content is there, not that it has stopped moving, so another 700
        // ms of real time pass before the grab.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 700) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Here the brightness comes before the width, as in "font_picker_dark_400.png"; the
        // pictures of long labels use the reverse order.
        const QString suffix = QStringLiteral("_%1_%2.png").arg(dark ? "dark" : "light").arg(width);
        EXPECT_TRUE(theme.grab().save(dir + QLatin1Char('/') + name + suffix));
      };
      shoot(
          [](QWidget* parent) -> QWidget* {
            auto* loading = new orvia::NullStatus(illustrationOf(NullStatusIllustration::fonts));
            loading->setTitle(QStringLiteral("Loading"));
            // The 30 options are given together with the status, which stands in front of them.
            // Since this state does not end by itself, the `ready` passed with it is true at once.
            return new SelectionSheet(SelectionSheetConfig{.title = QStringLiteral("Font family"),
                                                           .sections = {{std::nullopt, numbered(30), {}}},
                                                           .selected = [] { return std::optional<QString>(); },
                                                           .onSelected = [](const QString&) {},
                                                           .status = loading},
                                      parent);
          },
          QStringLiteral("selection_sheet_loading"), [] { return true; });
      // Declared outside the call so that it outlives the view, which holds on to it until its
      // window is destroyed.
      state::Container c;
      FontFamilyView* fonts = nullptr;
      shoot(
          [&](QWidget* parent) -> QWidget* {
            // Set while the window is being filled, before `ready` is first called, so the check
            // on families() finds a valid pointer.
            fonts = new FontFamilyView(c, parent);
            return fonts;
          },
          QStringLiteral("font_picker"), [&] { return fonts->families().has_value(); });
      // The FontReveal instance is shared by all rounds of the loop, so its waiting work has to
      // drain before the next window is made.
      EXPECT_TRUE(test::spinUntil([] { return FontReveal::instance().waiting() == 0; }, 10000));
    }
  }
}

// Pictures of a long sheet: its top, the middle after the reveal of a choice there, and a
// filtered list, at 1280 and 400, light and dark.
TEST(SelectionSheetShots, TopRevealedMiddleAndFilteredLightAndDark) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  for (const bool dark : {false, true}) {
    for (const int width : {1280, 400}) {
      for (const QString& shot : {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("filtered")}) {
        const auto scheme = orvia::seededColorScheme(dark ? orvia::Brightness::dark : orvia::Brightness::light,
                                                     orvia::Color::fromArgb(0xFF007AFF));
        const auto window = shotWindow(scheme, width);
        orvia::Theme& theme = *window;
        std::vector<QString> first = numbered(3), rest = numbered(10000);
        // Removes the options that `first` already holds, so "Many" runs from "Option 003" to
        // "Option 9999" and no value stands in both sections.
        rest.erase(rest.begin(), rest.begin() + 3);
        // "Option 001" is in view at the top and needs no scrolling. The other two shots choose
        // "Option 5000", deep in the second section, which the reveal has to bring in.
        const std::optional<QString> choice =
            shot == u"top" ? std::optional<QString>(QStringLiteral("Option 001")) : std::optional<QString>(QStringLiteral("Option 5000"));
        auto* sheet = new SelectionSheet(
            SelectionSheetConfig{.title = QStringLiteral("Pick one"),
                                 .sections = {{std::nullopt, first, {}},
                                              {QStringLiteral("Many"), rest, [](const QString& v) {
                                                 // About one option in ten gets a subtitle, so the
                                                 // pictures show rows of both heights mixed, and the
                                                 // search has a text to find that is not in the
                                                 // labels.
                                                 return v.endsWith(u'7') ? std::optional<QString>(QStringLiteral("Ends in seven")) : std::nullopt;
                                               }}},
                                 .selected = [choice] { return choice; },
                                 .onSelected = [](const QString&) {}},
            &theme);
        theme.setChild(sheet);
        theme.show();
        // The reveal is finished before the search begins, so the filtered picture starts from a
        // list already scrolled to its middle.
        SheetRig::settle();
        // The two words come from different places: "seven" from the subtitle and "12" from the
        // label. "Option 127" has both, while "Option 123" has just the second.
        if (shot == u"filtered") sheet->handleSearch(QStringLiteral("seven 12"));
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(theme.grab().save(
            dir + QStringLiteral("/selection_sheet_%1_%2_%3.png").arg(shot, dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(width)));
      }
    }
  }
}
