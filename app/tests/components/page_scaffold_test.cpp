// The page scaffold: folding actions into "More", sort mode, the search state across rebuilds
// and the Control+F shortcut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "components/app_glyphs.h"
#include "components/components_test_support.h"
#include "components/page_activity.h"
#include "components/page_scaffold.h"
#include "components/scaffold_search.h"
#include "components/search_motion.h"
#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/lists/sortable_items.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_fields.h"

using namespace veldra;
using orvia::IconButtonData;

namespace {

// The callback does nothing but is set, so a folded entry without an action can only be the result
// of folding, not of the input.
IconButtonData act(const char* name, bool loading = false) {
  return IconButtonData{.glyph = nullptr, .onPressed = [] {}, .tooltip = QString::fromUtf8(name), .isLoading = loading};
}

// Returns the first n of the fixed names, so n must not be above 5.
std::vector<IconButtonData> acts(int n) {
  static const char* names[] = {"a", "b", "c", "d", "e"};
  std::vector<IconButtonData> out;
  for (int i = 0; i < n; ++i) out.push_back(act(names[i]));
  return out;
}

// A missing tooltip becomes an empty string, which keeps the list as long as the list of actions.
QStringList tooltips(const std::vector<IconButtonData>& list) {
  QStringList out;
  for (const auto& a : list) out << a.tooltip.value_or(QString());
  return out;
}

QStringList labels(const std::vector<orvia::PopupMenuItemPtr>& list) {
  QStringList out;
  for (const auto& a : list) out << a->label;
  return out;
}

}  // namespace

// Search, other slots, the confirm action and "More" itself all count towards the three places;
// plain actions get what is left, in order. Four actions: "More" takes one place, so a and b stay
// while c and d fold. With a confirm action another place is gone and only a stays beside it. A
// selection group, search and "More" fill the bar, so two actions both fold.
TEST(FoldBarActions, KeepsThreeSlotsAndFoldsTheRestIntoMore) {
  const auto more = orvia::PopupMenuItem::make({.label = QStringLiteral("extra")});
  struct Case {
    const char* name;
    bool search;
    int actions;
    int otherSlots;
    bool confirm;
    bool menu;
    QStringList bar;
    QStringList menuLabels;
  };
  // In the first case search and two actions would fit exactly, but the extra menu item forces
  // "More" into the bar, which pushes b out.
  const Case cases[] = {
      {"search, two actions, menu items", true, 2, 0, false, true, {"a"}, {"b", "extra"}},
      {"three actions alone", false, 3, 0, false, false, {"a", "b", "c"}, {}},
      {"four actions", false, 4, 0, false, false, {"a", "b"}, {"c", "d"}},
      {"four actions and a confirm", false, 4, 0, true, false, {"a", "ok"}, {"b", "c", "d"}},
      {"selection group, search, one action", true, 1, 1, false, false, {"a"}, {}},
      {"selection group, search, two actions", true, 2, 1, false, false, {}, {"a", "b"}},
  };
  for (const Case& c : cases) {
    std::optional<IconButtonData> confirm;
    if (c.confirm) confirm = act("ok");
    const FoldedActions f = foldBarActions(c.search, acts(c.actions), c.otherSlots, std::nullopt, confirm,
                                           c.menu ? std::vector<orvia::PopupMenuItemPtr>{more} : std::vector<orvia::PopupMenuItemPtr>{});
    EXPECT_EQ(tooltips(f.bar), c.bar) << c.name;
    EXPECT_EQ(labels(f.menu), c.menuLabels) << c.name;
  }
  // A primary action folds last; a loading action folds without an action.
  const FoldedActions p = foldBarActions(false, {act("a"), act("b", true), act("c")}, 0, act("p"));
  // The primary action leads the bar although it is passed separately. With "More" in the third
  // place, only a fits beside it, and b and c fold.
  EXPECT_EQ(tooltips(p.bar), (QStringList{"p", "a"}));
  ASSERT_EQ(p.menu.size(), 2u);
  // The loading b keeps its place in the menu but can't be started again from there.
  EXPECT_FALSE(p.menu[0]->onSelected) << "a loading action is listed without an action";
  EXPECT_TRUE(p.menu[1]->onSelected);
  // Zero stays zero; for the other two samples the result is one less than the argument.
  EXPECT_EQ(selectionSlots(0), 0);
  EXPECT_EQ(selectionSlots(2), 1);
  EXPECT_EQ(selectionSlots(4), 3);
}

// A scaffold with search in a window of its own.
namespace {

// The scaffold sits on a page widget inside the window, so a test can change the page's activity
// or move focus within the window. Qt's parent links own the page and the scaffold: both go when
// the window does.
struct SearchPage {
  QWidget window;
  QWidget* page = new QWidget(&window);
  Scaffold* scaffold;
  QStringList queries;
  explicit SearchPage(bool sortable = false) {
    // The view facts, texts and activity are provided before the scaffold is created, so they are
    // in place when it first looks them up.
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(1000, 700), false, QSizeF()});
    test::installComponentTexts(&window);
    PageActivityScope::provide(page, true);
    scaffold = new Scaffold(ScaffoldConfig{.body = new QWidget, .title = QStringLiteral("Rules"),
                                           .searchState = state(), .sortable = sortable},
                            page);
    // No layout manages these widgets, so each one gets its size by hand.
    window.resize(1000, 700);
    page->resize(1000, 700);
    scaffold->resize(1000, 700);
    window.show();
    QApplication::processEvents();
  }
  // Each call makes a new state with its own callback, as a page does when it rebuilds. All of
  // them append to the same list of queries.
  AppBarSearchState state() {
    return AppBarSearchState{.onChanged = [this](const QString& q) { queries << q; }};
  }
  // Calls the handler directly and returns whether it took the key. This needs no focus or active
  // window, so a false can only come from the scaffold's own conditions.
  bool controlF() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    return scaffold->handleSearchShortcut(&press);
  }
};

// How many of `widgets` are shown with the accessible name `name`.
int shown(const QList<QWidget*>& widgets, QWidget* window, const char* name) {
  int n = 0;
  // Hidden copies don't count: a widget must be visible relative to the window and carry exactly
  // this name.
  for (QWidget* w : widgets) {
    if (w->isVisibleTo(window) && w->accessibleName() == QString::fromUtf8(name)) ++n;
  }
  return n;
}

}  // namespace

// The query is optional: without a value the search is closed, while an empty text means that it
// is open with nothing typed.
TEST(Scaffold, ControlFOpensTheSearchThenSelectsItsText) {
  SearchPage p;
  EXPECT_FALSE(p.scaffold->appBarState()->query.has_value());
  EXPECT_TRUE(p.controlF());
  ASSERT_TRUE(p.scaffold->appBarState()->query.has_value());
  orvia::SearchField* field = p.scaffold->searchField();
  ASSERT_NE(field, nullptr);
  // Three characters, so selecting everything gives the range 0 to 3.
  field->field()->setText(QStringLiteral("geo"));
  EXPECT_TRUE(p.controlF()) << "open: the shortcut focuses and selects instead of reopening";
  EXPECT_EQ(field->field()->activeSelection(), (std::pair<int, int>{0, 3}));
}

// Each refusal gets a page of its own, so only one reason applies at a time and a pass can't hide
// behind another.
TEST(Scaffold, ControlFIsLeftAloneWithoutSearchInSortModeOrOnAnInactivePage) {
  SearchPage sorting(true);
  sorting.scaffold->toggleSorting();
  EXPECT_FALSE(sorting.controlF());

  SearchPage hidden;
  // Replaces the active state that the constructor provided on the same widget.
  PageActivityScope::provide(hidden.page, false);
  EXPECT_FALSE(hidden.controlF());

  SearchPage plain;
  ScaffoldConfig config = plain.scaffold->config();
  config.searchState.reset();
  plain.scaffold->setConfig(config);
  EXPECT_FALSE(plain.controlF());
}

TEST(Scaffold, ARebuildKeepsTheQueryAndDroppingTheSearchClosesIt) {
  SearchPage p;
  p.scaffold->handleToSearch();
  p.scaffold->searchField()->field()->setText(QStringLiteral("cn"));
  ScaffoldConfig next = p.scaffold->config();
  // A new state object with a new callback stands for an ordinary page rebuild. The typed query
  // belongs to the scaffold and must survive it.
  next.searchState = p.state();
  p.scaffold->setConfig(next);
  ASSERT_TRUE(p.scaffold->appBarState()->query.has_value());

  next.searchState.reset();
  p.scaffold->setConfig(next);
  // Here the whole search state is gone, not just the query, because the page no longer offers a
  // search.
  EXPECT_FALSE(p.scaffold->appBarState().has_value());
  EXPECT_FALSE(p.scaffold->searchSettled());
}

TEST(Scaffold, LeavingTheSearchClearsTheTextAndTellsThePage) {
  SearchPage p;
  p.scaffold->handleToSearch();
  p.scaffold->searchField()->field()->setText(QStringLiteral("abc"));
  p.scaffold->handleExitSearching();
  EXPECT_FALSE(p.scaffold->appBarState()->query.has_value());
  ASSERT_FALSE(p.queries.isEmpty());
  // The last thing the page hears must be the empty query; otherwise it would go on filtering by
  // "abc" with the search closed.
  EXPECT_EQ(p.queries.last(), QString());
}

// An empty search closes when the focus moves elsewhere in its window, not when another window
// takes the focus, nor while its own window closes.
TEST(Scaffold, AnEmptySearchClosesOnFocusLeavingItInsideItsWindowOnly) {
  SearchPage p;
  // A second focus target in the same window, needed to tell focus moving within the window from
  // focus leaving it.
  auto* elsewhere = new QLineEdit(p.page);
  elsewhere->show();
  QApplication::setActiveWindow(&p.window);
  // Activation may take a moment to arrive from the window system, so it is awaited before focus
  // is checked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.window.isActiveWindow(); }, 2000));
  p.controlF();
  orvia::SearchField* field = p.scaffold->searchField();
  ASSERT_NE(field, nullptr);
  field->field()->setFocus(Qt::ShortcutFocusReason);
  ASSERT_TRUE(field->field()->hasFocus());

  QWidget other;
  other.show();
  // Activating another window also takes the focus from the field, but the user may come back, so
  // the empty search has to stay open.
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, 2000));
  EXPECT_TRUE(p.scaffold->appBarState()->query.has_value()) << "another window took the focus";

  QApplication::setActiveWindow(&p.window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.window.isActiveWindow(); }, 2000));
  ASSERT_TRUE(p.scaffold->appBarState()->query.has_value());
  p.scaffold->searchField()->field()->setFocus(Qt::ShortcutFocusReason);
  // Now the focus moves inside the window while the field is still empty, and the search closes at
  // once.
  elsewhere->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(p.scaffold->appBarState()->query.has_value());

  // Opened and focused again on purpose, so that the window is destroyed in this state when the
  // test ends.
  p.controlF();
  p.scaffold->searchField()->field()->setFocus(Qt::ShortcutFocusReason);
}  // the window closes with the search focused

TEST(Scaffold, SortModeReachesTheBodyAndEndsWhenThePageStopsBeingSortable) {
  SearchPage p(true);
  QWidget* body = p.scaffold->config().body;
  auto* row = new QWidget(body);
  p.scaffold->toggleSorting();
  EXPECT_TRUE(p.scaffold->sorting());
  // The mode is looked up from a child of the body, the way a list row finds it.
  EXPECT_EQ(orvia::SortModeScope::maybeOf(row), true);
  ScaffoldConfig next = p.scaffold->config();
  next.sortable = false;
  p.scaffold->setConfig(next);
  EXPECT_FALSE(p.scaffold->sorting());
  // The scope still answers, now with false; an answer without a value would mean that there is no
  // scope at all.
  EXPECT_EQ(orvia::SortModeScope::maybeOf(row), false);
}

// A page that rebuilds its frame around the same body (a new title, the loading mark, other
// actions) leaves the keyboard focus where it was inside the body.
TEST(Scaffold, ARebuildAroundTheSameBodyKeepsTheKeyboardFocusInIt) {
  SearchPage p;
  QWidget* body = p.scaffold->config().body;
  auto* first = new QLineEdit(body);
  // The second field is used because focus falling back to the first one after a rebuild would
  // then be noticed.
  auto* second = new QLineEdit(body);
  second->move(0, 40);
  first->show();
  second->show();
  QApplication::setActiveWindow(&p.window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.window.isActiveWindow(); }, 2000));
  second->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(second->hasFocus());
  // Two rebuilds: one turns the loading mark on and changes the title, the other undoes both.
  for (const bool loading : {true, false}) {
    ScaffoldConfig next = p.scaffold->config();
    next.isLoading = loading;
    next.title = loading ? QStringLiteral("Rules (saving)") : QStringLiteral("Rules");
    p.scaffold->setConfig(next);
    QApplication::processEvents();
    EXPECT_TRUE(second->hasFocus()) << "loading " << loading << ": focus on "
                                    << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  }
}

// The first chip starts at 16. Each gap is measured from the previous chip's end, its start plus
// its width: 8 between ordinary chips and 20 before one that starts a section.
TEST(KeywordStrip, SectionStartsGetAWiderGapAndAnEmptyListShowsNothing) {
  QWidget stripHost;
  test::installComponentTexts(&stripHost);
  KeywordStrip strip({{.value = "a", .label = "alpha"}, {.value = "b", .label = "beta"},
                      {.value = "c", .label = "gamma", .startsSection = true}}, &stripHost);
  strip.resize(800, 56);
  const auto starts = strip.chipStarts();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_DOUBLE_EQ(starts[0], 16);
  EXPECT_DOUBLE_EQ(starts[1] - (starts[0] + strip.chips()[0]->sizeHint().width()), 8);
  EXPECT_DOUBLE_EQ(starts[2] - (starts[1] + strip.chips()[1]->sizeHint().width()), 20);

  // The list is shared with the scaffold, so filling it later makes the strip appear without a new
  // config.
  auto keywords = std::make_shared<KeywordList>();
  QWidget window;
  test::installComponentTexts(&window);
  auto* page = new Scaffold(ScaffoldConfig{.body = new QWidget, .title = QStringLiteral("Logs"), .keywords = keywords}, &window);
  page->resize(600, 400);
  // No Q_OBJECT on the strip: look for it by its C++ type.
  int strips = 0;
  for (QWidget* w : page->findChildren<QWidget*>()) strips += dynamic_cast<KeywordStrip*>(w) != nullptr;
  EXPECT_EQ(strips, 0);
  keywords->set({{.value = "x", .label = "x"}});
  // Counted from zero again, since the loop adds to the variable.
  strips = 0;
  for (QWidget* w : page->findChildren<QWidget*>()) strips += dynamic_cast<KeywordStrip*>(w) != nullptr;
  EXPECT_EQ(strips, 1);
}

// The open bar search: the page's search actions 12 before the field, the cancel button 12
// after it on a phone, and nothing of the bar left under them (a wide bar keeps its title).
TEST(Scaffold, TheOpenSearchLaysItsRowFieldAndCancelButtonApartAndCoversTheBar) {
  for (const bool mobile : {true, false}) {
    // The width and the phone flag change together, so each round shows one complete form of the
    // bar.
    const double width = mobile ? 400 : 1280;
    QWidget window;
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(width, 700), mobile, QSizeF()});
    test::installComponentTexts(&window);
    auto* scaffold = new Scaffold(
        ScaffoldConfig{.body = new QWidget, .title = QStringLiteral("Rules"), .actions = acts(2),
                       .searchState = AppBarSearchState{}, .searchActions = {act("x")}, .selectionActions = {act("s")}},
        &window);
    window.resize(int(width), 700);
    scaffold->resize(int(width), 700);
    window.show();
    QApplication::processEvents();
    // Counted before the search opens, so that the zero expected later is known to be a change.
    if (mobile) EXPECT_EQ(shown(scaffold->appBar()->findChildren<QWidget*>(), &window, "Rules"), 1) << "the phone's title fades";
    scaffold->handleToSearch();
    // Skips the animation, as the positions below hold only for its end.
    scaffold->searchMotion().jumpTo(true);
    QApplication::processEvents();
    BarSearchLayer* layer = scaffold->barSearch();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->trailing().size(), 2u) << "the selection button and the search action";
    const QRectF field = layer->fieldRect();
    EXPECT_NEAR(layer->trailingRect().right() + 12, field.left(), 1) << mobile;
    const double extent = orvia::extentOf(orvia::TonalButtonSize::bar);
    // Two bar buttons with a gap of 8 between them. The tolerance of 1 allows for rounding to
    // whole pixels.
    EXPECT_NEAR(layer->trailingRect().width(), 2 * extent + 8, 1) << mobile;
    EXPECT_EQ(layer->cancelButton() != nullptr, mobile);
    if (mobile) EXPECT_NEAR(layer->cancelRect().left(), field.right() + 12, 1);
    // On a wide bar the field has a fixed width of 280 and no cancel button.
    if (!mobile) EXPECT_NEAR(field.width(), 280, 1);
    // Settled open: the bar drops its actions, and on a phone its title too.
    ASSERT_TRUE(scaffold->searchSettled());
    orvia::AppBar* bar = scaffold->appBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->actions().empty()) << mobile;
    if (mobile) EXPECT_EQ(shown(bar->findChildren<QWidget*>(), &window, "Rules"), 0);
    scaffold->handleExitSearching();
    scaffold->searchMotion().jumpTo(false);
    QApplication::processEvents();
    // Fetched again, because the scaffold may have put a different bar in place since the search
    // opened.
    bar = scaffold->appBar();
    EXPECT_FALSE(bar->actions().empty()) << "closed: the actions are back";
  }
}

// While the search opens, the field's content and the pieces beside it come in blurred by
// 6 × what is still to show, and end sharp; a picture of the opening frame goes to "screens/".
TEST(Scaffold, TheOpeningSearchBlursItsFieldAndSidesInAndEndsSharp) {
  QWidget window;
  orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(400, 300), true, QSizeF()});
  test::installComponentTexts(&window);
  auto* scaffold = new Scaffold(ScaffoldConfig{.body = new QWidget, .title = QStringLiteral("Rules"), .actions = acts(2),
                                               .searchState = AppBarSearchState{}, .searchActions = {act("x")}},
                                &window);
  window.resize(400, 300);
  scaffold->resize(400, 300);
  window.show();
  QApplication::processEvents();
  scaffold->handleToSearch();
  BarSearchLayer* layer = scaffold->barSearch();
  ASSERT_NE(layer, nullptr);
  SearchMotion& motion = scaffold->searchMotion();
  // Sets the motion to a point within the opening, and sync() brings the layer to that frame. The
  // asserts that follow make sure that the content and sides really are only partly shown there.
  motion.setTime(0.12);
  layer->sync();
  const SearchFrame f = motion.frame();
  ASSERT_GT(f.fieldContent, 0);
  ASSERT_LT(f.fieldContent, 1);
  ASSERT_LT(f.sides, 1);
  // With a quarter of the content shown, for example, the blur would be 0.75 × 6 = 4.5.
  EXPECT_NEAR(layer->fieldBlur(), (1 - f.fieldContent) * 6, 1e-9);
  EXPECT_NEAR(layer->sidesBlur(), (1 - f.sides) * 6, 1e-9);
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
  QDir().mkpath(dir);
  // The picture is for looking at; the test doesn't check whether it was saved.
  window.grab().save(dir + QStringLiteral("/scaffold_search_blur_in_400.png"));
  motion.jumpTo(true);
  // The layer takes over the motion's new state through this call, so it has to come before the
  // blur is read.
  layer->sync();
  EXPECT_EQ(layer->fieldBlur(), 0);
  EXPECT_EQ(layer->sidesBlur(), 0);
  EXPECT_DOUBLE_EQ(blurInSigma(0), 6);
  EXPECT_DOUBLE_EQ(blurInSigma(1), 0);
}


// In a form sheet the confirm action sits in the foot; while it works it is disabled and shows
// the bar's activity indicator where its label was.
TEST(Scaffold, TheFootConfirmShowsTheBarIndicatorWhileLoading) {
  // Both states run through the same steps, so the only difference between them is the loading
  // flag.
  for (const bool loading : {false, true}) {
    SCOPED_TRACE(loading);
    QWidget host;
    test::installComponentTexts(&host);
    // Provided before the scaffold is built, since the sheet type decides that the confirm action
    // goes to the foot.
    orvia::SheetProvider::provide(&host, orvia::SheetProvider{orvia::SheetType::formSheet});
    host.resize(440, 600);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    int pressed = 0;
    auto* scaffold = new Scaffold(ScaffoldConfig{.body = new QWidget,
                                                 .title = QStringLiteral("Edit"),
                                                 .confirmAction = IconButtonData{.onPressed = [&] { ++pressed; },
                                                                                 .tooltip = QStringLiteral("Save"),
                                                                                 .isLoading = loading}},
                                  &host);
    scaffold->setGeometry(host.rect());
    host.show();
    QApplication::processEvents();
    orvia::AlertActions* foot = nullptr;
    for (QWidget* w : scaffold->findChildren<QWidget*>())
      if (auto* a = dynamic_cast<orvia::AlertActions*>(w)) foot = a;
    ASSERT_NE(foot, nullptr);
    ASSERT_EQ(foot->buttons().size(), 2u) << "Cancel and the confirm action in the foot";
    // The confirm action comes last, after Cancel.
    orvia::AlertActionButton* confirm = foot->buttons().back();
    EXPECT_EQ(confirm->label(), QStringLiteral("Save"));
    // The child is an indicator only while loading; otherwise the cast gives null, and the size
    // check below is skipped.
    auto* indicator = dynamic_cast<orvia::ActivityIndicator*>(confirm->child());
    EXPECT_EQ(indicator != nullptr, loading);
    if (indicator) EXPECT_DOUBLE_EQ(indicator->effectiveSize(), orvia::AppBarActionButton::kIndicatorSize);
    // A real click instead of a direct call, so that the disabled state is tested too: while
    // loading, the count must stay at 0.
    QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(pressed, loading ? 0 : 1);
  }
}

// The docked search's cancel is the × glyph named "Cancel", a 48 × 48 button at the row's end
// once the field holds the focus or text; it comes in from 24 back along the reading
// direction, scaled about its start edge. A press empties the field.
TEST(Scaffold, TheDockedSearchCancelIsACrossAtTheRowsEnd) {
  struct Case {
    double v;
    bool rtl;
    QPointF startEdge;  // where the button's start edge (its middle) is drawn
    double scale;
  };
  // The button is 48 wide and is moved by 24 × (1 − v). At v = 0.5 that is 12, so the left edge is
  // drawn at x = 12 at half size. Read right to left, the start edge is the right one at 48: v =
  // 0.75 moves it by 6 to 42. The height stays at the middle, 24.
  for (const Case& k : {Case{1, false, {0, 24}, 1}, Case{0.5, false, {12, 24}, 0.5}, Case{0.75, true, {48 - 6, 24}, 0.75},
                        Case{0, false, {24, 24}, 0}}) {
    const QTransform t = DockedSearch::cancelTransform(k.v, k.rtl);
    const QPointF start(k.rtl ? 48 : 0, 24);
    EXPECT_EQ(t.map(start), k.startEdge) << k.v << " " << k.rtl;
    EXPECT_DOUBLE_EQ(t.m11(), k.scale);
  }
  // Animations stay off while this object lives, so the cancel button is in its final state as
  // soon as it shows.
  orvia::ScopedAnimationsDisabled still{true};
  QWidget host;
  test::installComponentTexts(&host);
  orvia::SheetProvider::provide(&host, orvia::SheetProvider{orvia::SheetType::formSheet});
  host.resize(440, 600);
  host.setAttribute(Qt::WA_DontShowOnScreen);
  // A marker that no typing produces here, which tells "never called" from "called with an empty
  // query".
  QString query = QStringLiteral("unset");
  auto* scaffold = new Scaffold(ScaffoldConfig{.body = new QWidget,
                                               .title = QStringLiteral("Pick"),
                                               .searchState = AppBarSearchState{.onChanged = [&](const QString& t) { query = t; }}},
                                &host);
  scaffold->setGeometry(host.rect());
  host.show();
  QApplication::processEvents();
  auto* docked = test::childOf<DockedSearch>(scaffold);
  ASSERT_NE(docked, nullptr);
  EXPECT_FALSE(docked->cancelButton()->isVisibleTo(docked)) << "hidden while the field is idle";
  // The keys go to the inner editor, so the text takes the same way to the page's callback as real
  // typing.
  QTest::keyClicks(docked->field()->field()->editor(), QStringLiteral("ab"));
  QApplication::processEvents();
  EXPECT_EQ(query, QStringLiteral("ab"));
  QWidget* cancel = docked->cancelButton();
  ASSERT_TRUE(cancel->isVisibleTo(docked));
  auto* button = dynamic_cast<orvia::IconButton*>(cancel);
  ASSERT_NE(button, nullptr) << "a glyph button, not a text one";
  EXPECT_EQ(button->iconConfig().icon, AppGlyphs::close());
  const orvia::WidgetThemeContext context(button);
  EXPECT_EQ(button->iconConfig().tooltip, orvia::UiLocalizations::of(context).cancel());
  // Mapped into the docked search's coordinates, so the checks hold whatever widget the button's
  // direct parent is.
  const QRect r(cancel->mapTo(docked, QPoint(0, 0)), cancel->size());
  EXPECT_EQ(r.size(), QSize(48, 48));
  // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the real edge.
  EXPECT_EQ(r.right() + 1, docked->width() - 16) << "at the row's end";
  // The 60 covers the button's 48 and leaves a gap of 12 between field and button.
  EXPECT_EQ(docked->field()->geometry().right() + 1, docked->width() - 16 - 60) << "the field gives up 60 at its end";
  {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    host.grab().save(dir + QStringLiteral("/scaffold_docked_search_440.png"));
  }
  // The press must both clear the field and report the empty query, so the page's filter and the
  // visible text stay in step.
  QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(query, QString());
  EXPECT_TRUE(docked->field()->field()->text().isEmpty());
}
