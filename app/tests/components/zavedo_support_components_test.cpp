// The desktop form's listing and the reply preview card's placement, texts and presence.

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "base/completion.h"
#include "components/components_test_support.h"
#include "components/zavedo_desktop_form.h"
#include "components/zavedo_support_notification.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "state/providers/runtime_providers.h"

namespace veldra {
namespace zavedo_support_components_test {

// A window with a navigator whose first page stands for the dashboard page.
struct FormRig {
  // Declared first and so destroyed last: the override and the host both refer to this clock.
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  // False keeps animations on, so a route needs pumped frames to come in or go out.
  orvia::ScopedAnimationsDisabled animations{false};
  QWidget host;
  orvia::Navigator* navigator = nullptr;
  // Becomes null by itself when the page widget is deleted, so a page lookup that returns it gives
  // no dangling pointer.
  QPointer<QWidget> dashboard;
  state::Container c;
  FormRig() {
    orvia::setFrameClockOf(&host, &clock);
    test::installComponentTexts(&host);
    host.resize(1280, 800);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    navigator = new orvia::Navigator(&host);
    navigator->setGeometry(host.rect());
    host.show();
    // The builder stores the page it makes in dashboard; pumping until idle then finishes the
    // entry, so open() finds a mounted, settled page.
    navigator->push(std::make_unique<orvia::CardPageRoute>([this](QWidget* parent) {
      dashboard = new QWidget(parent);
      return dashboard.data();
    }));
    clock.pumpUntilIdle();
  }
  // The lookup is global and a test's own captures its rig by reference, so it must be cleared
  // before the rig goes.
  ~FormRig() { setPageElementLookup({}); }
  // Starts show() without waiting for it, since it ends only once the form has gone; shown records
  // that end. The frames pumped here bring the form to rest before the test touches it.
  std::shared_ptr<ZAvedoDesktopForm> open(Completion<>& shown) {
    auto form = ZAvedoDesktopForm::create(c, dashboard, [](QWidget* parent) { return new QWidget(parent); });
    shown = Completion<>::from(form->show());
    clock.pumpUntilIdle();
    return form;
  }
};

TEST(ZAvedoDesktopForm, AFormBelongsToTheShownPageOnlyWhenThatPageIsMounted) {
  FormRig rig;
  // No home page answers for the shown page: the form is listed but belongs to no page.
  Completion<> shown;
  auto loose = rig.open(shown);
  EXPECT_EQ(loose->pageLabel(), std::nullopt);
  ASSERT_EQ(ZAvedoDesktopForm::openForms().size(), 1u);
  EXPECT_EQ(ZAvedoDesktopForm::openFormOf(PageLabel::dashboard), nullptr);
  // dismiss() only begins the closing; the frames pumped next carry it through, and shown is done
  // after them.
  loose->dismiss();
  rig.clock.pumpUntilIdle();
  EXPECT_TRUE(shown.isDone());
  EXPECT_TRUE(ZAvedoDesktopForm::openForms().empty());
}

TEST(ZAvedoDesktopForm, TheLaterOfTwoFormsIsThePagesFormUntilItCloses) {
  FormRig rig;
  // Answers for the dashboard alone and gives null for other labels. It must be set before the
  // forms open for them to belong to the page.
  setPageElementLookup([&](PageLabel label) { return label == PageLabel::dashboard ? rig.dashboard.data() : nullptr; });
  int changes = 0;
  Subscription listening = ZAvedoDesktopForm::listenOpenForms([&] { ++changes; });
  Completion<> firstShown, secondShown;
  auto first = rig.open(firstShown);
  auto second = rig.open(secondShown);
  EXPECT_EQ(first->pageLabel(), PageLabel::dashboard);
  EXPECT_EQ(ZAvedoDesktopForm::openForms().size(), 2u);
  EXPECT_EQ(ZAvedoDesktopForm::openFormOf(PageLabel::dashboard), second);
  // The earlier form is not the current route: an outside dismissal leaves it alone.
  first->dismiss();
  rig.clock.pumpUntilIdle();
  EXPECT_FALSE(firstShown.isDone());
  second->dismiss();
  rig.clock.pumpUntilIdle();
  EXPECT_TRUE(secondShown.isDone());
  EXPECT_EQ(ZAvedoDesktopForm::openFormOf(PageLabel::dashboard), first);
  // A route removed without a pop still leaves the list once it has gone.
  rig.navigator->removeRoutes({rig.navigator->current()});
  rig.clock.pumpUntilIdle();
  EXPECT_TRUE(firstShown.isDone());
  EXPECT_TRUE(ZAvedoDesktopForm::openForms().empty());
  // Two openings and two closings make four; the dismissal that was ignored adds none.
  EXPECT_EQ(changes, 4);
}

// The desktop form's motion offset: none asks for the sheet's own motion; the slide eases out.
TEST(ZAvedoDesktopFormMotion, AlertMotionSlideAndReducedMotion) {
  // The arguments are slide, reduced motion and progress. No value differs from 0.0: the first
  // leaves the motion to the sheet, the second is a slide already in place.
  EXPECT_EQ(zavedoDesktopFormOffset(false, false, 0.5), std::nullopt) << "the form sheet's own motion";
  EXPECT_EQ(zavedoDesktopFormOffset(true, true, 0.0), 0.0) << "reduced motion shows it at once";
  EXPECT_DOUBLE_EQ(*zavedoDesktopFormOffset(true, false, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(*zavedoDesktopFormOffset(true, false, 1.0), 0.0);
  // Half way the cubic has covered 1 - 0.5^3 = 0.875 of the path, so 0.125 is left; a linear slide
  // would have 0.5 left.
  EXPECT_NEAR(*zavedoDesktopFormOffset(true, false, 0.5), 0.125, 1e-3) << "ease-out cubic, not linear";
}

// A form of some height, as the plan detail is.
class TallContent : public QWidget {
 public:
  using QWidget::QWidget;
  // A plain QWidget has an invalid size hint, which gives a layout no height to work from.
  QSize sizeHint() const override { return QSize(400, 320); }
};

// The route itself moves: a slide-up form is drawn one eased share of its height below its
// place while its route animates in and out, and stands in place once settled; without the
// slide, or with reduced motion, it is never moved.
TEST(ZAvedoDesktopForm, ASlideUpFormRisesAlongItsRoutesAnimation) {
  struct Case {
    const char* name;
    bool slide;
    bool reduced;
  };
  for (const Case& k : {Case{"slide", true, false}, Case{"no slide", false, false}, Case{"slide, reduced motion", true, true}}) {
    FormRig rig;
    // Overrides the rig's setting for this case and, being declared later, is undone before the
    // rig goes.
    orvia::ScopedAnimationsDisabled motion(k.reduced);
    auto form = ZAvedoDesktopForm::create(rig.c, rig.dashboard, [](QWidget* parent) { return new TallContent(parent); }, k.slide);
    EXPECT_EQ(form->slideFromBottom(), k.slide) << k.name;
    // The rig's open() is not used here: it would pump the entry to its end, and the frames in
    // between are what this test looks at.
    auto shown = Completion<>::from(form->show());
    orvia::Route* route = form->route();
    ASSERT_NE(route, nullptr) << k.name;
    int frames = 0;
    bool movedMidway = false;
    // At most 200 frames of 16 ms, about 3.2 seconds: an animation that never settles fails the
    // checks below instead of hanging the test.
    while (rig.clock.pump(orvia::Duration(std::chrono::milliseconds(16))) && ++frames < 200) {
      const double t = route->animation().value();
      // Close to either end the shift may be too small to tell from none, so only the middle of
      // the animation is judged.
      if (t <= 0.05 || t >= 0.95) continue;
      const double dy = route->box()->paintTransform().dy();
      if (route->box()->isTransformed()) {
        movedMidway = true;
        // For a box 320 high at progress 0.5 the shift is 0.125 * 320 = 40 pixels downwards; one
        // pixel of difference is allowed.
        EXPECT_NEAR(dy, *zavedoDesktopFormOffset(true, false, t) * route->box()->height(), 1.0) << k.name << " at " << t;
      }
    }
    // True for the first case only: the second has no slide and the third has its motion reduced.
    EXPECT_EQ(movedMidway, k.slide && !k.reduced) << k.name;
    EXPECT_FALSE(route->box()->isTransformed()) << k.name << ": settled in place";
    EXPECT_DOUBLE_EQ(route->animation().value(), 1.0) << k.name;

    form->dismiss();
    bool movedOut = false;
    for (int i = 0; i < 200 && !shown.isDone(); ++i) {
      rig.clock.pump(orvia::Duration(std::chrono::milliseconds(16)));
      // The route is read only while the form is still closing, so shown is asked first; its box
      // may already be gone by then and is checked too.
      if (!shown.isDone() && route->box() && route->box()->isTransformed()) movedOut = true;
    }
    rig.clock.pumpUntilIdle();
    EXPECT_TRUE(shown.isDone()) << k.name;
    EXPECT_EQ(movedOut, k.slide && !k.reduced) << k.name << ": back out the same way";
  }
}

TEST(SupportPreviewCard, PlacementFollowsTheAnchorWithinTheMargins) {
  struct Case {
    const char* name;
    QRectF anchor;
    QSizeF overlay;
    QMarginsF padding;
    SupportCardPlace expected;
  };
  // The expected values are left, top and width. First row: right edge 940 - 216 = 724, top 50 + 8
  // = 58. Second: 20 less two margins of 12 is below zero, so the width is 0. Third: 50 - 216 is
  // negative, so the left stays at 12. Fourth: margins grow to 12 + 8 = 20, so the left is 400 -
  // 20 - 216 = 164, and the top is 30 + 8 = 38 because the anchor's 4 + 8 is higher up.
  const Case cases[] = {
      {"wide window: full width, right edges aligned", QRectF(900, 10, 40, 40), QSizeF(1280, 800), {}, {724, 58, 216}},
      {"narrow window: no room at all", QRectF(0, 0, 10, 10), QSizeF(20, 800), {}, {12, 18, 0}},
      {"anchor near the left edge stays at the margin", QRectF(10, 10, 40, 40), QSizeF(1280, 800), {}, {12, 58, 216}},
      {"paddings widen the margins and lower the top", QRectF(900, 0, 40, 4), QSizeF(400, 800), QMarginsF(8, 30, 8, 0),
       {164, 38, 216}},
  };
  for (const Case& c : cases) EXPECT_EQ(placeSupportPreviewCard(c.anchor, c.overlay, c.padding), c.expected) << c.name;
}

TEST(SupportPreviewCard, TextsShowTheReplyStartAndTheSender) {
  ZAvedoSupportPreview p;
  // The name is still empty, which is when the general title stands in. The same preview is
  // changed step by step, so earlier settings carry over to later checks.
  p.text = QStringLiteral("Hello");
  EXPECT_EQ(supportPreviewTitle(p), QStringLiteral("Online support"));
  EXPECT_EQ(supportPreviewBody(p), QStringLiteral("Hello"));
  p.truncated = true;
  p.name = QStringLiteral("Ada");
  EXPECT_EQ(supportPreviewTitle(p), QStringLiteral("Ada"));
  EXPECT_EQ(supportPreviewBody(p), QStringLiteral("Hello..."));
  // The attachment's text takes the place of "Hello", and as truncated is still set it too ends in
  // dots.
  p.attachment = true;
  EXPECT_EQ(supportPreviewBody(p), QStringLiteral("Attac..."));
}

TEST(ZAvedoSupportNotification, TheCardComesAfterTheFrameAndDismissingReachesTheCaller) {
  // No fake clock here: animations are off and the waits below run the real event loop.
  orvia::ScopedAnimationsDisabled animations{true};
  QWidget window;
  test::installComponentTexts(&window);
  window.resize(400, 800);
  window.setAttribute(Qt::WA_DontShowOnScreen);
  int opens = 0, dismissals = 0;
  auto* button = new QWidget;
  auto* notification = new ZAvedoSupportNotification(button, [&] { ++opens; }, [&] { ++dismissals; }, &window);
  notification->setGeometry(340, 20, 44, 44);
  window.show();
  ZAvedoSupportPreview p;
  p.text = QStringLiteral("Hi");
  notification->setPreview(p);
  EXPECT_EQ(notification->card(), nullptr) << "shown after the current frame";
  ASSERT_TRUE(QTest::qWaitFor([&] { return notification->card() != nullptr; }, 2000));
  SupportPreviewCard* card = notification->card();
  // The card is a child of the window, not of the 44 pixel wide notification, which would clip it.
  EXPECT_EQ(card->parentWidget(), &window);
  // Its right edge lines up with the button's, 8 below it.
  EXPECT_NEAR(card->geometry().right() - 14 + 1, 384, 1);
  // A new preview rebuilds the same card.
  p.text = QStringLiteral("Again");
  notification->setPreview(p);
  EXPECT_EQ(notification->card(), card);
  EXPECT_EQ(card->preview().text, QStringLiteral("Again"));
  // Closing only tells the caller. The card stays until the caller sets an empty preview, so it
  // can still be pressed below.
  QTest::mouseClick(card->closeButton(), Qt::LeftButton);
  EXPECT_EQ(dismissals, 1);
  QTest::mouseClick(card->pressSurface(), Qt::LeftButton, {}, QPoint(20, 20));
  // One opening after two clicks: the click on the close button did not count as a press on the
  // card.
  EXPECT_EQ(opens, 1);
  notification->setPreview(std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return notification->card() == nullptr; }, 2000));
}

}  // namespace zavedo_support_components_test
}  // namespace veldra
