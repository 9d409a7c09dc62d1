// Goo: a group of glass pills whose neighbours melt together; the middle one is pressed, so
// the necks beside it swell. Below, the same group as a plain fill, and a second row apart.
#include <QPainter>

#include "orvia_ui/glass/goo_surface.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Places three rows of pills over a patterned backdrop within one glass host. addGroup() turns
// parallel lists of names, lifts and gaps into a GooSurface with one GooPane per name and fixes
// its size. lookChanged() then decides whether a group is glass or a plain fill, and resizeEvent()
// only moves the groups.
class GooBackdrop : public LookedWidget {
 public:
  explicit GooBackdrop(QWidget* parent) : LookedWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {look.primary(), look.secondary(), QColor(0xE0, 0x7A, 0x1F), QColor(0x2F, 0x9E, 0x44)};
    // Circles and stripes give the glass sharp edges and changing colours to show through: centres
    // run from x = 40 to 872 in steps of 64, at heights 60, 90 and 120 in turn.
    for (int i = 0; i < 14; ++i) {
      p.setBrush(colours[i % 4]);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(40 + i * 64, 60 + (i % 3) * 30), 26, 26);
    }
    for (int i = 0; i < 8; ++i) {
      p.fillRect(QRectF(0, 170 + i * 24, width(), 10), i % 2 ? look.outline() : look.surfaceHigh());
    }
  }
};

class GooLabel : public LookedWidget {
 public:
  GooLabel(QWidget* parent, QString text) : LookedWidget(parent), text_(std::move(text)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TextStyle s = look().style(AppTextStyle::subheadline, true);
    drawTextLine(p, QPointF((width() - textLineWidth(text_, s)) / 2, (height() - s.lineHeight()) / 2), text_, s);
  }

 private:
  QString text_;
};

class GooPage : public LookedWidget {
 public:
  explicit GooPage(QWidget* parent) : LookedWidget(parent) {
    host_ = new LiquidGlassHost(this);
    // The backdrop is the host's first child, so the groups added later are stacked above it.
    backdrop_ = new GooBackdrop(host_);
    glassGroup_ = addGroup({QStringLiteral("Back"), QStringLiteral("Pressed"), QStringLiteral("Next"), QStringLiteral("Share")},
                           {0, 1, 0, 0}, {0, 6, 12, 4});
    plainGroup_ = addGroup({QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Cut")}, {0, 0, 0.5}, {0, 2, 6});
    apartGroup_ = addGroup({QStringLiteral("Apart"), QStringLiteral("By 12")}, {0, 0}, {0, 12});
    // All three groups must exist by now, as lookChanged() uses each of them.
    lookChanged();
  }

 protected:
  // Both lists are indexed along with names and are not bounds checked, so each needs at least as
  // many entries as there are names.
  GooSurface* addGroup(const QStringList& names, const std::vector<double>& lifts, const std::vector<int>& gaps) {
    auto* surface = new GooSurface(host_);
    int x = 0;
    for (int i = 0; i < names.size(); ++i) {
      auto* pill = new GooPane(surface);
      // The gap is added before placing, so it is the space to the left of this pill. Gaps 0, 6,
      // 12, 4 put the pills at 0, 126, 258 and 382.
      x += gaps[static_cast<std::size_t>(i)];
      pill->setGeometry(x, 10, 120, 44);
      x += 120;
      pill->setLift(lifts[static_cast<std::size_t>(i)]);
      auto* label = new GooLabel(pill, names[i]);
      label->setGeometry(pill->rect());
    }
    // Leaves 10 pixels past the last pill and, with pills 44 high at y = 10, 10 pixels above and
    // below. The four-pill group ends at 502 and becomes 512 wide.
    surface->resize(x + 10, 64);
    return surface;
  }
  void lookChanged() override {
    const ColorScheme& scheme = look().scheme();
    glassGroup_->setGlass(LiquidGlassStyle::regular(scheme));
    apartGroup_->setGlass(LiquidGlassStyle::pill(scheme));
    // With no glass set, this group is painted in the colour given next.
    plainGroup_->setGlass(std::nullopt);
    plainGroup_->setColor(scheme.secondaryContainer);
  }
  void resizeEvent(QResizeEvent*) override {
    host_->setGeometry(0, 96, width(), height() - 96);
    backdrop_->setGeometry(host_->rect());
    glassGroup_->move(40, 60);
    plainGroup_->move(40, 190);
    // The plain group is 378 wide and starts at 40, so it ends at 418 and leaves 62 pixels before
    // this one.
    apartGroup_->move(480, 190);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Goo"),
                    QStringLiteral("Pills melt into one outline; a pressed pill swells its necks (glass and plain fill)"));
  }

 private:
  LiquidGlassHost* host_;
  GooBackdrop* backdrop_;
  GooSurface* glassGroup_;
  GooSurface* plainGroup_;
  GooSurface* apartGroup_;
};

}  // namespace

ORVIA_GALLERY_PAGE(goo, "Goo", "Surfaces", QSize(900, 380),
                   [](QWidget* parent) -> QWidget* { return new GooPage(parent); });

}  // namespace orvia::gallery
