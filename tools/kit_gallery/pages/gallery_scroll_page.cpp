// Scroll physics: two painted lists, clamping (Windows, Linux) and bouncing
// (macOS), each scrolled by the wheel, the trackpad or a drag (a mouse drags like a finger),
// with flings on the frame clock.
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <memory>

#include "orvia_ui/runtime/gestures.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Compares two scroll physics side by side on lists that are painted and hold no row widgets.
// Wheel events and recognised drags both feed one ScrollPosition per list; it applies the physics
// and tells the list to repaint, and painting reads the offset back to decide which rows to draw.
// The extents have to be applied again whenever the size or the row height changes. The page
// itself only places the two lists and draws the header.
class PhysicsList : public LookedWidget {
 public:
  PhysicsList(QWidget* parent, QString title, ScrollPhysics::Ptr physics)
      : LookedWidget(parent), title_(std::move(title)), position_(FrameClock::of(this), std::move(physics)),
        wheel_(position_), detector_(this) {
    sub_ = position_.listen([this]() { update(); });
    // The header line prints the activity as well as the offset, so notifications ask for a
    // repaint too.
    notes_ = position_.listenNotifications([this](const ScrollNotification&) { update(); });
    DragCallbacks drag;
    drag.onStart = [this](QPointF) { position_.beginDrag(); };
    // Only the vertical part of the movement and of the final velocity is passed on.
    drag.onUpdate = [this](QPointF delta, QPointF) { position_.updateDrag(delta.y()); };
    drag.onEnd = [this](QPointF v) { position_.endDrag(v.y()); };
    drag.onCancel = [this]() { position_.cancelDrag(); };
    detector_.add(std::make_unique<DragGestureRecognizer>(DragAxis::vertical, drag));
  }

 protected:
  // Depends on the look's density, which is why lookChanged() has to compute the extent again.
  double rowHeight() const { return 56 + look().densityAdjust(); }
  static constexpr int kRows = 300;
  static constexpr double kHeader = 64;

  void resizeEvent(QResizeEvent*) override { layoutExtent(); }
  void lookChanged() override { layoutExtent(); }
  void layoutExtent() {
    const double viewport = height() - kHeader;
    // For a list 540 high the viewport is 476; rows of 56 px make 16800 in all, leaving a maximum
    // offset of 16324. The lower bound of 0 covers a viewport taller than the content.
    position_.applyDimensions(viewport, 0, std::max(0.0, kRows * rowHeight() - viewport), devicePixelRatioF());
  }
  // An event the scroll input does not use is ignored, so Qt offers it to the parent widget.
  void wheelEvent(QWheelEvent* e) override { wheel_.handle(*e) ? e->accept() : e->ignore(); }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintCard(p, QRectF(rect()).adjusted(0, 0, 0, 0), look);
    drawTextLine(p, QPointF(16, 10), title_, look.style(AppTextStyle::headline));
    // Indexed by the numeric value of the activity, so the order and number of these names must
    // match the enum.
    const char* activity[] = {"idle", "drag", "ballistic", "animation"};
    drawTextLine(p, QPointF(16, 34),
                 QStringLiteral("offset %1 of %2 · %3")
                     .arg(position_.pixels(), 0, 'f', 1)
                     .arg(position_.metrics().maxScrollExtent, 0, 'f', 0)
                     .arg(QLatin1String(activity[static_cast<int>(position_.activity())])),
                 variant(look, AppTextStyle::caption1).toTabular());
    const QRectF viewport(0, kHeader, width(), height() - kHeader);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    p.setClipPath(clip);
    // Intersecting keeps the rounded corners from the clip above and also stops rows from running
    // over the header.
    p.setClipRect(viewport, Qt::IntersectClip);
    const double rh = rowHeight();
    const double top = position_.pixels();
    // The row under the viewport's top edge: at offset 130 with 56 px rows this is row 2, drawn
    // from 18 px above that edge and cut by the clip. A negative offset, as in overscroll, would
    // give a negative index without the lower bound.
    const int first = std::max(0, static_cast<int>(std::floor(top / rh)));
    const TextStyle title = look.style(AppTextStyle::body);
    const TextStyle subtitle = variant(look, AppTextStyle::footnote);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = first; i < kRows; ++i) {
      const double y = viewport.top() + i * rh - top;
      // Ends at the first row below the widget, so a repaint costs only the visible rows and not
      // all 300.
      if (y > height()) break;
      p.setPen(Qt::NoPen);
      p.setBrush(i % 3 == 0 ? look.primary() : i % 3 == 1 ? look.secondary() : look.onSurfaceVariant());
      p.drawEllipse(QPointF(32, y + rh / 2), 10, 10);
      drawTextLine(p, QPointF(56, y + rh / 2 - 20), QStringLiteral("Row %1").arg(i + 1), title);
      // Made from the index, so a row shows the same number on each repaint; the values run from
      // 12 to 911.
      drawTextLine(p, QPointF(56, y + rh / 2 + 2), QStringLiteral("%1 ms").arg((i * 37) % 900 + 12), subtitle.toTabular());
      p.fillRect(QRectF(56, y + rh - 0.75, width() - 70, 0.75), look.outline());
    }
    // A thumb for orientation (the kit scrollbar comes later).
    const double extent = position_.metrics().maxScrollExtent + viewport.height();
    // The thumb's share of the track equals the viewport's share of the content, but never under
    // 24 px: 476 * 476 / 16800 is about 13, so 24 is used.
    const double thumb = std::max(24.0, viewport.height() * viewport.height() / extent);
    // With nothing to scroll the maximum is 0, and the division is skipped.
    const double ratio = position_.metrics().maxScrollExtent > 0 ? top / position_.metrics().maxScrollExtent : 0;
    p.setBrush(look.onSurfaceVariant());
    p.drawRoundedRect(QRectF(width() - 8, viewport.top() + ratio * (viewport.height() - thumb), 4, thumb), 2, 2);
  }

 private:
  QString title_;
  // The order of these members matters: wheel_ is built from position_ and so must follow it, and
  // the subscriptions, declared last, are destroyed before the position they listen to.
  ScrollPosition position_;
  WheelScrollInput wheel_;
  GestureDetector detector_;
  Subscription sub_;
  Subscription notes_;
};

class ScrollPage : public LookedWidget {
 public:
  explicit ScrollPage(QWidget* parent) : LookedWidget(parent) {
    clamping_ = new PhysicsList(this, QStringLiteral("Clamping (Windows, Linux)"),
                                std::make_shared<NextClampingScrollPhysics>());
    bouncing_ = new PhysicsList(this, QStringLiteral("Bouncing (macOS, iOS)"), std::make_shared<BouncingScrollPhysics>());
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int w = (width() - 48) / 2;
    clamping_->setGeometry(16, 84, w, height() - 100);
    bouncing_->setGeometry(32 + w, 84, w, height() - 100);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Scroll physics"),
                    QStringLiteral("Wheel: 3 lines of 20 px per notch · trackpad and drag fling · 300 painted rows each"));
  }

 private:
  PhysicsList* clamping_;
  PhysicsList* bouncing_;
};

}  // namespace

ORVIA_GALLERY_PAGE(scroll, "Scroll physics", "Runtime", QSize(900, 640),
                   [](QWidget* parent) -> QWidget* { return new ScrollPage(parent); });

}  // namespace orvia::gallery
