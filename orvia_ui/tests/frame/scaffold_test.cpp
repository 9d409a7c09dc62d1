// The scaffold and its bar: where the body, header, foot and bar stand and what the body learns
// about them, the compact sheet layout, the bar's scrim, loading bar and caption clearance, and
// the spacing rules of bar actions.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "orvia_ui/controls/button_style.h"
#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/focus/focus_coordinator.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/scrollbar.h"
#include "orvia_ui/tests/lists/list_test_support.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/sheets/sheet.h"
#include "orvia_ui/sheets/sheet_clip.h"
#include "orvia_ui/sheets/sheet_tool_bar.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/tests/navigation/nav_test_support.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/navigation/bar_item_presence.h"

namespace orvia {
namespace {

// A page root with view facts and view padding, on a fake frame clock.
struct PageRig {
  navtest::NavHarness h;
  QWidget* root;
  explicit PageRig(bool mobile = true, double topPadding = 0) : root(new QWidget(h.host.get())) {
    root->setGeometry(0, 0, 400, 600);
    ViewScope::provide(root, ViewFacts{QSizeF(400, 600), mobile, QSizeF(0, 0)});
    Scope<ViewPadding>::provide(root, ViewPadding{QMarginsF(0, topPadding, 0, 0), 0});
    root->show();
  }
  OrviaScaffold* scaffold(QWidget* host = nullptr) {
    auto* s = new OrviaScaffold(host ? host : root);
    s->setGeometry(0, 0, 400, 600);
    s->show();
    return s;
  }
};

// A plain widget that asks for `w` × `h`.
class Sized : public QWidget {
 public:
  Sized(int w, int h) : hint_(w, h) {}
  QSize sizeHint() const override { return hint_; }

 private:
  QSize hint_;
};
QWidget* sized(int w, int h) { return new Sized(w, h); }

TEST(AppBarRulesTest, SpacingFollowsTheViewAndTheSheet) {
  QWidget root;
  auto* page = new QWidget(&root);
  auto* gap = new ActionEdgeGap(AppBarActionEdge::container, page);
  struct Case {
    bool mobile;
    SheetType sheet;
    bool compact;
    double leading, container, inset;
  } cases[] = {
      {false, SheetType::page, false, 84, 20, 8},
      {true, SheetType::page, true, 76, 16, 4},
      {false, SheetType::sideSheet, true, 76, 16, 8},
      {false, SheetType::formSheet, true, 76, 16, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.sheet) * 2 + c.mobile);
    ViewScope::provide(&root, ViewFacts{QSizeF(500, 600), c.mobile, QSizeF()});
    SheetProvider::provide(&root, SheetProvider{c.sheet});
    EXPECT_EQ(isCompactBar(page, c.mobile), c.compact);
    EXPECT_DOUBLE_EQ(appBarLeadingWidth(c.compact), c.leading);
    EXPECT_DOUBLE_EQ(spaceOf(AppBarActionEdge::container, page, c.mobile), c.container);
    EXPECT_DOUBLE_EQ(spaceOf(AppBarActionEdge::inset, page, c.mobile), c.inset);
    EXPECT_EQ(gap->sizeHint().width(), int(c.container));
  }
  // Padded tap targets take 4 px off the inset edge.
  ThemeDataParams padded;
  padded.tapTargetSize = TapTargetSize::padded;
  auto* theme = new Theme(ThemeData::create(padded), &root);
  auto* inner = new QWidget(theme);
  EXPECT_DOUBLE_EQ(spaceOf(AppBarActionEdge::inset, inner, false), 4.0);
  EXPECT_DOUBLE_EQ(spaceOf(AppBarActionEdge::inset, inner, true), 0.0);
}

TEST(AppBarRulesTest, StatusStyleAndActionSeparators) {
  EXPECT_EQ(overlayStyleOn(Qt::white), StatusBarStyle::dark);
  EXPECT_EQ(overlayStyleOn(QColor(0x10, 0x10, 0x12)), StatusBarStyle::light);
  EXPECT_EQ(separatedBy(std::vector<int>{1, 2, 3}, 0), (std::vector<int>{1, 0, 2, 0, 3}));
  EXPECT_TRUE(separatedBy(std::vector<int>{}, 0).empty());

  std::vector<QWidget*> three{sized(44, 44), sized(44, 44), sized(44, 44)};
  const std::vector<QWidget*> row = genActions(three);
  ASSERT_EQ(row.size(), 6u);
  for (int i : {1, 3}) EXPECT_EQ(row[std::size_t(i)]->minimumWidth(), 8);
  EXPECT_EQ(row[0], three[0]);
  EXPECT_EQ(row[4], three[2]);
  auto* edge = dynamic_cast<ActionEdgeGap*>(row[5]);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->edge(), AppBarActionEdge::container);
  const std::vector<QWidget*> none = genActions({});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_NE(dynamic_cast<ActionEdgeGap*>(none[0]), nullptr);
  for (QWidget* w : row) delete w;
  for (QWidget* w : none) delete w;
}

TEST(AppBarTest, TitleSlotsStyleAndOverflow) {
  PageRig rig(false, 24);
  OrviaScaffold* scaffold = rig.scaffold();
  AppBar* bar = scaffold->appBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, 24 + AppBar::kHeight));
  EXPECT_EQ(bar->toolbarRect(), QRect(0, 24, 400, AppBar::kHeight));
  bar->setLeading(sized(44, 44));
  bar->setActions(genActions({sized(44, 44), sized(44, 44)}));
  // Leading slot 44 + 2 × 20 on a desktop page; the actions end 20 from the edge.
  EXPECT_EQ(bar->leading()->geometry(), QRect(20, 24 + 14, 44, 44));
  EXPECT_EQ(bar->actions()[2]->mapTo(bar, QPoint()).x() + bar->actions()[2]->width(), 400 - 20);
  EXPECT_EQ(bar->titleRect().left(), 84 + 16);
  EXPECT_EQ(bar->titleRect().right() + 1, 400 - (44 + 8 + 44 + 20) - 16);
  bar->setCenterTitle(true);
  EXPECT_DOUBLE_EQ(QRectF(bar->titleRect()).center().x(), 200.0);
  bar->setTitle(QStringLiteral("Profiles"));
  auto* node = dynamic_cast<AccessibleSource*>(bar->titleNode());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->accessibleNode().role, QAccessible::Heading);
  EXPECT_EQ(node->accessibleNode().name, QStringLiteral("Profiles"));
  EXPECT_EQ(bar->titleNode()->geometry(), bar->titleRect());

  // A title taller than the toolbar is centred and overflows evenly.
  bar->setToolbarHeight(48);
  auto* tall = sized(60, 80);
  bar->setTitleWidget(tall);
  const QRect slot = bar->titleRect();
  EXPECT_EQ(tall->geometry().top() - slot.top(), slot.bottom() - tall->geometry().bottom());
  EXPECT_EQ(tall->height(), 80);

  // The title's text scale is clamped above; the default style is title3 in on-surface.
  const double base = *bar->titleStyle().fontSize;
  Scope<TextScale>::provide(rig.root, TextScale{1.4});
  EXPECT_DOUBLE_EQ(*bar->titleStyle().fontSize, base * AppBar::kTitleMaxTextScale);
  Scope<TextScale>::provide(rig.root, TextScale{0.8});
  EXPECT_DOUBLE_EQ(*bar->titleStyle().fontSize, base * 0.8);
  EXPECT_EQ(bar->overlayStyle(), StatusBarStyle::dark);  // a light surface: dark icons
  const ColorScheme& scheme = Theme::of(WidgetThemeContext(rig.root))->colorScheme();
  EXPECT_EQ(Scope<IconThemeData>::of(bar->leading()).color, scheme.onSurface);
  EXPECT_EQ(Scope<IconThemeData>::of(bar->actions()[0]).color, scheme.onSurfaceVariant);
  bar->setSystemOverlayStyle(StatusBarStyle::light);
  EXPECT_EQ(bar->overlayStyle(), StatusBarStyle::light);
}

// A text title a little wider than its slot (a narrow window, a wide action) shrinks to stay
// whole; a wider one takes two lines; one far too wide shrinks to the floor and loses its end.
TEST(AppBarTest, ATitleShrinksToFitBeforeItIsCut) {
  PageRig rig(true, 0);
  AppBar* bar = rig.scaffold()->appBar();
  ASSERT_NE(bar, nullptr);
  TextStyle pageTitle = themeTextStyle(*Theme::of(WidgetThemeContext(rig.root)), AppTextStyle::pageTitle);
  bar->setTitleTextStyle(pageTitle);
  const QString title = QStringLiteral("General settings");
  bar->setTitle(title);
  const double natural = textLineWidth(title, bar->titleStyle());
  // Room for 90 % of the title: the whole text, drawn smaller.
  bar->setActions({sized(int(400 - 32 - natural * 0.9), 36)});
  ASSERT_LT(bar->titleRect().width(), natural);
  EXPECT_EQ(bar->shownTitle(), title);
  EXPECT_LT(*bar->shownTitleStyle().fontSize, *bar->titleStyle().fontSize);
  EXPECT_GE(*bar->shownTitleStyle().fontSize, *bar->titleStyle().fontSize * AppBar::kTitleMinFit);
  EXPECT_LE(textLineWidth(title, bar->shownTitleStyle()), bar->titleRect().width());
  EXPECT_EQ(bar->shownTitleLines(), 1);
  // Room for 60 %: two whole lines inside the toolbar.
  bar->setActions({sized(int(400 - 32 - natural * 0.6), 36)});
  EXPECT_EQ(bar->shownTitle(), title);
  EXPECT_EQ(bar->shownTitleLines(), 2);
  EXPECT_LE(2 * bar->shownTitleStyle().lineHeight(), bar->titleRect().height());
  // Room for a quarter: the floor size, and the end cut.
  bar->setActions({sized(int(400 - 32 - natural / 4), 36)});
  EXPECT_DOUBLE_EQ(*bar->shownTitleStyle().fontSize, *bar->titleStyle().fontSize * AppBar::kTitleMinFit);
  EXPECT_NE(bar->shownTitle(), title);
  EXPECT_TRUE(bar->shownTitle().endsWith(QChar(0x2026)));
  // Room enough: the title's own size.
  bar->setActions({});
  EXPECT_EQ(bar->shownTitleStyle().fontSize, bar->titleStyle().fontSize);
  EXPECT_EQ(bar->shownTitle(), title);
}

TEST(ScaffoldBarTest, ScrimLoadingBarAndRebuilds) {
  PageRig rig(true, 24);
  ChangeNotifier changes;
  ScaffoldBar::Config config;
  config.listenable = &changes;
  config.builder = [](QWidget* host) -> QWidget* { return new AppBar(host); };
  auto* bar = new ScaffoldBar(config);
  auto* scaffold = new OrviaScaffold(bar, rig.root);
  auto* body = new QWidget;
  scaffold->setBody(body);
  scaffold->setGeometry(0, 0, 400, 600);
  scaffold->show();
  const int covered = 24 + AppBar::kHeight;
  EXPECT_EQ(bar->geometry(), QRect(0, 0, 400, covered));
  EXPECT_DOUBLE_EQ(bar->preferredHeight(), 72.0);
  // Solid over the status area and the whole bar, fading across the 16 px below it.
  EXPECT_DOUBLE_EQ(bar->solidFraction(), 1.0);
  EXPECT_EQ(bar->skirt()->geometry(), QRect(0, covered, 400, ScaffoldBar::kScrimExtension));

  // The loading bar hangs 3 px below the bar's edge, over the page, and lets presses through.
  EXPECT_FALSE(bar->loadingBar()->active());
  bar->setLoading(true);
  EXPECT_TRUE(bar->loadingBar()->active());
  EXPECT_EQ(bar->loadingBar()->mapTo(scaffold, QPoint()).y(), covered);
  EXPECT_EQ(bar->loadingBar()->height(), ScaffoldBar::kLoadingBarHeight);
  EXPECT_EQ(scaffold->childAt(200, covered + 1), body);
  EXPECT_EQ(scaffold->childAt(200, covered - 30), bar->content());
  bar->setLoading(false);
  EXPECT_FALSE(bar->loadingBar()->active());

  const int before = bar->builds();
  QWidget* old = bar->content();
  changes.notify();
  EXPECT_EQ(bar->builds(), before + 1);
  EXPECT_NE(bar->content(), old);
  EXPECT_FALSE(old->isVisible()) << "the old content does not paint until it is deleted";
  EXPECT_NE(scaffold->appBar(), nullptr);

  ScaffoldBar compact(ScaffoldBar::Config{.compact = true});
  EXPECT_DOUBLE_EQ(compact.preferredHeight(), 48.0);
}

// A body that is all ink, as rows scrolled under the bar are.
class InkBody : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

TEST(ScaffoldBarTest, RowsScrolledUnderTheBarDoNotShowBehindItAndFadeOutBelowIt) {
  PageRig rig(true, 24);
  ScaffoldBar::Config config;
  config.builder = [](QWidget* host) -> QWidget* { return new AppBar(host); };
  auto* bar = new ScaffoldBar(config);
  auto* scaffold = new OrviaScaffold(bar, rig.root);
  scaffold->setBody(new InkBody);
  scaffold->setGeometry(0, 0, 400, 600);
  scaffold->show();
  QImage image(scaffold->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  scaffold->render(&image);
  const QColor page = bar->scrimColor();
  const int covered = 24 + AppBar::kHeight;
  // Over the status area, behind the title row and at the bar's lower edge: the bar's colour.
  for (int y : {4, 30, 60, covered - 2}) {
    const QColor seen(image.pixel(200, y));
    EXPECT_NEAR(seen.red(), page.red(), 2) << y;
    EXPECT_NEAR(seen.green(), page.green(), 2) << y;
    EXPECT_NEAR(seen.blue(), page.blue(), 2) << y;
  }
  // Below the edge the rows come back gradually.
  const int justBelow = qGray(image.pixel(200, covered + 3));
  const int lower = qGray(image.pixel(200, covered + 12));
  EXPECT_GT(justBelow, lower);
  EXPECT_EQ(qGray(image.pixel(200, covered + ScaffoldBar::kScrimExtension + 4)), 0);
}

// Over a scroll view at rest at its start, the first row stands right at the bar's edge and
// is not faded (its top was cut off, the corners of a card looked clipped); once the rows are
// scrolled under the bar the fade comes in over the first 16 pixels scrolled.
TEST(ScaffoldBarTest, TheFadeBelowTheBarIsForRowsScrolledUnderIt) {
  PageRig rig(true, 24);
  ScaffoldBar::Config config;
  config.builder = [](QWidget* host) -> QWidget* { return new AppBar(host); };
  auto* bar = new ScaffoldBar(config);
  auto* scaffold = new OrviaScaffold(bar, rig.root);
  const int covered = 24 + AppBar::kHeight;
  auto* area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  // The rows start below the bar, as a page's content does.
  auto* content = new QWidget;
  auto* rows = new InkBody;
  rows->setParent(content);
  content->resize(400, 3000);
  rows->setGeometry(0, covered, 400, 3000 - covered);
  area->setWidget(content);
  scaffold->setBody(area);
  scaffold->setGeometry(0, 0, 400, 600);
  scaffold->show();
  const auto picture = [&] {
    QImage image(scaffold->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    scaffold->render(&image);
    return image;
  };
  ASSERT_EQ(scrolledUnder(bar->skirt()), std::optional<double>(0.0));
  {
    const QImage image = picture();
    for (int y : {covered + 1, covered + 8, covered + 15}) EXPECT_EQ(qGray(image.pixel(200, y)), 0) << y;
  }
  area->verticalScrollBar()->setValue(8);
  ASSERT_EQ(scrolledUnder(bar->skirt()), std::optional<double>(8.0));
  const int halfway = qGray(picture().pixel(200, covered + 3));
  area->verticalScrollBar()->setValue(40);
  const QImage image = picture();
  const int justBelow = qGray(image.pixel(200, covered + 3));
  EXPECT_GT(halfway, 0) << "coming in";
  EXPECT_GT(justBelow, halfway) << "in full once 16 pixels are scrolled";
  EXPECT_GT(justBelow, qGray(image.pixel(200, covered + 12)));
  EXPECT_EQ(qGray(image.pixel(200, covered + ScaffoldBar::kScrimExtension + 4)), 0);
}

TEST(ScaffoldBarTest, WindowControlsClearanceOnlyForFullWindowPages) {
  navtest::NavHarness h;
  OrviaAppConfig config;
  config.theme = ThemeData::create(ThemeDataParams{});
  config.home = [](QWidget* parent) { return new QWidget(parent); };
  OrviaApp app(config, h.host.get());
  app.resize(400, 600);
  app.show();
  ScaffoldBar* first = nullptr;
  ScaffoldBar* pushed = nullptr;
  auto page = [](ScaffoldBar** out) {
    return [out](QWidget* parent) {
      auto* page = new QWidget(parent);
      ViewScope::provide(page, ViewFacts{QSizeF(400, 600), false, QSizeF(120, 32)});
      auto* scaffold = new OrviaScaffold(page);
      *out = scaffold->scaffoldBar();
      return page;
    };
  };
  app.navigator()->push(std::make_unique<CardPageRoute>(page(&pushed)));
  h.settle();
  ASSERT_NE(pushed, nullptr);
  EXPECT_DOUBLE_EQ(pushed->windowControlsClearance(), 120.0);
  EXPECT_DOUBLE_EQ(viewPaddingOf(pushed->content()).padding.left(), 120.0);
  // The first route of the root navigator, and zero reserved space, change nothing.
  Navigator other(h.host.get());
  other.push(std::make_unique<CardPageRoute>(page(&first)));
  h.settle();
  ASSERT_NE(first, nullptr);
  EXPECT_DOUBLE_EQ(first->windowControlsClearance(), 0.0);
  ViewScope::provide(pushed->parentWidget()->parentWidget(), ViewFacts{QSizeF(400, 600), false, QSizeF(0, 0)});
  EXPECT_DOUBLE_EQ(pushed->windowControlsClearance(), 0.0);
  EXPECT_DOUBLE_EQ(viewPaddingOf(pushed->content()).padding.left(), 0.0);
}

TEST(AppBarActionButtonTest, LoadingSelectedAndGlass) {
  PageRig rig;
  int presses = 0;
  const GlyphPtr glyph = Glyphs::search();
  auto* plain = new AppBarActionButton(IconButtonData{glyph, [&] { ++presses; }, QStringLiteral("Edit")}, nullptr, rig.root);
  plain->setGeometry(0, 0, 44, 44);
  plain->show();
  EXPECT_EQ(plain->indicator(), nullptr);
  QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(22, 22));
  rig.h.settle();
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(plain->buttonConfig().style.has_value());

  // Loading: a spinner and no action.
  plain->setData(IconButtonData{glyph, [&] { ++presses; }, QStringLiteral("Edit"), true});
  ASSERT_NE(plain->indicator(), nullptr);
  EXPECT_DOUBLE_EQ(plain->indicator()->effectiveSize(), AppBarActionButton::kIndicatorSize);
  EXPECT_FALSE(bool(plain->buttonConfig().onPressed));
  QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(22, 22));
  rig.h.settle();
  EXPECT_EQ(presses, 1);

  // Selected: the primary fill, unless the buttons below are glass.
  const ColorScheme& scheme = Theme::of(WidgetThemeContext(rig.root))->colorScheme();
  auto* selected = new AppBarActionButton(IconButtonData{glyph, [] {}, {}, false, true}, nullptr, rig.root);
  ASSERT_TRUE(selected->buttonConfig().style.has_value());
  EXPECT_EQ(selected->resolveBackground({}), scheme.primary);
  EXPECT_EQ(selected->resolveForeground({}), scheme.onPrimary);
  auto* glassRow = new QWidget(rig.root);
  TonalButtonTheme::provide(glassRow, false, true, TonalButtonSize::bar);
  auto* onGlass = new AppBarActionButton(IconButtonData{glyph, [] {}, {}, false, true}, nullptr, glassRow);
  EXPECT_NE(onGlass->resolveBackground({}), scheme.primary);
  EXPECT_EQ(onGlass->resolveForeground({}), scheme.onPrimary);

  // A given icon replaces the glyph and survives a change of data.
  auto* icon = sized(20, 20);
  auto* custom = new AppBarActionButton(IconButtonData{glyph, [] {}}, icon, rig.root);
  custom->setData(IconButtonData{glyph, [] {}, QStringLiteral("Again")});
  rig.h.settle();
  EXPECT_TRUE(custom->isAncestorOf(icon));
}

// A sheet's page is made, and rebuilt by its config, before it joins its window: the bar's
// actions, a tonal group and a lone button, take the colours of the theme they are shown
// under, as a bar made in place does, and follow a theme set live.
TEST(AppBarActionButtonTest, ActionsFollowTheThemeTheBarJoins) {
  PageRig rig;
  Theme window(ThemeData::create({.brightness = Brightness::dark}), rig.root);
  window.setGeometry(0, 0, 400, 600);
  window.show();
  // The frames and the restyles posted behind a theme change.
  const auto settle = [&] {
    rig.h.settle();
    QCoreApplication::processEvents();
  };
  const auto makePage = [](QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* bar = new AppBar(page);
    bar->setGeometry(0, 0, 400, AppBar::kHeight);
    auto* group = new TonalButtonGroup(TonalButtonSize::bar, bar);
    for (const GlyphPtr& glyph : {Glyphs::check(), Glyphs::search()}) {
      group->addButton(new AppBarActionButton(IconButtonData{glyph, [] {}}, nullptr, group));
    }
    bar->setActions(genActions({group, new AppBarActionButton(IconButtonData{Glyphs::bolt(), [] {}}, nullptr, bar)}));
    return page;
  };
  // What each action paints with: the button's resolved ink and its glyph's colour.
  const auto inks = [](QWidget* page) {
    std::vector<std::string> out;
    // The kit's widgets carry no meta-object of their own: found as widgets, then cast.
    for (QWidget* w : page->findChildren<QWidget*>()) {
      auto* b = dynamic_cast<AppBarActionButton*>(w);
      if (!b) continue;
      out.push_back(b->resolvedConfig().foregroundColor.value_or(Color()).toQColor().name(QColor::HexArgb).toStdString());
      QColor glyph;
      for (QWidget* inner : b->findChildren<QWidget*>()) {
        if (auto* g = dynamic_cast<BarItemGlyph*>(inner)) glyph = g->look().color;
      }
      out.push_back(glyph.name(QColor::HexArgb).toStdString());
    }
    return out;
  };
  QWidget* outside = makePage(nullptr);
  outside->setParent(&window);
  outside->show();
  settle();
  QWidget* inPlace = makePage(&window);
  inPlace->show();
  settle();
  const std::vector<std::string> dark = inks(inPlace);
  ASSERT_EQ(dark.size(), 6u);
  EXPECT_EQ(inks(outside), dark);

  window.setData(ThemeData::create({.brightness = Brightness::light}));
  settle();
  QWidget* fresh = makePage(&window);
  fresh->show();
  settle();
  const std::vector<std::string> light = inks(fresh);
  // Every action changes its ink with the theme, grouped ones too: none keeps the light ink.
  ASSERT_EQ(light.size(), dark.size());
  for (std::size_t i = 0; i < light.size(); ++i) EXPECT_NE(light[i], dark[i]) << "ink " << i;
  EXPECT_EQ(inks(outside), light);
  EXPECT_EQ(inks(inPlace), light);
}

// The button keeps its content holder across rebuilds: a focus change after the old child's
// deferred deletion restyles the holder, which must still be the button's own.
TEST(AppBarActionButtonTest, ContentStaysInTheHolderAcrossRebuildsAndFocus) {
  PageRig rig;
  auto* button = new AppBarActionButton(IconButtonData{Glyphs::search(), [] {}, QStringLiteral("Find")}, nullptr, rig.root);
  button->setGeometry(0, 0, 44, 44);
  button->show();
  button->setData(IconButtonData{Glyphs::search(), [] {}, QStringLiteral("Find"), true});
  button->setParent(rig.root);  // a change of parent rebuilds as well
  button->show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(button->child(), button->holder());
  ASSERT_NE(button->content(), nullptr);
  EXPECT_TRUE(button->holder()->isAncestorOf(button->indicator()));
  auto* other = new QLineEdit(rig.root);
  other->show();
  rig.root->activateWindow();
  button->setData(IconButtonData{Glyphs::search(), [] {}, QStringLiteral("Find")});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  button->setFocus(Qt::TabFocusReason);
  other->setFocus(Qt::TabFocusReason);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(button->states().count(InteractionState::focused));
  EXPECT_EQ(button->child(), button->holder());
}

TEST(ScaffoldTest, BodyUnderTheBarWithAndWithoutAHeader) {
  PageRig rig(true, 24);
  OrviaScaffold* scaffold = rig.scaffold();
  auto* body = new QWidget;
  scaffold->setBody(body);
  const double covered = 24 + 72;
  EXPECT_EQ(body->mapTo(scaffold, QPoint()), QPoint(0, 0));
  EXPECT_EQ(body->size(), QSize(400, 600));
  EXPECT_DOUBLE_EQ(viewPaddingOf(body).padding.top(), covered);
  EXPECT_DOUBLE_EQ(appBarInsetOf(body), covered);
  EXPECT_DOUBLE_EQ(contentTopPaddingOf(body), covered + 12);

  // A header stands directly below the bar; the body below it needs no clearance.
  ChangeNotifier headerChanges;
  scaffold->setHeaderListenable(&headerChanges);
  scaffold->setHeaderBuilder([](QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setMinimumHeight(40);
    return header;
  });
  ASSERT_NE(scaffold->header(), nullptr);
  EXPECT_EQ(scaffold->header()->mapTo(scaffold, QPoint()).y(), int(covered));
  EXPECT_EQ(body->mapTo(scaffold, QPoint()).y(), int(covered) + 40);
  EXPECT_DOUBLE_EQ(viewPaddingOf(body).padding.top(), 0.0);
  EXPECT_DOUBLE_EQ(appBarInsetOf(body), 0.0);
  EXPECT_DOUBLE_EQ(contentTopPaddingOf(body), 0.0);
  const int builds = scaffold->headerBuilds();
  headerChanges.notify();
  EXPECT_EQ(scaffold->headerBuilds(), builds + 1);

  // A compact bar covers 48 px.
  ScaffoldBar::Config compact;
  compact.compact = true;
  auto* compactScaffold = new OrviaScaffold(new ScaffoldBar(compact), rig.root);
  auto* compactBody = new QWidget;
  compactScaffold->setBody(compactBody);
  compactScaffold->setGeometry(0, 0, 400, 600);
  EXPECT_DOUBLE_EQ(viewPaddingOf(compactBody).padding.top(), 24 + 48.0);
}

TEST(ScaffoldTest, FootInsetKeyboardAndBackground) {
  PageRig rig;
  Scope<BottomInset>::provide(rig.root, BottomInset{80});
  OrviaScaffold* scaffold = rig.scaffold();
  auto* body = new QWidget;
  scaffold->setBody(body);
  auto* foot = sized(200, 48);
  scaffold->setFootItem(foot);
  EXPECT_DOUBLE_EQ(bottomInsetOf(body), 80 + 64.0);
  ASSERT_NE(scaffold->footPresence(), nullptr);
  EXPECT_TRUE(scaffold->footPresence()->isAncestorOf(foot));
  EXPECT_TRUE(foot->isVisible());
  EXPECT_EQ(foot->size(), QSize(400, 48));  // a foot that may grow spans the page
  EXPECT_EQ(scaffold->footPresence()->mapTo(scaffold, QPoint()).y() + scaffold->footPresence()->height(), 600);
  EXPECT_EQ(QRectF(scaffold->footPresence()->geometry()).center().x(), 200.0);
  scaffold->setHideFoot(true);
  EXPECT_DOUBLE_EQ(bottomInsetOf(body), 80 + 64.0);
  EXPECT_EQ(scaffold->footPresence(), nullptr);
  EXPECT_FALSE(foot->isVisible());

  // The keyboard: the body ends above it and sees no inset, unless resizing is off.
  Scope<ViewPadding>::provide(rig.root, ViewPadding{QMarginsF(), 250});
  EXPECT_EQ(body->height(), 600 - 250);
  EXPECT_DOUBLE_EQ(viewPaddingOf(body).bottomInset, 0.0);
  scaffold->setResizeToAvoidBottomInset(false);
  EXPECT_EQ(body->height(), 600);
  EXPECT_DOUBLE_EQ(viewPaddingOf(body).bottomInset, 250.0);

  EXPECT_EQ(scaffold->backgroundColor(), Theme::of(WidgetThemeContext(rig.root))->scaffoldBackgroundColor().toQColor());
  scaffold->setBackgroundColor(QColor(Qt::red));
  EXPECT_EQ(scaffold->grab().toImage().pixelColor(200, 500), QColor(Qt::red));
}

TEST(ScaffoldTest, CompactSheetsFloatTheToolBarAndShrink) {
  PageRig rig;
  auto* sheet = new QWidget(rig.root);
  sheet->setGeometry(0, 0, 400, 600);
  SheetProvider::provide(sheet, SheetProvider{SheetType::bottomSheet});
  sheet->show();
  ScaffoldBar::Config config;
  config.compact = true;
  config.builder = [](QWidget* host) -> QWidget* { return new AppBar(host); };
  auto* bar = new ScaffoldBar(config);
  auto* scaffold = new OrviaScaffold(bar, sheet);
  auto* body = sized(400, 200);
  scaffold->setBody(body);
  auto* actions = sized(400, 56);
  scaffold->setFootActions(actions);
  auto* foot = sized(400, 48);
  scaffold->setFootItem(foot);
  scaffold->setGeometry(0, 0, 400, 600);
  scaffold->show();
  EXPECT_TRUE(scaffold->isCompact());
  EXPECT_TRUE(scaffold->shrinks());  // not filling a detent
  EXPECT_EQ(body->mapTo(scaffold, QPoint()).y(), 0);  // under the floating tool bar
  auto* toolBar = dynamic_cast<SheetToolBar*>(bar->parentWidget());
  ASSERT_NE(toolBar, nullptr);
  EXPECT_TRUE(toolBar->showsHandle());
  // The content starts below the tool bar, which its drag handle makes taller than the plain 68.
  EXPECT_GT(toolBar->height(), 68);
  EXPECT_DOUBLE_EQ(scaffold->contentTop(), toolBar->height());
  EXPECT_DOUBLE_EQ(appBarInsetOf(body), toolBar->height());
  EXPECT_EQ(scaffold->sizeHint().height(), 200 + 56);
  EXPECT_TRUE(actions->isVisible());
  EXPECT_EQ(actions->mapTo(scaffold, QPoint()).y() + actions->height(), 600);
  EXPECT_NE(dynamic_cast<SheetShapeClip*>(scaffold->graphicsEffect()), nullptr);
  ASSERT_NE(scaffold->footPresence(), nullptr);
  EXPECT_DOUBLE_EQ(bottomInsetOf(body), 64.0);

  // A form sheet is not clipped; a page is not compact.
  SheetProvider::provide(sheet, SheetProvider{SheetType::formSheet});
  EXPECT_TRUE(scaffold->isCompact());
  EXPECT_EQ(scaffold->graphicsEffect(), nullptr);
  SheetProvider::provide(sheet, SheetProvider{SheetType::page});
  EXPECT_FALSE(scaffold->isCompact());
  EXPECT_FALSE(actions->isVisible());
  EXPECT_EQ(bar->parentWidget(), scaffold);
}

TEST(ScaffoldTest, AppBarClearancePadsOnce) {
  PageRig rig(true, 24);
  auto* child = new QWidget;
  auto* clearance = new AppBarClearance(child, rig.root);
  clearance->setGeometry(0, 0, 400, 600);
  clearance->show();
  EXPECT_EQ(child->geometry(), QRect(0, 96, 400, 504));
  EXPECT_DOUBLE_EQ(viewPaddingOf(child).padding.top(), 0.0);
  EXPECT_DOUBLE_EQ(appBarInsetOf(child), 0.0);
  FloatingBarScope::provide(rig.root, 50);
  EXPECT_EQ(child->geometry().top(), 50);
}

// A page scaffold in an active window, its body a scroll area over `column` (400 x 600).
struct ScrollPage {
  navtest::NavHarness h;
  OrviaScaffold* scaffold = nullptr;
  QScrollArea* area = nullptr;
  explicit ScrollPage(QWidget* column) {
    h.host->hide();  // a window the offscreen platform can activate
    h.host->setAttribute(Qt::WA_DontShowOnScreen, false);
    scaffold = new OrviaScaffold(h.host.get());
    area = new QScrollArea;
    area->setWidget(column);
    scaffold->setBody(area);
    scaffold->setGeometry(0, 0, 400, 600);
    scaffold->raise();
    h.host->show();
    h.host->activateWindow();
    (void)QTest::qWaitForWindowActive(h.host.get(), 1000);
  }
};

TEST(ScaffoldTest, FocusUnderTheBarScrollsTheControlIntoView) {
  auto* column = new QWidget;
  column->resize(400, 2000);
  auto* field = new QLineEdit(column);
  field->setGeometry(10, 300, 200, 30);
  auto* first = new QLineEdit(column);
  first->setGeometry(10, 1000, 200, 30);
  ScrollPage page(column);
  auto& h = page.h;
  OrviaScaffold* scaffold = page.scaffold;
  QScrollArea* area = page.area;
  const int barBottom = int(scaffold->contentTop());
  first->setFocus();
  if (QApplication::focusWidget() != first) GTEST_SKIP() << "no focus on this platform";
  h.settle();
  area->verticalScrollBar()->setValue(280);  // the field's top is about 20 px from the page top, under the bar
  const int fieldTop = field->mapTo(scaffold, QPoint()).y();
  ASSERT_LT(fieldTop, barBottom);
  field->setFocus();
  EXPECT_EQ(area->verticalScrollBar()->value(), 280);  // after the frame
  h.clock.forceFrame();
  EXPECT_EQ(area->verticalScrollBar()->value(), 280 - (barBottom - fieldTop));
  EXPECT_EQ(field->mapTo(scaffold, QPoint()).y(), barBottom);  // just below the bar
  const int settled = area->verticalScrollBar()->value();
  first->setFocus();  // far below the bar: nothing moves
  h.clock.forceFrame();
  EXPECT_EQ(area->verticalScrollBar()->value(), settled);
}

// The same inside the kit's own list view: its scroll position jumps by the covered height.
TEST(ScaffoldTest, FocusUnderTheBarScrollsAKitListView) {
  listtest::KeyedRows rows(100, 64, 64);  // outlives the list in the harness's window
  navtest::NavHarness h;
  h.host->hide();
  h.host->setAttribute(Qt::WA_DontShowOnScreen, false);
  auto* scaffold = new OrviaScaffold(h.host.get());
  const int barBottom = int(scaffold->contentTop());
  auto* list = new OrviaListView(rows);
  scaffold->setBody(list);
  scaffold->setGeometry(0, 0, 400, 600);
  scaffold->raise();
  // A control of a row, standing 20 below the page's top (under the bar).
  auto* field = new QLineEdit(list);
  auto* far = new QLineEdit(list);
  h.host->show();
  h.host->activateWindow();
  (void)QTest::qWaitForWindowActive(h.host.get(), 1000);
  list->layoutIfNeeded();
  field->setGeometry(10, 20 - list->mapTo(scaffold, QPoint()).y(), 200, 30);
  far->setGeometry(10, 400, 200, 30);
  far->show();
  field->show();
  far->setFocus();
  if (QApplication::focusWidget() != far) GTEST_SKIP() << "no focus on this platform";
  h.settle();
  list->position().jumpTo(500);
  const int fieldTop = field->mapTo(scaffold, QPoint()).y();
  ASSERT_LT(fieldTop, barBottom);
  field->setFocus();
  h.clock.forceFrame();
  EXPECT_DOUBLE_EQ(list->position().pixels(), 500 - (barBottom - fieldTop));
  far->setFocus();  // below the bar: nothing moves
  h.clock.forceFrame();
  EXPECT_DOUBLE_EQ(list->position().pixels(), 500 - (barBottom - fieldTop));
}

// Under the floating bottom bar (the dock's inset) the same: a control the page scrolled under
// it comes up just above it; one in plain sight or out of the page's sight stays put.
TEST(ScaffoldTest, FocusUnderTheBottomBarScrollsTheControlAboveIt) {
  auto* column = new QWidget;
  column->resize(400, 2000);
  auto* plain = new QLineEdit(column);
  plain->setGeometry(10, 300, 200, 30);
  auto* under = new QLineEdit(column);
  under->setGeometry(10, 560, 200, 30);  // the page is 600 high: under the dock's 90
  auto* far = new QLineEdit(column);
  far->setGeometry(10, 1500, 200, 30);
  ScrollPage page(column);
  auto& h = page.h;
  OrviaScaffold* scaffold = page.scaffold;
  constexpr int kDock = 90;
  Scope<BottomInset>::provide(h.host.get(), BottomInset{kDock});
  plain->setFocus();
  if (QApplication::focusWidget() != plain) GTEST_SKIP() << "no focus on this platform";
  h.clock.forceFrame();
  QScrollBar* bar = page.area->verticalScrollBar();
  ASSERT_EQ(bar->value(), 0) << "in plain sight: nothing moves";
  ASSERT_DOUBLE_EQ(scaffold->contentBottomCover(), kDock);
  const int coverTop = 600 - kDock;
  ASSERT_GT(under->mapTo(scaffold, QPoint(0, under->height())).y(), coverTop);
  under->setFocus();
  h.clock.forceFrame();
  EXPECT_EQ(under->mapTo(scaffold, QPoint(0, under->height())).y(), coverTop) << "just above the dock";
  const int settled = bar->value();
  EXPECT_GT(settled, 0);
  far->setFocus();  // out of the page's sight: left to the scroll area's own rules
  h.clock.forceFrame();
  EXPECT_EQ(bar->value(), settled);
  plain->setFocus();  // above, below the bar: stays
  h.clock.forceFrame();
  EXPECT_EQ(bar->value(), settled);
}

// A control that goes (its row built anew) leaves the keyboard resting on its container for a
// moment: the page does not jump to that container's top, which lies under the bar.
TEST(ScaffoldTest, TheKeyboardRestingOnAContainerMovesNoPage) {
  auto* column = new FocusRoot;  // as the kit's frame: Tab and a control that goes are the coordinator's
  column->resize(400, 2000);
  auto* block = new QWidget(column);
  block->setGeometry(0, 100, 400, 1200);
  auto* button = new QLineEdit(block);
  button->setGeometry(10, 500, 200, 30);
  ScrollPage page(column);
  auto& h = page.h;
  QScrollArea* area = page.area;
  FocusCoordinator::of(h.host.get());
  area->verticalScrollBar()->setValue(400);  // the block's top is far above, the field in sight
  button->setFocus();
  if (QApplication::focusWidget() != button) GTEST_SKIP() << "no focus on this platform";
  h.clock.forceFrame();
  ASSERT_EQ(area->verticalScrollBar()->value(), 400);
  button->hide();  // its row goes: hidden, then deleted
  EXPECT_EQ(QApplication::focusWidget(), block);
  EXPECT_TRUE(FocusCoordinator::isParked(block)) << "resting on its container";
  h.clock.forceFrame();
  h.clock.forceFrame();
  EXPECT_EQ(area->verticalScrollBar()->value(), 400);
}

}  // namespace
}  // namespace orvia
