/*
 * Paints, for each seed row, a light and a dark panel with one cell per colour role, and under the
 * rows a strip of sample fade frames. The layout is fixed arithmetic on the constants below, used
 * alike by the painting, the size hint and the rectangles handed out to callers. A repaint runs
 * from paintEvent through renderToImage and the fade host to paintContent, which draws the panels
 * and then the strip. renderToImage is also what the fade host calls to capture the old frame, so
 * it paints whatever theme_ holds at that moment.
 */
#include "orvia_ui/gallery_pages/colours/colour_swatches_page.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "orvia_ui/hct/dynamic_color.h"

namespace orvia {

namespace {

constexpr int kMargin = 24;
constexpr int kColumns = 5;
constexpr int kSwatchW = 124;
constexpr int kSwatchH = 26;
constexpr int kPanelPad = 10;
constexpr int kPanelTitleH = 22;
constexpr int kRowTitleH = 26;
constexpr int kPageTitleH = 44;
constexpr int kPanelGap = 16;
constexpr int kRowGap = 14;
constexpr int kFadeTitleH = 30;
constexpr int kFadeFrameW = 190;
constexpr int kFadeFrameH = 120;
constexpr int kFadeGap = 14;

// Rounds up, so a part-filled last row still counts: 45 roles need 9 rows of five, 46 need 10.
int swatchRows() { return (int(ColorScheme::roles().size()) + kColumns - 1) / kColumns; }
// 2 * 10 + 5 * 124 = 640 pixels.
int panelW() { return kPanelPad * 2 + kColumns * kSwatchW; }
int panelH() { return kPanelTitleH + kPanelPad * 2 + swatchRows() * kSwatchH; }
int rowH() { return kRowTitleH + panelH(); }
// Row 0 starts at 24 + 44 = 68. A row index equal to the number of rows is valid too: it gives the
// top of the fade strip.
int rowTop(int row) { return kMargin + kPageTitleH + row * (rowH() + kRowGap); }

QColor q(const Color& c) { return c.toQColor(); }

// A label colour that reads on the swatch: white below tone 60, black above.
QColor labelOn(const Color& c) {
  return DynamicColor::tonePrefersLightForeground(c.tone()) ? QColor(Qt::white) : QColor(Qt::black);
}

// Sized in pixels rather than points, because the cells and title heights around the text are
// fixed pixel counts.
QFont pageFont(int pixelSize, bool bold = false) {
  QFont f;
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

// A small card drawn with a scheme: what the fade strip fades between.
void paintMiniCard(QPainter& p, const QRect& r, const ColorScheme& s) {
  // The whole rectangle gets the page colour first, so the area outside the card's rounded corners
  // is filled as well.
  p.fillRect(r, q(ThemeData::pageColorOf(s)));
  const QRect card = r.adjusted(10, 10, -10, -10);
  QPainterPath path;
  path.addRoundedRect(card, 12, 12);
  p.fillPath(path, q(s.surfaceContainerHigh));
  p.setPen(q(s.onSurface));
  p.setFont(pageFont(13, true));
  p.drawText(card.adjusted(12, 8, -12, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Theme"));
  p.setFont(pageFont(11));
  p.setPen(q(s.onSurfaceVariant));
  p.drawText(card.adjusted(12, 28, -12, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("cross-fade"));
  // In a 190 by 120 frame the card is 170 by 100 and starts at (10, 10), so its bottom() is 109
  // and the button covers y from 73 to 98. The radius of 13 is half the button's height, which
  // makes its ends half circles.
  const QRect button(card.left() + 12, card.bottom() - 36, card.width() - 24, 26);
  QPainterPath pill;
  pill.addRoundedRect(button, 13, 13);
  p.fillPath(pill, q(s.primary));
  p.setPen(q(s.onPrimary));
  p.setFont(pageFont(11, true));
  p.drawText(button, Qt::AlignCenter, QStringLiteral("Button"));
}

}  // namespace

QList<ColourSwatchesPage::Row> ColourSwatchesPage::defaultRows() {
  return {{Color::fromArgb(0xFF6750A4), ColorStyle::soft},
          {Color::fromArgb(0xFF007AFF), ColorStyle::vivid},
          {Color::fromArgb(0xFF4CAF50), ColorStyle::tinted},
          {Color::fromArgb(0xFFE91E63), ColorStyle::vivid},
          {Color::fromArgb(0xFF8D8A1F), ColorStyle::vivid}};
}

ColourSwatchesPage::ColourSwatchesPage(QWidget* parent)
    : QWidget(parent), rows_(defaultRows()), fadeHost_(this, crossFadeBox()) {
  // The returned theme is the one to start with; the callback stores each later one. paintContent
  // dereferences theme_ without a check, so it has to be set before the first paint.
  theme_ = fadeHost_.followInheritedTheme([this](const ThemeDataPtr& theme) {
    theme_ = theme;
    update();
  });
  resize(sizeHint());
}

ThemeCrossFade::Box ColourSwatchesPage::crossFadeBox() {
  ThemeCrossFade::Box box;
  box.size = [this]() -> std::optional<QSizeF> {
    // An empty page has nothing to capture: an image of that size would be null.
    if (size().isEmpty()) return std::nullopt;
    return QSizeF(size());
  };
  // Called before the page adopts a new theme: this is the last frame with the old one.
  box.capture = [this](double dpr) { return renderToImage(dpr); };
  return box;
}

QSize ColourSwatchesPage::sizeHint() const { return sizeForRows(int(rows_.size())); }

// The width is 2 * 24 + 2 * 640 + 16 = 1344, whatever the number of rows. The last 20 pixels of
// the height hold the captions under the fade frames, which start one pixel below a frame and are
// 18 high.
QSize ColourSwatchesPage::sizeForRows(int rowCount) {
  const int w = kMargin * 2 + panelW() * 2 + kPanelGap;
  const int h = rowTop(rowCount) + kFadeTitleH + kFadeFrameH + kMargin + 20;
  return {w, h};
}

QRect ColourSwatchesPage::swatchRect(int row, Brightness brightness, int roleIndex) const {
  const int left = kMargin + (brightness == Brightness::dark ? panelW() + kPanelGap : 0);
  const int top = rowTop(row) + kRowTitleH;
  const int x = left + kPanelPad + (roleIndex % kColumns) * kSwatchW;
  const int y = top + kPanelTitleH + kPanelPad + (roleIndex / kColumns) * kSwatchH;
  return {x, y, kSwatchW, kSwatchH};
}

// Both ends of the 200 ms fade and the three quarter points between them.
QList<std::chrono::milliseconds> ColourSwatchesPage::fadeStripTimes() {
  using std::chrono::milliseconds;
  return {milliseconds(0), milliseconds(50), milliseconds(100), milliseconds(150), milliseconds(200)};
}

QRect ColourSwatchesPage::fadeStripFrameRect(int index) const {
  const int top = rowTop(int(rows_.size())) + kFadeTitleH;
  return {kMargin + index * (kFadeFrameW + kFadeGap), top, kFadeFrameW, kFadeFrameH};
}

void ColourSwatchesPage::setTheme(ThemeDataPtr theme) {
  // A null theme is ignored, which keeps theme_ usable for the next paint.
  if (!theme) return;
  // The host is told first, while theme_ is still the old one: its capture paints the page through
  // theme_. With the two steps swapped, the fade would start from a picture of the new theme.
  fadeHost_.didChangeDependencies(theme);
  theme_ = std::move(theme);
  update();
}

bool ColourSwatchesPage::onFrame(std::chrono::microseconds timestamp) { return fadeHost_.onFrame(timestamp); }

QImage ColourSwatchesPage::renderToImage(double dpr) const {
  // The image has device pixels while painting stays in logical ones, thanks to the ratio set
  // next: a width of 1344 at 1.5 gives 2016 pixels.
  QImage image((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  fadeHost_.paint(p, QRectF(QPointF(0, 0), QSizeF(size())), [this](QPainter& painter) { paintContent(painter); });
  return image;
}

void ColourSwatchesPage::paintEvent(QPaintEvent*) {
  // The blend needs an alpha channel: paint into an image, then onto the widget.
  const QImage frame = renderToImage(devicePixelRatioF());
  QPainter p(this);
  p.drawImage(QPointF(0, 0), frame);
}

// Only the background and the labels follow theme_. The panels and the fade strip get their
// colours from the seeds, so they look the same under any page theme.
void ColourSwatchesPage::paintContent(QPainter& p) const {
  const ColorScheme& chrome = theme_->colorScheme();
  p.fillRect(rect(), q(theme_->scaffoldBackgroundColor()));
  p.setPen(q(chrome.onSurface));
  p.setFont(pageFont(22, true));
  p.drawText(QRect(kMargin, kMargin, width() - 2 * kMargin, kPageTitleH), Qt::AlignLeft | Qt::AlignTop,
             QStringLiteral("Colour schemes"));

  for (int i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const int top = rowTop(i);
    p.setPen(q(chrome.onSurface));
    p.setFont(pageFont(14, true));
    // Cuts the 11 characters of the prefix by length, so `ColorStyle.vivid` is shown as `vivid`.
    // It relies on toString returning the prefixed name.
    const QString style = QString::fromLatin1(toString(row.style)).mid(int(qstrlen("ColorStyle.")));
    p.drawText(QRect(kMargin, top, width() - 2 * kMargin, kRowTitleH), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Seed %1 · %2").arg(row.seed.hex(), style));
    // A dot of the seed itself.
    p.setBrush(q(row.seed));
    // Without this the dot would get an outline in the text colour. Code that draws text
    // afterwards sets its own pen again.
    p.setPen(Qt::NoPen);
    // The 7 pixels centre the 12 pixel dot in the 26 pixel title line.
    p.drawEllipse(QRectF(kMargin + 190, top + 7, 12, 12));

    const ColorScheme light = seededColorScheme(Brightness::light, row.seed, row.style);
    const ColorScheme dark = seededColorScheme(Brightness::dark, row.seed, row.style);
    paintSchemePanel(p, QRect(kMargin, top + kRowTitleH, panelW(), panelH()), light, QStringLiteral("Light"));
    paintSchemePanel(p, QRect(kMargin + panelW() + kPanelGap, top + kRowTitleH, panelW(), panelH()), dark,
                     QStringLiteral("Dark"));
  }
  paintFadeStrip(p);
}

// Fills the cells line by line in the order of ColorScheme::roles(), the order swatchRect counts
// in. A longer role list adds lines and makes every panel and the page taller through
// swatchRows().
void ColourSwatchesPage::paintSchemePanel(QPainter& p, const QRect& r, const ColorScheme& s,
                                          const QString& title) const {
  QPainterPath panel;
  panel.addRoundedRect(r, 10, 10);
  p.fillPath(panel, q(s.surface));
  p.setPen(q(s.onSurface));
  p.setFont(pageFont(12, true));
  p.drawText(QRect(r.left() + kPanelPad, r.top() + 4, r.width() - 2 * kPanelPad, kPanelTitleH),
             Qt::AlignLeft | Qt::AlignVCenter, title);
  const auto roles = ColorScheme::roles();
  p.setFont(pageFont(9));
  for (int i = 0; i < int(roles.size()); ++i) {
    // `field` is a pointer to a member, so one role list reads the matching colour out of either
    // scheme.
    const Color& c = s.*roles[size_t(i)].field;
    const QRect cell(r.left() + kPanelPad + (i % kColumns) * kSwatchW,
                     r.top() + kPanelTitleH + kPanelPad + (i / kColumns) * kSwatchH, kSwatchW, kSwatchH);
    p.fillRect(cell, q(c));
    p.setPen(labelOn(c));
    // The name gets the upper part of the cell, 117 pixels wide, and is cut with an ellipsis
    // beyond that; the hex value starts 13 pixels below the cell's top.
    const QRect nameRect = cell.adjusted(4, 1, -3, -12);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop,
               p.fontMetrics().elidedText(QString::fromLatin1(roles[size_t(i)].name), Qt::ElideRight,
                                          nameRect.width()));
    p.drawText(cell.adjusted(4, 13, -3, 0), Qt::AlignLeft | Qt::AlignTop, c.hex());
  }
}

// Uses its own ThemeCrossFade objects rather than fadeHost_, so the strip does not depend on a
// fade the page itself is running.
void ColourSwatchesPage::paintFadeStrip(QPainter& p) const {
  const ColorScheme& chrome = theme_->colorScheme();
  const int top = rowTop(int(rows_.size()));
  p.setPen(q(chrome.onSurface));
  p.setFont(pageFont(14, true));
  p.drawText(QRect(kMargin, top, width() - 2 * kMargin, kFadeTitleH), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Theme cross-fade, light to dark (200 ms), stepped on a fake clock"));

  // With no rows, front() would be called on an empty list; the first default seed stands in for
  // it.
  const Row first = rows_.isEmpty() ? Row{Color::fromArgb(0xFF6750A4), ColorStyle::soft} : rows_.front();
  const ColorScheme light = seededColorScheme(Brightness::light, first.seed, first.style);
  const ColorScheme dark = seededColorScheme(Brightness::dark, first.seed, first.style);
  const ThemeDataPtr lightTheme = ThemeData::create({.colorScheme = light});
  const ThemeDataPtr darkTheme = ThemeData::create({.colorScheme = dark});
  const QSize frameSize(kFadeFrameW, kFadeFrameH);

  const auto times = fadeStripTimes();
  for (int i = 0; i < times.size(); ++i) {
    // A fresh fade for each frame: light theme shown, dark theme set, clock stepped to times[i].
    ThemeCrossFade fade;
    ThemeCrossFade::Box box;
    // These callbacks refer to locals of this function, so neither the box nor the fade may be
    // kept beyond the loop.
    box.size = [&] { return std::optional<QSizeF>(QSizeF(frameSize)); };
    box.capture = [&](double) {
      QImage old(frameSize, QImage::Format_ARGB32_Premultiplied);
      old.fill(Qt::transparent);
      QPainter op(&old);
      op.setRenderHint(QPainter::Antialiasing);
      paintMiniCard(op, QRect(QPoint(0, 0), frameSize), light);
      return old;
    };
    // The first call only gives the fade a theme to start from; the second is the change that
    // starts it, with the old frame painted by the capture callback.
    fade.didChangeDependencies(lightTheme, {}, &box);
    fade.didChangeDependencies(darkTheme, {}, &box);
    // The clock starts at zero and then jumps to the wanted time, so no real time passes: for the
    // third frame the second tick is 100000 microseconds.
    fade.onFrame(std::chrono::microseconds(0));
    fade.onFrame(std::chrono::duration_cast<std::chrono::microseconds>(times[i]));

    QImage frame(frameSize, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    {
      // This painter lives in a block of its own so that it has finished with the image before the
      // image is drawn onto the page.
      QPainter fp(&frame);
      fp.setRenderHint(QPainter::Antialiasing);
      fade.paint(fp, QRectF(QPointF(0, 0), QSizeF(frameSize)),
                 [&](QPainter& cp) { paintMiniCard(cp, QRect(QPoint(0, 0), frameSize), dark); });
    }
    const QRect target = fadeStripFrameRect(i);
    p.drawImage(target.topLeft(), frame);
    p.setPen(q(chrome.onSurfaceVariant));
    p.setFont(pageFont(11));
    p.drawText(QRect(target.left(), target.bottom() + 2, target.width(), 18), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("t = %1 ms, p = %2").arg(times[i].count()).arg(fade.progress(), 0, 'f', 2));
  }
}

}  // namespace orvia
