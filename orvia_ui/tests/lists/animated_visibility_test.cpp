/*
 * Checks AnimatedVisibility, a box that holds its piece while shown and lets go of it once the
 * hiding motion has ended. The tests flip setShown, pump a fake clock, and look at the presented
 * child, the box's size hint, its input and accessibility state, and real screen pixels. Input and
 * assistive technology are cut off as soon as hiding starts, while the piece itself leaves later,
 * so the checks before and after the frames differ on purpose.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QScreen>

#include "orvia_ui/lists/animated_visibility.h"
#include "orvia_ui/runtime/accessible_node.h"
#include "orvia_ui/runtime/fake_frame_clock.h"

namespace orvia {
namespace {

// The size hint is what the box reports when fully shown, 200 by 80; an empty box reports 0 by 0.
class VisibilityPiece : public QWidget {
 public:
  QSize sizeHint() const override { return {200, 80}; }
};

// The box covers y 200 to 280 of the host. As members die in reverse order, the host and its
// children go before the clock override and the clock.
struct VisibilityRig {
  explicit VisibilityRig(bool visible) : override(clock) {
    piece = new VisibilityPiece;
    box = new AnimatedVisibility(piece, visible, VisibilityMotion::bottomNavigation, &host);
    host.resize(400, 300);
    box->setGeometry(0, 200, 400, 80);
    host.show();
  }
  // The tests take 30 frames (480 ms) as enough to end a motion and 6 frames (96 ms) as a point
  // inside it.
  void frames(int n) {
    for (int i = 0; i < n; ++i) clock.pump(std::chrono::milliseconds(16));
  }
  FakeFrameClock clock;
  FrameClockOverride override;
  QWidget host;
  VisibilityPiece* piece;
  AnimatedVisibility* box;
};

TEST(AnimatedVisibility, CreatedHiddenHasNothingAndNoMotion) {
  VisibilityRig rig(false);
  EXPECT_EQ(rig.box->presentedChild(), nullptr);
  EXPECT_FALSE(rig.piece->isVisible());
  EXPECT_FALSE(rig.box->controller().isAnimating());
  EXPECT_EQ(rig.box->sizeHint(), QSize(0, 0));
  rig.box->setShown(true);
  // The piece is presented as soon as setShown is called, before any frame has run.
  EXPECT_EQ(rig.box->presentedChild(), rig.piece);
  rig.frames(30);
  EXPECT_DOUBLE_EQ(rig.box->value(), 1.0);
  EXPECT_EQ(rig.box->sizeHint(), QSize(200, 80));
  EXPECT_EQ(rig.piece->geometry().top(), 0);
}

// A page under the box, painted again by the test; and a piece that shows.
class UnderPage : public QWidget {
 public:
  using QWidget::QWidget;
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
  QColor colour = Qt::white;
};
class ShownPiece : public VisibilityPiece {
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::darkBlue); }
};
struct PaintCount : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    // Returning false afterwards lets the paint event go on to the box, so counting does not
    // change what is drawn.
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(AnimatedVisibility, AnEmptyBoxIsNotPaintedForWhatRepaintsUnderIt) {
  FakeFrameClock clock;
  FrameClockOverride override(clock);
  QWidget host;
  host.resize(400, 300);
  auto* page = new UnderPage(&host);
  page->setGeometry(host.rect());
  auto* piece = new ShownPiece;
  auto* box = new AnimatedVisibility(piece, false, VisibilityMotion::bottomNavigation, &host);
  box->setGeometry(0, 200, 400, 80);
  host.show();
  PaintCount boxPaints;
  box->installEventFilter(&boxPaints);
  // Pumping the clock alone moves the animation but paints nothing; the posted and pending Qt
  // events have to run as well for repaints to reach the screen.
  const auto settle = [&] {
    for (int i = 0; i < 40; ++i) {
      clock.pump(std::chrono::milliseconds(16));
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  };
  // The grab shows what earlier repaints left on the screen, while rendered draws the host anew. A
  // region that was not refreshed makes the two differ.
  const auto screen = [&] { return host.screen()->grabWindow(host.winId()).toImage(); };
  const auto rendered = [&] {
    // QImage equality compares size and format too, so the image is sized in device pixels and has
    // no alpha channel.
    QImage image(host.size() * host.devicePixelRatioF(), QImage::Format_RGB32);
    image.setDevicePixelRatio(host.devicePixelRatioF());
    host.render(&image);
    return image;
  };
  settle();
  const auto repaintPage = [&](QColor c) {
    page->colour = c;
    page->update();
    settle();
  };
  // Paints from the first showing are not of interest, so the count starts again once the window
  // has settled.
  boxPaints.paints = 0;
  repaintPage(Qt::yellow);
  EXPECT_EQ(boxPaints.paints, 0);
  EXPECT_EQ(screen(), rendered());
  // Shown, it paints its piece; hidden again, the piece's place shows the page.
  box->setShown(true);
  settle();
  EXPECT_GT(boxPaints.paints, 0);
  // The box starts at y 200, so with one device pixel per logical pixel this point lies at (10,
  // 50) inside it.
  EXPECT_EQ(screen().pixelColor(10, 250), QColor(Qt::darkBlue));
  box->setShown(false);
  settle();
  EXPECT_EQ(screen(), rendered());
  EXPECT_EQ(screen().pixelColor(10, 250), QColor(Qt::yellow));
  boxPaints.paints = 0;
  repaintPage(Qt::green);
  EXPECT_EQ(boxPaints.paints, 0);
  EXPECT_EQ(screen().pixelColor(10, 250), QColor(Qt::green));
}

// Empty, the box is out of the window's tree (Qt walks the whole window for a repaint under any
// shown see-through widget); the owner's own show and hide still hold.
TEST(AnimatedVisibility, AnEmptyBoxLeavesTheTreeAndTheOwnersShowAndHideHold) {
  QWidget shownHost;
  shownHost.show();
  auto* late = new AnimatedVisibility(new VisibilityPiece, false, VisibilityMotion::bottomNavigation, &shownHost);
  late->show();  // a child made under a shown window is shown by its owner
  EXPECT_TRUE(late->isHidden());

  VisibilityRig rig(false);
  EXPECT_TRUE(rig.box->isHidden());
  // The owner's show is not enough while there is no piece; the box appears with the setShown that
  // follows.
  rig.box->show();
  EXPECT_TRUE(rig.box->isHidden());
  rig.box->setShown(true);
  EXPECT_TRUE(rig.box->isVisible());
  rig.frames(30);
  rig.box->setShown(false);
  rig.frames(6);
  EXPECT_TRUE(rig.box->isVisible()) << "it stays while its piece moves out";
  rig.frames(30);
  EXPECT_TRUE(rig.box->isHidden());
  rig.box->hide();
  // Two wishes have to agree before the box appears: the owner's show or hide, and setShown. Here
  // the first still says no, and the later show alone brings up both box and piece.
  rig.box->setShown(true);
  EXPECT_TRUE(rig.box->isHidden()) << "hidden by its owner, it stays hidden with its piece";
  rig.box->show();
  EXPECT_TRUE(rig.box->isVisible());
  EXPECT_TRUE(rig.piece->isVisible());
}

// The kit's accessibility factory is installed by the first kit source made.
struct AnySource : AccessibleSource {
  AccessibleNode accessibleNode() const override { return {}; }
};

// Whether assistive technology finds the piece below the host.
bool readerSeesPiece(VisibilityRig& rig) {
  QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&rig.host);
  for (int i = 0; host && i < host->childCount(); ++i) {
    QAccessibleInterface* child = host->child(i);
    // The piece must be a direct child of the host in the accessible tree, and a piece that is
    // listed but marked invisible counts as not seen.
    if (child && child->object() == rig.piece) return !child->state().invisible;
  }
  return false;
}

TEST(AnimatedVisibility, HidingBlocksInputThenLeavesTheTree) {
  // Made ahead of the rig because Qt keeps the interface it first creates for an object; one
  // created before the factory is in place would stay in use.
  AnySource installsTheFactory;
  VisibilityRig rig(true);
  rig.piece->setAccessibleName(QStringLiteral("Navigation"));
  EXPECT_FALSE(rig.box->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(readerSeesPiece(rig));
  rig.box->setShown(false);
  EXPECT_TRUE(rig.box->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(readerSeesPiece(rig));  // already while it moves out
  rig.frames(6);
  EXPECT_EQ(rig.box->presentedChild(), rig.piece);  // still moving out
  // The top is relative to the box, where 0 is the resting place, so a positive value means the
  // piece has moved down.
  EXPECT_GT(rig.piece->geometry().top(), 0);       // slid toward the bottom edge
  EXPECT_LT(rig.box->sizeHint().height(), 80);
  rig.frames(30);
  EXPECT_EQ(rig.box->presentedChild(), nullptr);
  EXPECT_FALSE(rig.piece->isVisible());
}

TEST(AnimatedVisibility, ShowingAgainMidHideKeepsThePieceAndShowsTheNewest) {
  VisibilityRig rig(true);
  rig.box->setShown(false);
  rig.frames(6);
  auto* newer = new VisibilityPiece;
  // A child set during the hide waits: the outgoing piece stays presented until the box is shown
  // again, and then the newer one takes its place without restarting the motion.
  rig.box->setChild(newer);
  EXPECT_EQ(rig.box->presentedChild(), rig.piece);  // the old one stays while hiding
  const double mid = rig.box->controller().value();
  rig.box->setShown(true);
  EXPECT_EQ(rig.box->presentedChild(), newer);
  EXPECT_NEAR(rig.box->controller().value(), mid, 1e-9);  // turns around from where it was
  rig.frames(30);
  EXPECT_DOUBLE_EQ(rig.box->value(), 1.0);
  EXPECT_FALSE(rig.box->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace orvia
