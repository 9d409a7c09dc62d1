// Side, form and paged sheets, the sheet navigator lookups and the presentation choice.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainterPath>

#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/sheets/paged_sheet.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/sheets/side_sheet.h"
#include "orvia_ui/sheets/snap_sheet.h"
#include "orvia_ui/tests/sheets/sheet_test_support.h"

namespace orvia {
namespace {

using sheettest::SheetHarness;

TEST(SideSheet, WidthFollowsTheWindowWithinBounds) {
  struct Case {
    double window, panel;
  };
  for (const Case c : {Case{800, 360}, Case{1200, 480}, Case{2000, 560}}) {
    EXPECT_DOUBLE_EQ(ModalSideSheetRoute::widthFor(c.window), c.panel) << c.window;
  }
  SheetHarness h(QSize(300, 600));
  QWidget* page = h.navigator->current()->page();
  showModalSideSheet(page, [](QWidget* parent) { return new QLabel(QStringLiteral("side"), parent); }, std::nullopt,
                     QColor(0, 0, 0, 80));
  h.settle();
  auto* side = dynamic_cast<ModalSideSheetRoute*>(h.navigator->current());
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->viewport()->panel()->geometry(), QRect(0, 0, 300, 600));  // never wider than the window
  EXPECT_EQ(side->clipDetails(), QMarginsF(0, 0, 300, 0));
  EXPECT_EQ(SheetProvider::typeOf(side->viewport()->content()), SheetType::sideSheet);
  EXPECT_TRUE(h.navigator->routeAt(0)->box()->isVisible());  // the page stays under the scrim
}

TEST(SideSheet, SlidesInFromTheRightAndTheScrimPops) {
  SheetHarness h(QSize(1200, 800));
  RouteFuture<QVariant> result =
      showModalSideSheet(h.navigator->current()->page(), [](QWidget* parent) { return new QWidget(parent); },
                         std::nullopt, QColor(0, 0, 0, 80));
  auto* side = dynamic_cast<ModalSideSheetRoute*>(h.navigator->current());
  ASSERT_NE(side, nullptr);
  h.clock.pump();
  h.clock.pump(milliseconds(100));
  const int midX = side->viewport()->panel()->x();
  EXPECT_GT(midX, 1200 - 480);
  EXPECT_LT(midX, 1200);
  h.settle();
  EXPECT_EQ(side->viewport()->panel()->geometry(), QRect(720, 0, 480, 800));
  sheettest::sendSheetMouse(side->viewport(), QEvent::MouseButtonPress, QPointF(100, 100), 1000);
  h.settle();
  EXPECT_TRUE(result.isDone());
  EXPECT_EQ(h.navigator->depth(), 1);
}

TEST(FormSheet, CardIsAtMost440By720FortyFromTheEdges) {
  const QSizeF window(1000, 900), tall(440, 2000);
  EXPECT_EQ(FormSheetRoute::cardRect(window, FormSheetLayout::centered, tall), QRectF(280, 90, 440, 720));
  EXPECT_EQ(FormSheetRoute::cardRect(window, FormSheetLayout::bottomAligned, tall), QRectF(280, 172, 440, 720));
  EXPECT_EQ(FormSheetRoute::cardRect(window, FormSheetLayout::centered, QSizeF(440, 300)).height(), 300);
  EXPECT_STREQ(toString(FormSheetLayout::bottomAligned), "FormSheetLayout.bottomAligned");
  EXPECT_STREQ(toString(SheetType::formSheet), "SheetType.formSheet");
}

// A form sheet with a nested paged sheet: the scrim asks the paged sheet's dismiss callback.
TEST(FormSheet, ScrimAsksTheNestedPagedSheetFirst) {
  SheetHarness h(QSize(1000, 900));
  std::vector<bool> dismissals;
  auto route = std::make_unique<FormSheetRoute>(
      QColor(0, 0, 0, 80), QStringLiteral("Close"),
      [&](QWidget* parent) {
        return new NestedPagedSheet([](QWidget* p) { return new QLabel(QStringLiteral("first"), p); }, {},
                                    [&](bool pushed) {
                                      dismissals.push_back(pushed);
                                      return RouteFuture<bool>::ready(false);
                                    },
                                    parent);
      });
  FormSheetRoute* form = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  EXPECT_EQ(SheetProvider::typeOf(form->viewport()->card()->findChild<QLabel*>()), SheetType::formSheet);
  EXPECT_DOUBLE_EQ(PagedSheetRoute::cardRadiusOf(form->viewport()->card()->findChild<QLabel*>()), 34);
  sheettest::sendSheetMouse(form->viewport(), QEvent::MouseButtonPress, QPointF(10, 10), 1000);
  h.settle();
  EXPECT_EQ(dismissals, std::vector<bool>{false});
  EXPECT_EQ(h.navigator->depth(), 2);
}

// A form sheet comes as a centred dialog does: faded in and zoomed from 120 % on the alert
// spring over 404 ms, scrim included; popped half-way in it fades out at the scale it reached.
TEST(FormSheet, ComesAndGoesWithTheAlertMotion) {
  SheetHarness h(QSize(1000, 900));
  auto route = std::make_unique<FormSheetRoute>(QColor(0, 0, 0, 80), QStringLiteral("Close"), [](QWidget* parent) {
    auto* content = new QLabel(QStringLiteral("form"), parent);
    content->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    content->setMinimumHeight(300);
    return content;
  });
  FormSheetRoute* form = route.get();
  h.navigator->push(std::move(route));
  EXPECT_EQ(form->animation().duration(), milliseconds(404));
  for (int i = 0; i < 6; ++i) h.clock.pump(milliseconds(16));
  const double v = form->animation().value();
  ASSERT_GT(v, 0.05);
  ASSERT_LT(v, 0.95);
  RouteBox* box = form->box();
  EXPECT_NEAR(box->contentOpacity(), alertSpringCurve(v), 1e-9);
  EXPECT_NEAR(box->paintTransform().m11(), 1.2 - 0.2 * alertSpringCurve(v), 1e-9);
  // Scaled about the middle of the window.
  EXPECT_NEAR(box->paintTransform().map(QPointF(500, 450)).x(), 500, 1e-6);
  // The whole scaled card shows, its rounded clip included: a point of it outside the card's
  // own rectangle is drawn in the card's colour, not cut away to the scrim.
  {
    QWidget* card = form->viewport()->card();
    // While it moves the content stands on the box's stage; the box draws it transformed.
    const QRectF own(card->mapTo(box->stage(), QPoint(0, 0)), QSizeF(card->size()));
    const QRectF drawn = box->paintTransform().mapRect(own);
    ASSERT_LT(drawn.left() + 2, own.left());
    const QImage shot = h.host->grab().toImage();
    const auto at = [&](QPointF p) { return shot.pixelColor(box->mapTo(h.host.get(), p.toPoint())); };
    EXPECT_EQ(at(QPointF(drawn.left() + 2, drawn.center().y())), at(QPointF(drawn.center().x(), drawn.bottom() - 40)));
  }
  const double reached = box->paintTransform().m11();
  h.navigator->pop();
  for (int i = 0; i < 4; ++i) h.clock.pump(milliseconds(16));
  EXPECT_DOUBLE_EQ(box->paintTransform().m11(), reached);
  EXPECT_LT(box->contentOpacity(), alertSpringCurve(v));
  h.settle();
  EXPECT_EQ(h.navigator->depth(), 1);
}

// The form sheet's card has the kit's rounded-superellipse corners, not circular ones: its
// corner is drawn as the superellipse outline covers it.
TEST(FormSheet, TheCardHasSuperellipseCorners) {
  SheetHarness h(QSize(1000, 900));
  auto route = std::make_unique<FormSheetRoute>(
      QColor(0, 0, 0, 0), QStringLiteral("Close"),
      [](QWidget* parent) {
        auto* content = new QWidget(parent);
        content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        return content;
      },
      FormSheetLayout::centered, QColor(255, 0, 0));
  FormSheetRoute* form = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  QWidget* card = form->viewport()->card();
  const QImage shot = card->grab().toImage();
  ASSERT_TRUE(shot.hasAlphaChannel());
  const QRectF bounds(QPointF(0, 0), QSizeF(card->size()));
  QPainterPath circular;
  circular.addRoundedRect(bounds, 34, 34);
  const int toSuper = sheettest::outlineError(shot, AppShape::all(34).toPath(bounds), 80);
  const int toCircle = sheettest::outlineError(shot, circular, 80);
  EXPECT_LT(toSuper * 2, toCircle) << toSuper << " " << toCircle;
}

// A bottom sheet is cut to the same outline, with its own top and bottom radii.
TEST(SnapSheetSurface, IsCutToTheSuperellipseOutline) {
  SheetHarness h;
  auto route = std::make_unique<SnapSheetRoute>(
      [](QWidget* parent, SheetScrollController*) -> QWidget* {
        auto* content = new QWidget(parent);
        content->setAutoFillBackground(true);
        return content;
      },
      QColor(0, 0, 0, 0), QStringLiteral("Close"));
  SnapSheetRoute* sheet = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  SnapSheetSurface* surface = sheet->viewport()->surface();
  const SheetRadius r = surface->radius();
  ASSERT_GT(r.top, 20);
  const QImage shot = surface->grab().toImage();
  ASSERT_TRUE(shot.hasAlphaChannel());
  const QRectF bounds(QPointF(0, 0), QSizeF(surface->size()));
  const QPainterPath super = AppShape::vertical(r.top, r.bottom).toPath(bounds);
  QPainterPath circular;
  circular.addRoundedRect(bounds, r.top, r.top);
  const int side = int(r.top) * 2;
  const int toSuper = sheettest::outlineError(shot, super, side);
  const int toCircle = sheettest::outlineError(shot, circular, side);
  EXPECT_LT(toSuper * 2, toCircle) << toSuper << " " << toCircle;
}

// A sheet that springs past its lowest stop on the way down shows the undershoot: its top edge
// follows the sheet's height while its foot stays where it rests.
TEST(SnapSheetViewport, AnUndershootBelowTheLowestStopShows) {
  SheetHarness h;
  auto route = std::make_unique<SnapSheetRoute>(
      [](QWidget* parent, SheetScrollController*) -> QWidget* { return new QWidget(parent); }, QColor(0, 0, 0, 0),
      QStringLiteral("Close"), SnapSheetOptions{.initiallyExpanded = true});
  SnapSheetRoute* sheet = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  SheetModel* model = sheet->model();
  const double lowest = model->minHeight();
  ASSERT_GT(model->height(), lowest + 100);
  model->fingerDown();
  model->dragBy(-100, true);
  model->dragEnd(-2000);
  double deepest = lowest;
  QRect atDeepest;
  for (int i = 0; i < 60; ++i) {
    h.clock.pump(milliseconds(16));
    if (model->height() < deepest) {
      deepest = model->height();
      atDeepest = sheet->viewport()->surface()->geometry();
    }
  }
  ASSERT_LT(deepest, lowest - 1);
  h.settle();
  const QRect resting = sheet->viewport()->surface()->geometry();
  ASSERT_NEAR(resting.top(), sheet->viewport()->height() - lowest, 1);
  EXPECT_NEAR(atDeepest.top(), resting.top() + (lowest - deepest), 1);
  EXPECT_EQ(atDeepest.bottom(), resting.bottom());
}

// Pages pushed inside a sheet move as cards with the sheet's corners.
TEST(PagedSheetRoute, ThePageCardTakesTheSheetsCorners) {
  {
    SheetHarness h(QSize(1000, 900));
    NestedPagedSheet* paged = nullptr;
    auto route = std::make_unique<FormSheetRoute>(QColor(0, 0, 0, 80), QStringLiteral("Close"), [&](QWidget* parent) {
      paged = new NestedPagedSheet([](QWidget* p) { return new QLabel(QStringLiteral("first"), p); }, {}, {}, parent);
      return paged;
    });
    h.navigator->push(std::move(route));
    h.settle();
    auto* page = dynamic_cast<CardPageRoute*>(paged->pages()->current());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cornerRadius(), (shapes::CornerRadii{34, 34, 34, 34}));
  }
  SheetHarness b;
  NestedPagedSheet* inBottom = nullptr;
  auto sheet = std::make_unique<SnapSheetRoute>(
      [&](QWidget* parent, SheetScrollController*) -> QWidget* {
        inBottom = new NestedPagedSheet([](QWidget* p) { return new QLabel(QStringLiteral("first"), p); }, {}, {}, parent);
        return inBottom;
      },
      QColor(0, 0, 0, 80), QStringLiteral("Close"));
  b.navigator->push(std::move(sheet));
  b.settle();
  auto* bottomPage = dynamic_cast<CardPageRoute*>(inBottom->pages()->current());
  ASSERT_NE(bottomPage, nullptr);
  const SheetRadius corners = SheetCornersScope::maybeOf(inBottom).value_or(SheetRadius{});
  EXPECT_EQ(bottomPage->cornerRadius(), (shapes::CornerRadii{corners.top, corners.top, corners.bottom, corners.bottom}));
  EXPECT_GT(corners.top, 0);
}

// A page of a fixed content height that can grow later.
class SizedFormPage : public QWidget {
 public:
  SizedFormPage(int height, QWidget* parent) : QWidget(parent), height_(height) {}
  void setContentHeight(int height) {
    height_ = height;
    updateGeometry();
  }
  QSize sizeHint() const override { return QSize(440, height_); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return height_; }

 private:
  int height_;
};

// The card of a form sheet around a paged sheet is as large as the page shown: laid out at
// once from the first page, following a push and a pop, a page that grows later, and held to
// 720 for a page taller than that.
TEST(FormSheet, ACardAroundAPagedSheetTakesTheSizeOfThePageShown) {
  SheetHarness h(QSize(1000, 900));
  NestedPagedSheet* paged = nullptr;
  SizedFormPage* first = nullptr;
  auto route = std::make_unique<FormSheetRoute>(QColor(0, 0, 0, 80), QStringLiteral("Close"), [&](QWidget* parent) {
    paged = new NestedPagedSheet(
        [&](QWidget* p) {
          first = new SizedFormPage(420, p);
          return first;
        },
        {}, {}, parent);
    return paged;
  });
  FormSheetRoute* form = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  QWidget* card = form->viewport()->card();
  EXPECT_EQ(card->geometry(), QRect(280, 240, 440, 420));
  EXPECT_EQ(paged->geometry(), QRect(0, 0, 440, 420));
  EXPECT_EQ(paged->resizable()->size(), QSize(440, 420));
  EXPECT_EQ(first->size(), QSize(440, 720));  // laid out within the largest card, shown cut to its content

  // A later change of the page's content resizes the card at once.
  first->setContentHeight(500);
  QCoreApplication::sendPostedEvents();
  h.settle();
  EXPECT_EQ(card->geometry(), QRect(280, 200, 440, 500));

  // A pushed page moves the card to its size along the push, and back along the pop.
  showInSheet([](QWidget* p) { return new SizedFormPage(200, p); }, first);
  h.clock.pump();
  for (int i = 0; i < 6; ++i) h.clock.pump(milliseconds(16));
  EXPECT_LT(card->height(), 500);
  EXPECT_GT(card->height(), 200);
  h.settle();
  EXPECT_EQ(card->geometry(), QRect(280, 350, 440, 200));
  paged->handlePop();
  h.settle();
  EXPECT_EQ(card->geometry(), QRect(280, 200, 440, 500));

  first->setContentHeight(2000);
  QCoreApplication::sendPostedEvents();
  h.settle();
  EXPECT_EQ(card->geometry(), QRect(280, 90, 440, 720));
}

struct PagedRig {
  SheetHarness h;
  NestedPagedSheet* paged = nullptr;
  int closes = 0;
  explicit PagedRig(bool withOnClose) {
    h.navigator->push(std::make_unique<SnapSheetRoute>(
        [this, withOnClose](QWidget* parent, SheetScrollController*) {
          std::function<void()> onClose;
          if (withOnClose) onClose = [this]() { ++closes; };
          paged = new NestedPagedSheet([](QWidget* p) { return new QLabel(QStringLiteral("first"), p); }, onClose, {},
                                       parent);
          return paged;
        },
        QColor(0, 0, 0, 80), QStringLiteral("Close"), SnapSheetOptions{}));
    h.settle();
  }
};

TEST(NestedPagedSheet, BackPopsAPushedPageThenClosesOrRunsOnClose) {
  for (bool withOnClose : {false, true}) {
    PagedRig rig(withOnClose);
    QWidget* first = rig.paged->pages()->current()->page();
    EXPECT_TRUE(isSheetPage(first));
    EXPECT_EQ(sheetNavigatorOf(first), rig.h.navigator);
    showInSheet([](QWidget* p) { return new QLabel(QStringLiteral("second"), p); }, first);
    rig.h.settle();
    ASSERT_EQ(rig.paged->pages()->depth(), 2);
    EXPECT_TRUE(rig.paged->hasPushedPages());
    rig.h.navigator->maybePop();  // the back action on the sheet's route
    rig.h.settle();
    EXPECT_EQ(rig.paged->pages()->depth(), 1);
    EXPECT_EQ(rig.h.navigator->depth(), 2);
    rig.h.navigator->maybePop();
    rig.h.settle();
    EXPECT_EQ(rig.closes, withOnClose ? 1 : 0);
    EXPECT_EQ(rig.h.navigator->depth(), withOnClose ? 2 : 1);
  }
}

// The kit's context pop: a page inside a paged sheet pops that page, the first page closes the
// sheet; outside any sheet it pops the nearest navigator.
TEST(NestedPagedSheet, SafeNestedPopRespectsTheSheetsOwnPages) {
  PagedRig rig(false);
  QWidget* first = rig.paged->pages()->current()->page();
  EXPECT_TRUE(isInCompactSheet(first));
  showInSheet([](QWidget* p) { return new QLabel(QStringLiteral("second"), p); }, first);
  rig.h.settle();
  safeNestedPop(rig.paged->pages()->current()->page());
  rig.h.settle();
  EXPECT_EQ(rig.paged->pages()->depth(), 1);
  EXPECT_EQ(rig.h.navigator->depth(), 2);
  safeNestedPop(first);
  rig.h.settle();
  EXPECT_EQ(rig.h.navigator->depth(), 1);

  QWidget* home = rig.h.navigator->current()->page();
  EXPECT_FALSE(isInCompactSheet(home));
  rig.h.navigator->push(std::make_unique<CardPageRoute>([](QWidget* p) { return new QLabel(QStringLiteral("page"), p); }));
  rig.h.settle();
  safeNestedPop(rig.h.navigator->current()->page());
  rig.h.settle();
  EXPECT_EQ(rig.h.navigator->depth(), 1);
}

TEST(NestedPagedSheet, ScrimWithoutOnDismissClosesTheSheet) {
  PagedRig rig(false);
  auto* sheet = dynamic_cast<SnapSheetRoute*>(rig.h.navigator->current());
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->dismissSlot()->value());
  sheettest::sendSheetMouse(sheet->viewport(), QEvent::MouseButtonPress, QPointF(200, 10), 1000);
  rig.h.settle();
  EXPECT_EQ(rig.h.navigator->depth(), 1);
}

// In a side sheet a paged sheet shorter than the panel sits at its foot; a tap above it
// dismisses the sheet (through onDismiss when given), a tap on it does not.
TEST(NestedPagedSheet, InASideSheetItSitsAtTheFootAndATapAboveDismisses) {
  for (const bool withOnDismiss : {false, true}) {
    SheetHarness h(QSize(1200, 800));
    NestedPagedSheet* paged = nullptr;
    int dismissals = 0;
    std::function<RouteFuture<bool>(bool)> onDismiss;
    if (withOnDismiss) {
      onDismiss = [&](bool) {
        ++dismissals;
        return RouteFuture<bool>::ready(false);
      };
    }
    showModalSideSheet(
        h.navigator->current()->page(),
        [&](QWidget* parent) {
          paged = new NestedPagedSheet([](QWidget* p) { return new SizedFormPage(300, p); }, {}, onDismiss, parent);
          return paged;
        },
        std::nullopt, QColor(0, 0, 0, 80));
    h.settle();
    ASSERT_NE(paged, nullptr);
    ASSERT_EQ(paged->height(), 800);
    EXPECT_EQ(paged->resizable()->geometry(), QRect(0, 500, paged->width(), 300)) << withOnDismiss;
    const auto tap = [&](QPointF at) {
      sheettest::sendSheetMouse(paged, QEvent::MouseButtonPress, at, 1000);
      sheettest::sendSheetMouse(paged, QEvent::MouseButtonRelease, at, 1050, Qt::NoButton);
      h.settle();
    };
    tap(QPointF(100, 600));
    EXPECT_EQ(h.navigator->depth(), 2);
    tap(QPointF(100, 200));
    EXPECT_EQ(h.navigator->depth(), withOnDismiss ? 2 : 1);
    EXPECT_EQ(dismissals, withOnDismiss ? 1 : 0);
  }
}

TEST(SheetNavigator, LookupsOutsideAnyNavigatorAndCover) {
  QWidget lone;
  EXPECT_FALSE(isSheetPage(&lone));
  EXPECT_EQ(sheetNavigatorOf(&lone), nullptr);
  EXPECT_DOUBLE_EQ(sheetCoverOf(&lone), 0.0);
  SheetHarness h;
  QWidget* home = h.navigator->current()->page();
  h.navigator->push(std::make_unique<SnapSheetRoute>(
      [](QWidget* parent, SheetScrollController*) { return new QWidget(parent); }, QColor(0, 0, 0, 80),
      QStringLiteral("Close"), SnapSheetOptions{}));
  h.settle();
  EXPECT_DOUBLE_EQ(sheetCoverOf(home), 1.0);
  h.navigator->pop();
  h.settle();
  EXPECT_DOUBLE_EQ(sheetCoverOf(home), 0.0);
}

TEST(SheetNavigator, ScrimFadesOutAtTheEnds) {
  const QGradientStops stops = floatingHeaderScrim(QColor(10, 20, 30), 0.5, 0, 100);
  ASSERT_EQ(stops.size(), 10);
  EXPECT_DOUBLE_EQ(stops[0].first, 0.0);
  EXPECT_NEAR(stops[0].second.alphaF(), 0.9, 0.01);
  EXPECT_DOUBLE_EQ(stops[1].first, 0.5);
  EXPECT_NEAR(stops[1].second.alphaF(), 0.9, 0.01);
  EXPECT_DOUBLE_EQ(stops[9].first, 1.0);
  EXPECT_EQ(stops[9].second.alpha(), 0);
  EXPECT_EQ(stops[5].second.red(), 10);
}

TEST(SheetPresentation, MobileOpensABottomSheetDesktopASideSheet) {
  for (bool mobile : {true, false}) {
    SheetHarness h;
    ViewScope::provide(h.host.get(), ViewFacts{QSizeF(400, 800), mobile, {}});
    QWidget* page = h.navigator->current()->page();
    showSheet([](QWidget* p) { return new QLabel(QStringLiteral("x"), p); }, page);
    h.settle();
    Route* top = h.navigator->current();
    if (mobile) {
      auto* snap = dynamic_cast<SnapSheetRoute*>(top);
      ASSERT_NE(snap, nullptr);
      EXPECT_TRUE(snap->options().fitsContent);
      EXPECT_DOUBLE_EQ(snap->model()->height(), 450);  // a short content rests at the first detent
    } else {
      EXPECT_NE(dynamic_cast<ModalSideSheetRoute*>(top), nullptr);
    }
    showFormSheet([](QWidget* p) { return new QLabel(QStringLiteral("y"), p); }, page);
    h.settle();
    if (mobile) EXPECT_NE(dynamic_cast<SnapSheetRoute*>(h.navigator->current()), nullptr);
    else EXPECT_NE(dynamic_cast<FormSheetRoute*>(h.navigator->current()), nullptr);
  }
}

TEST(SheetPresentation, ExtendForceFullIsAPageAndPlainControllersStartAtTheirOffset) {
  SheetHarness h;
  ViewScope::provide(h.host.get(), ViewFacts{QSizeF(400, 800), false, {}});
  QLabel* content = nullptr;
  showExtend(h.navigator->current()->page(), [&](QWidget* p) { return content = new QLabel(QStringLiteral("x"), p); },
             ExtendProps{true});
  h.settle();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(SheetProvider::typeOf(content), SheetType::page);
  auto plain = sheetScrollController(content, 120);
  EXPECT_EQ(plain->model(), nullptr);
  sheettest::SheetTestScrollPane pane(1000, plain.get(), content);
  pane.resize(100, 200);
  plain->attach(&pane, pane.position());
  EXPECT_DOUBLE_EQ(pane.position().pixels(), 120);
}

}  // namespace
}  // namespace orvia
