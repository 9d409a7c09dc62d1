// Glass: panes over a scrolled list inside a glass host — the regular look with a rim, the
// pill bar, a menu, a tinted pill and a lens — each showing the rows behind it frosted.
#include <QPainter>

#include "orvia_ui/glass/liquid_glass.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Lays five glass panes over a painted list inside one LiquidGlassHost, so that each pane has
// coloured rows behind it. The page's constructor builds the widgets and fixes corners and rim,
// lookChanged() gives the panes their styles, and resizeEvent() places everything. Panes and
// labels are paired by index: label i is a child of pane i and fills it. The index therefore ties
// the constructor, the styles and the geometry together and must agree in all three.
class GlassRows : public LookedWidget {
 public:
  explicit GlassRows(QWidget* parent) : LookedWidget(parent) {}
  // Scroll position in pixels. It must not be negative enough to make the first row index
  // negative, since that index also selects an accent colour.
  double offset = 136;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accents[] = {look.primary(), look.secondary(), QColor(0xE0, 0x7A, 0x1F), QColor(0x2F, 0x9E, 0x44)};
    const double rowHeight = 56;
    // Painting starts at the row cut by the top edge: 136 / 56 truncates to 2, whose y is 112 -
    // 136 = -24, so the first visible row is "Proxy node 3", partly scrolled out.
    const int first = static_cast<int>(offset / rowHeight);
    for (int i = first; i * rowHeight - offset < height(); ++i) {
      const double y = i * rowHeight - offset;
      // Four pixels are taken off above and below, so neighbouring cards are 8 pixels apart and 48
      // high.
      paintCard(p, QRectF(12, y + 4, width() - 24, rowHeight - 8), look, 12);
      p.setBrush(accents[i % 4]);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(28, y + 16, 24, 24));
      drawTextLine(p, QPointF(68, y + 10), QStringLiteral("Proxy node %1 · Tokyo").arg(i + 1), look.style(AppTextStyle::body));
      // The figure is computed from the row index, so a repaint gives the same text: row 2 shows 2
      // * 37 + 12 = 86 ms, and the modulo keeps values between 12 and 911.
      drawTextLine(p, QPointF(68, y + 31), QStringLiteral("%1 ms · vless · 2.4 GB").arg((i * 37) % 900 + 12),
                   variant(look, AppTextStyle::footnote));
    }
  }
};

class GlassLabel : public LookedWidget {
 public:
  GlassLabel(QWidget* parent, QString text, bool onAccent = false)
      : LookedWidget(parent), text_(std::move(text)), onAccent_(onAccent) {
    // The label covers its whole pane, so without this it would take the mouse events meant for
    // the pane.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    TextStyle s = look().style(AppTextStyle::subheadline, true);
    // On a pane tinted with the accent, the accent's own content colour keeps the contrast.
    if (onAccent_) s.color = look().scheme().onPrimary.toQColor();
    const double w = textLineWidth(text_, s);
    drawTextLine(p, QPointF((width() - w) / 2, (height() - s.lineHeight()) / 2), text_, s);
  }

 private:
  QString text_;
  bool onAccent_;
};

class GlassPage : public LookedWidget {
 public:
  explicit GlassPage(QWidget* parent) : LookedWidget(parent) {
    host_ = new LiquidGlassHost(this);
    LiquidGlassScope::provide(this, true, LiquidGlassQuality::ultra);
    // Created before the panes because Qt stacks later siblings on top; made after them, the rows
    // would cover the glass.
    rows_ = new GlassRows(host_);
    for (int i = 0; i < 5; ++i) panes_[i] = new LiquidGlass(host_);
    labels_[0] = new GlassLabel(panes_[0], QStringLiteral("Regular, with a rim"));
    labels_[1] = new GlassLabel(panes_[1], QStringLiteral("Pill bar"));
    labels_[2] = new GlassLabel(panes_[2], QStringLiteral("Menu"));
    labels_[3] = new GlassLabel(panes_[3], QStringLiteral("Tinted"), true);
    // The lens has a label as well, which lets resizeEvent() walk all five pairs without a null
    // check.
    labels_[4] = new GlassLabel(panes_[4], QString());
    panes_[0]->setBorderRadius(shapes::CornerRadii{24, 24, 24, 24});
    panes_[0]->setRim(LiquidGlassRim{0.35, 0.2, 0.05, 0.8});
    panes_[2]->setBorderRadius(shapes::CornerRadii{18, 18, 18, 18});
    panes_[2]->setContentsMargins(0, 0, 0, 0);
    // Must come after the panes exist, since lookChanged() dereferences all five.
    lookChanged();
  }

 protected:
  void lookChanged() override {
    const ColorScheme& scheme = look().scheme();
    panes_[0]->setGlassStyle(LiquidGlassStyle::regular(scheme));
    panes_[1]->setGlassStyle(LiquidGlassStyle::pill(scheme));
    panes_[2]->setGlassStyle(LiquidGlassStyle::menu(scheme));
    // This pane is tinted with the primary colour, which is why its label was created with
    // onAccent set and draws in onPrimary.
    panes_[3]->setGlassStyle(LiquidGlassStyle::tinted(scheme, scheme.primary));
    panes_[4]->setGlassStyle(LiquidGlassStyle::lens(scheme));
  }
  void resizeEvent(QResizeEvent*) override {
    const int top = 96;
    host_->setGeometry(0, top, width(), height() - top);
    rows_->setGeometry(host_->rect());
    const int w = host_->width();
    // At a width of 900 this pane spans 40 to 430 and the menu pane 470 to 860: equal widths, with
    // 40 pixels at the sides and between them.
    panes_[0]->setGeometry(40, 40, w / 2 - 60, 150);
    panes_[2]->setGeometry(w / 2 + 20, 30, w / 2 - 60, 190);
    panes_[3]->setGeometry(60, 230, 220, 52);
    panes_[4]->setGeometry(330, 228, 56, 56);
    // Measured from the bottom of the host, so the bar keeps a 26 pixel gap (90 - 64) below it at
    // any height.
    panes_[1]->setGeometry(40, host_->height() - 90, w - 80, 64);
    // Has to follow the pane geometry above, because each label copies its pane's current size.
    for (int i = 0; i < 5; ++i) labels_[i]->setGeometry(panes_[i]->rect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Liquid glass"),
                    QStringLiteral("Panes over a scrolled list: captured behind each pane, downsampled and blurred on the CPU"));
  }

 private:
  // These are plain pointers; the Qt parent chain owns the widgets: page, host, then rows and
  // panes, then labels.
  LiquidGlassHost* host_;
  GlassRows* rows_;
  LiquidGlass* panes_[5];
  GlassLabel* labels_[5];
};

}  // namespace

ORVIA_GALLERY_PAGE(glass, "Liquid glass", "Surfaces", QSize(900, 620),
                   [](QWidget* parent) -> QWidget* { return new GlassPage(parent); });

}  // namespace orvia::gallery
