/*
 * Shows an update download as a pill and as a popover opened from it, both driven by
 * updateDownloadStateProvider. UpdateProgressButton swaps its pill as the state moves between
 * none, downloading and ready, and a tap goes through showUpdatePopover to a floating dialog
 * holding UpdatePopoverFrame. The frame places UpdatePopover, paints its shadows and, in a short
 * window, shrinks its picture and passes presses on through a catcher. UpdatePopover rebuilds its
 * content when the kind or the confirming step changes, and otherwise moves only the dial and
 * subtitle. installUpdateDialogs connects the update action's hooks to the app's dialogs and this
 * popover.
 */
#include "views/dashboard/update_progress.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>

#include "actions/update_action.h"
#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/settings_glyphs.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "models/number_format.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/fade_scale_box.h"
#include "orvia_ui/frame/app_frame.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/hct/hct.h"
#include "orvia_ui/hct/tonal_palette.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/overlays/dialog.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "state/global_state.h"
#include "views/dashboard/dashboard_card.h"

namespace veldra {

// None when the total is not known (below 1), which also keeps the division from a zero divisor.
// The clamp covers a received count that runs past the total: 120 of 100 gives 1.
std::optional<double> updateFraction(const UpdateDownloading& d) {
  if (d.total < 1) return std::nullopt;
  return std::clamp(double(d.received) / double(d.total), 0.0, 1.0);
}

QString updateProgressLabel(const UpdateDownloading& d) {
  // Rounded down, so 100% appears only once everything is received: 999 of 1000 shows 99%. Without
  // a known total the label is the amount received instead.
  if (const auto f = updateFraction(d)) return QString::number(int(std::floor(*f * 100))) + u'%';
  return traffic(double(d.received)).show();
}

int litTicks(double fraction) { return int(std::lround(std::clamp(fraction, 0.0, 1.0) * 60)); }

// Drops a single leading lowercase v, so "v1.2.0" becomes "1.2.0" and "1.2.0" stays as it is.
QString readyVersionText(const QString& version) { return version.startsWith(u'v') ? version.mid(1) : version; }

// Fixed when the program is built. The popover's subtitle and its ready button both ask this, so
// the text and the action offered agree.
bool canInstallUpdates() {
#ifdef Q_OS_WIN
  return true;
#else
  return false;
#endif
}

void paintProgressRing(QPainter& p, const QRectF& square, double fraction, const QColor& colour) {
  const double d = std::min(square.width(), square.height());
  const double w = 0.14 * d;
  // The stroke is centred on the circle's outline, so half its width has to stay inside the
  // square, with 1 more for the smoothed edge. For a square of 20 the stroke is 2.8 and the inset
  // 2.4.
  const double inset = w / 2 + 1;
  const QRectF circle = QRectF(square.center().x() - d / 2, square.center().y() - d / 2, d, d).adjusted(inset, inset, -inset, -inset);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QColor faint = colour;
  faint.setAlphaF(colour.alphaF() * 0.3);
  p.setPen(QPen(faint, w, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(circle);
  if (fraction > 0) {
    p.setPen(QPen(colour, w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 90 * 16 puts the start at the top and the negative span runs clockwise: a fraction of
    // 0.25 gives -1440, a quarter turn.
    p.drawArc(circle, 90 * 16, -int(std::lround(std::clamp(fraction, 0.0, 1.0) * 360 * 16)));
  }
  p.restore();
}

namespace {

constexpr double kTickInset = 4, kLongTick = 13, kShortTick = 8, kTickWidth = 2.4;

}  // namespace

// The radius inside the long ticks, their round caps included. A dial of side 132 leaves 66 - 4 -
// 13 - 1.2 = 47.8 for the text.
double dialClearRadius(double side) { return side / 2 - kTickInset - kLongTick - kTickWidth / 2; }

void paintTicks(QPainter& p, const QRectF& square, double fraction, const QColor& active, const QColor& track) {
  const double d = std::min(square.width(), square.height());
  const QPointF c = square.center();
  const double outer = d / 2 - kTickInset;
  const int lit = litTicks(fraction);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 60; ++i) {
    // A quarter turn is taken off so that tick 0 stands at the top. With y growing downwards the
    // ticks then run clockwise: tick 15 has angle 0 and points right.
    const double angle = i / 60.0 * 2 * M_PI - M_PI / 2;
    // Every fifth tick is long, and ticks grow inwards from a common outer circle. At a side of
    // 132 that circle has radius 62, long ticks end at 49 and short ones at 54.
    const double inner = outer - (i % 5 == 0 ? kLongTick : kShortTick);
    const QPointF dir(std::cos(angle), std::sin(angle));
    p.setPen(QPen(i < lit ? active : track, kTickWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + dir * outer, c + dir * inner);
  }
  p.restore();
}

orvia::Color updateSuccessContainer(const orvia::ColorScheme& s) {
  // The palette is built once and kept, while the tone is looked up on every call, so a switch
  // between light and dark takes effect at once. The chroma is capped at 16 to keep the container
  // muted against the full palette used by updateOnSuccess.
  static const std::shared_ptr<orvia::TonalPalette> muted = [] {
    const orvia::Hct seed = orvia::Hct::fromInt(0xFF4CAF50);
    return orvia::TonalPalette::of(seed.hue(), std::min(seed.chroma(), 16.0));
  }();
  return orvia::Color::fromArgb(0xFF000000u | muted->get(s.isDark() ? 30 : 90));
}

orvia::Color updateOnSuccess(const orvia::ColorScheme& s) {
  static const std::shared_ptr<orvia::TonalPalette> success = orvia::TonalPalette::fromHct(orvia::Hct::fromInt(0xFF4CAF50));
  // The tones run opposite ways to the container's: dark ink (20) in a dark scheme and the
  // lightest tone (100) in a light one. The mask forces full opacity.
  return orvia::Color::fromArgb(0xFF000000u | success->get(s.isDark() ? 20 : 100));
}

// ---- pill

namespace {

// Takes a copy of the present state, so callers may keep pointers into their own copy while the
// provider moves on. None means there is no download to show.
std::optional<std::variant<UpdateDownloading, UpdateReady>> stateOf(state::Container& c) {
  const UpdateDownload d = c.read(actions::updateDownloadStateProvider);
  if (!d) return std::nullopt;
  return *d;
}

}  // namespace

UpdateProgressPill::UpdateProgressPill(std::variant<UpdateDownloading, UpdateReady> state, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), onTap_(std::move(onTap)), theme_(this, [this] {
        // The label is laid out at the theme's text scale, so a theme change can alter the size
        // hint as well as the colours.
        updateGeometry();
        update();
      }) {
  setObjectName(QStringLiteral("updateProgressPill"));
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  const AppLocalizations t;
  setToolTip(ready() ? t.updateReady() : t.downloadingUpdate());
  setAccessibleName(toolTip() + u' ' + label());
}

void UpdateProgressPill::setState(std::variant<UpdateDownloading, UpdateReady> state) {
  if (state == state_) return;
  // Compared before state_ is replaced, because label() reads state_. Going from 41.2% to 41.7%
  // keeps the text "41%": the ring is repainted but the surrounding layout is left alone.
  const bool sizeMayChange = label() != (std::holds_alternative<UpdateReady>(state) ? QStringLiteral("100%")
                                                                                    : updateProgressLabel(std::get<UpdateDownloading>(state)));
  state_ = std::move(state);
  const AppLocalizations t;
  setToolTip(ready() ? t.updateReady() : t.downloadingUpdate());
  setAccessibleName(toolTip() + u' ' + label());
  if (sizeMayChange) updateGeometry();
  update();
}

QString UpdateProgressPill::label() const {
  if (ready()) return QStringLiteral("100%");
  return updateProgressLabel(std::get<UpdateDownloading>(state_));
}

QFont UpdateProgressPill::labelFont() const {
  // The widget's font laid out at the frame's text scale; the ring is as high as a line of it.
  QFont f = font();
  const double k = theme_.textScale();
  // A QFont is sized either in pixels or in points, and pixelSize() is -1 for the second kind, so
  // each is scaled in its own unit. 13 pixels at a scale of 1.2 give 15.6, rounded to 16; the
  // floor of 1 keeps the pixel size valid.
  if (f.pixelSize() > 0) f.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * k))));
  else f.setPointSizeF(f.pointSizeF() * k);
  return f;
}

QSize UpdateProgressPill::sizeHint() const {
  const QFontMetricsF m(labelFont());
  const double line = std::ceil(m.height());
  // The 28 is 14 at each end and the 8 separates ring and text, matching the offsets in
  // paintEvent. The height adds 16 to the line: a line of 17 with a label 30 wide asks for 83 by
  // 33.
  return QSize(int(std::ceil(m.horizontalAdvance(label()) + line + 8 + 28)), int(line + 16));
}

void UpdateProgressPill::paintEvent(QPaintEvent*) {
  ++paints_;
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const auto& scheme = theme->colorScheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor fill = ready() ? updateSuccessContainer(scheme).toQColor() : scheme.primary.toQColor();
  const QColor ink = ready() ? scheme.onSuccessContainer().toQColor() : scheme.onPrimary.toQColor();
  QPainterPath path;
  path.addRoundedRect(r, r.height() / 2, r.height() / 2);
  p.fillPath(path, fill);
  const QFont labelFont = this->labelFont();
  const QFontMetricsF m(labelFont);
  const double icon = std::ceil(m.height());
  const QRectF square(14, (r.height() - icon) / 2, icon, icon);
  if (ready()) {
    p.save();
    p.translate(square.topLeft());
    orvia::paintGlyph(p, square.size(), *SettingsGlyphs::checkCircle(), 0, ink);
    p.restore();
  } else {
    // With an unknown total the ring stays at 0, so only its faint circle shows and the label with
    // the received amount carries the progress.
    paintProgressRing(p, square, updateFraction(std::get<UpdateDownloading>(state_)).value_or(0), ink);
  }
  p.setPen(ink);
  p.setFont(labelFont);
  p.drawText(QRectF(square.right() + 8, 0, r.width() - square.right() - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label());
}

void UpdateProgressPill::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press even when the pointer has left it, so
  // dragging off the pill before letting go cancels the tap.
  if (onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

UpdateProgressButton::UpdateProgressButton(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("updateProgressButton"));
  box_ = new orvia::FadeScaleBox(this);
  box_->switchTo(new QWidget);  // the first pill then arrives with the motion too
  listening_ = container_.listen(actions::updateDownloadStateProvider, [this](const auto&, const auto&) { sync(); });
  // Picks up a download that is already running or ready when the button is made, without waiting
  // for the next change.
  sync();
}

void UpdateProgressButton::sync() {
  const auto state = stateOf(container_);
  // The box fades and scales the pill in, out and between kinds; the leaving one is its to delete.
  if (!state) {
    // Switched only when a pill was there, so repeated empty states do not start the motion again.
    if (pill_) box_->switchTo(new QWidget);
    pill_ = nullptr;
    updateGeometry();
    return;
  }
  // Keyed by the kind: the switch from downloading to ready swaps the pill.
  if (pill_ && pill_->ready() != std::holds_alternative<UpdateReady>(*state)) pill_ = nullptr;
  // No pill here means either that none was shown or that the one shown was of the other kind. A
  // pill of the same kind is updated in place, so progress steps do not replay the fade.
  if (!pill_) {
    QPointer<UpdateProgressButton> self = this;
    pill_ = new UpdateProgressPill(*state, [self] {
      if (self) showUpdatePopover(self->container_, self);
    });
    box_->switchTo(pill_);
    updateGeometry();
  } else {
    pill_->setState(*state);
  }
}

// Without a pill the button asks for no room at all.
QSize UpdateProgressButton::sizeHint() const { return pill_ ? pill_->sizeHint() : QSize(0, 0); }

void UpdateProgressButton::resizeEvent(QResizeEvent*) { box_->setGeometry(rect()); }

// ---- popover

namespace {

// Holds the one popover that may be open. The QPointer empties itself when the popover is
// destroyed, which lets showUpdatePopover open the next one.
QPointer<UpdatePopover>& openPopover() {
  static QPointer<UpdatePopover> popover;
  return popover;
}

// Room left between the text and the ticks.
constexpr double kInkGap = 1;

// The ink of one line drawn as `drawTextLine` draws it, centred across on `centre`, relative
// to `centre`.
QRectF inkBox(const QString& text, const orvia::TextStyle& style, double width, double top, QPointF centre) {
  const QFontMetricsF metrics(style.toFont());
  // The spare height of the line is split evenly above and below the glyphs. With top 10, line
  // height 30, ascent 18 and descent 6, half the spare is 3 and the baseline falls at 10 + 3 + 18
  // = 31.
  const double baseline = top + (style.lineHeight() - metrics.ascent() - metrics.descent()) / 2.0 + metrics.ascent();
  const QRectF ink = metrics.tightBoundingRect(text);
  // The tight box is measured from the baseline, so its top is normally negative. With the
  // baseline at 31, ink from -13 to 0 and a centre at 30, the result spans -12 to 1.
  return QRectF(-width / 2, baseline + ink.top() - centre.y(), width, ink.height());
}

// The largest scale up to 1 at which boxes around the origin, scaled about it, lie within `radius`.
double fitInCircle(std::initializer_list<QRectF> boxes, double radius) {
  // A box lies inside a circle around the origin when its corners do, so the farthest corner
  // decides. A corner at (-40, -30) is 50 away; a radius of 46.8 then gives a scale of 0.936.
  // Empty boxes, such as that of a blank text, do not count, and a radius of 0 or less leaves the
  // scale at 1.
  double farthest = 0;
  for (const QRectF& b : boxes) {
    if (b.isEmpty()) continue;
    for (const QPointF corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
      farthest = std::max(farthest, std::hypot(corner.x(), corner.y()));
  }
  return farthest > radius && radius > 0 ? radius / farthest : 1.0;
}

// The download dial with the progress label and the version in its centre.
class DownloadHero : public QWidget {
 public:
  DownloadHero(UpdateDownloading d) : d_(std::move(d)), theme_(this, [this] { update(); }) {
    setObjectName(QStringLiteral("updateDownloadHero"));
    setMinimumHeight(140);
  }
  void setState(UpdateDownloading d) {
    // Equal states are dropped here, so a repeated report costs no repaint.
    if (d == d_) return;
    d_ = std::move(d);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& s = theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 26, 26);
    p.fillPath(box, s.primaryContainer.toQColor());
    const QRectF dial(width() / 2.0 - 66, height() / 2.0 - 66, 132, 132);
    QColor track = s.primary.toQColor();
    track.setAlphaF(0.22);
    paintTicks(p, dial, updateFraction(d_).value_or(0), s.primary.toQColor(), track);
    // Tabular digits share one width, which keeps the centred label from jittering as the numbers
    // change.
    orvia::TextStyle big = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::title1, true).toTabular());
    big.color = s.onPrimaryContainer.toQColor();
    orvia::TextStyle small = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::caption1).toTabular());
    small.color = s.onPrimaryContainer.toQColor();
    const QString label = updateProgressLabel(d_);
    const double lw = orvia::textLineWidth(label, big), vw = orvia::textLineWidth(d_.version, small);
    const QPointF centre = dial.center();
    // The two lines are centred as one block, so the centre of the dial is also the centre of the
    // scaling below.
    const double top = centre.y() - (big.lineHeight() + small.lineHeight()) / 2;
    // At a large text scale the two lines shrink together about the centre until their ink keeps
    // clear of the ticks.
    const double scale = fitInCircle({inkBox(label, big, lw, top, centre), inkBox(d_.version, small, vw, top + big.lineHeight(), centre)},
                                     dialClearRadius(dial.width()) - kInkGap);
    // Moving the centre to the origin, scaling and moving back shrinks the text about that point.
    // The ticks are painted before this, so they keep their full size; drawing them later would
    // shrink them too.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    orvia::drawTextLine(p, QPointF(centre.x() - lw / 2, top), label, big);
    orvia::drawTextLine(p, QPointF(centre.x() - vw / 2, top + big.lineHeight()), d_.version, small);
  }

 private:
  UpdateDownloading d_;
  orvia::WidgetThemeContext theme_;
};

// The ready hero: a check in a success circle above the running and the new version.
class ReadyHero : public QWidget {
 public:
  // Made inside its popover: the close button takes its colours from the theme it stands in.
  ReadyHero(QString running, QString next, std::function<void()> onClose, QWidget* parent)
      : QWidget(parent), running_(std::move(running)), next_(std::move(next)), theme_(this, [this] { update(); }) {
    setMinimumHeight(140);
    close_ = new orvia::IconButton(
        orvia::IconButtonConfig{.onPressed = std::move(onClose), .icon = AppGlyphs::close(), .tooltip = AppLocalizations().close()}, this);
    close_->setObjectName(QStringLiteral("updatePopoverClose"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    const auto& s = theme->colorScheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 26, 26);
    p.fillPath(box, updateSuccessContainer(s).toQColor());
    // The circle is raised to leave room for the row of versions below. At the minimum height of
    // 140 its centre is at 52, it spans 22 to 82, and the row starts at 96.
    const QPointF c(width() / 2.0, height() / 2.0 - 18);
    p.setBrush(s.success().toQColor());
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 30, 30);
    p.save();
    p.translate(c.x() - 14, c.y() - 14);
    orvia::paintGlyph(p, QSizeF(28, 28), *SettingsGlyphs::check(), 0, updateOnSuccess(s).toQColor());
    p.restore();
    orvia::TextStyle chip = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote).toTabular());
    chip.color = s.onSurfaceVariant.toQColor();
    orvia::TextStyle chipNew = orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote, true).toTabular());
    chipNew.color = s.success().toQColor();
    const QString a = running_, b = readyVersionText(next_);
    // Both chips shrink (their texts elided) when the row is wider than the hero less its sides.
    const double room = std::max(0.0, width() - 32.0 - 8 - 16 - 8);
    double aw = orvia::textLineWidth(a, chip) + 20, bw = orvia::textLineWidth(b, chipNew) + 20;
    if (aw + bw > room && aw + bw > 0) {
      // Both chips shrink by the same factor, so they keep their proportion. Widths of 177 and 118
      // in a room of 236 give 0.8, and so 141.6 and 94.4.
      const double k = room / (aw + bw);
      aw *= k;
      bw *= k;
    }
    const double total = aw + 8 + 16 + 8 + bw;
    double x = width() / 2.0 - total / 2;
    const double y = c.y() + 30 + 14;
    const QColor chipFill = orvia::colorOf(s.isDark() ? orvia::SurfaceLevel::block : orvia::SurfaceLevel::card, s).toQColor();
    // Draws one chip at x and then moves x past it, so the calls and the steps of x between them
    // must run from left to right. The 20 added to each text width is the padding of 10 on both
    // sides, taken off again before eliding.
    auto pill = [&](double w, const QString& text, const orvia::TextStyle& style) {
      QPainterPath path;
      const QRectF r(x, y, w, style.lineHeight() + 6);
      path.addRoundedRect(r, r.height() / 2, r.height() / 2);
      p.fillPath(path, chipFill);
      const QString shown = QFontMetricsF(style.toFont()).elidedText(text, Qt::ElideRight, std::max(0.0, w - 20));
      orvia::drawTextLine(p, QPointF(x + 10, y + 3), shown, style);
      x += w;
    };
    pill(aw, a, chip);
    x += 8;
    p.save();
    p.translate(x, y + (chip.lineHeight() + 6 - 16) / 2);
    orvia::paintGlyph(p, QSizeF(16, 16), *AppGlyphs::chevronRight(), 0, s.onSuccessContainer().toQColor());
    p.restore();
    x += 16 + 8;
    pill(bw, b, chipNew);
  }
  void resizeEvent(QResizeEvent*) override {
    const QSize hint = close_->sizeHint();
    // Kept at its own preferred size, 8 from the top right corner; there is no layout here to
    // place it.
    close_->setGeometry(QRect(QPoint(width() - 8 - hint.width(), 8), hint));
  }

 private:
  QString running_, next_;
  orvia::IconButton* close_ = nullptr;
  orvia::WidgetThemeContext theme_;
};

// The footer's title and, 2 below, the subtitle of at most two lines, each at its own height.
// At a large text scale the subtitle keeps as many whole lines as fit above the buttons (the
// last one ended with an ellipsis) rather than pushing the buttons out of the footer.
class FooterTexts : public QWidget {
 public:
  FooterTexts(orvia::EmojiText* title, orvia::EmojiText* subtitle, std::function<double()> subtitleLine)
      : title_(title), subtitle_(subtitle), subtitleLine_(std::move(subtitleLine)) {
    setObjectName(QStringLiteral("updatePopoverTexts"));
    // Ignoring the vertical hint lets the layout give the texts just what the buttons leave,
    // however tall the texts would like to be.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    title_->setParent(this);
    subtitle_->setParent(this);
  }

 protected:
  bool event(QEvent* event) override {
    // The two labels are placed by hand, not by a layout, so their changes of size arrive here as
    // a layout request. Without this a new text or style would keep the old geometry.
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  void place() {
    const int titleHeight = title_->heightForWidth(width());
    title_->setGeometry(0, 0, width(), titleHeight);
    const int top = titleHeight + 2;
    // Depends on the room only, not on the lines set: setting them lays out again once.
    const double line = subtitleLine_();
    // The half pixel forgives rounding. With 36 left below the title, a line of 18 gives 2 and a
    // line of 20 gives 1. At least one line is kept even when none fits, and a line height of 0,
    // which means no theme, keeps both.
    const int lines = line > 0 ? std::clamp(int(std::floor((height() - top + 0.5) / line)), 1, 2) : 2;
    // Changing the limit can ask for another layout, which comes back to place(). Setting it only
    // when it differs ends that loop.
    if (lines != lines_) {
      lines_ = lines;
      subtitle_->setMaxLines(lines);
    }
    subtitle_->setGeometry(0, top, width(), subtitle_->heightForWidth(width()));
  }
  orvia::EmojiText* title_;
  orvia::EmojiText* subtitle_;
  std::function<double()> subtitleLine_;
  int lines_ = 2;
};

}  // namespace

UpdatePopover::UpdatePopover(state::Container& container, QWidget* parent)
    : QWidget(parent), container_(container), theme_(this, [this] {
        // The labels are tested because they are absent until rebuild() has made them, and again
        // whenever there is no state to show.
        if (title_) title_->setStyle(titleStyle());
        if (subtitle_) subtitle_->setStyle(subtitleStyle());
        update();
      }) {
  setObjectName(QStringLiteral("updatePopover"));
  listening_ = container_.listen(actions::updateDownloadStateProvider, [this](const auto&, const UpdateDownload& next) {
    if (!next) {
      closePopover();
      return;
    }
    // Progress moves the dial and the subtitle only: the buttons stay, so a press on "Stop"
    // (or the keyboard focus) is not lost to a rebuild at every step of the download.
    if (const auto* downloading = std::get_if<UpdateDownloading>(&*next); downloading && hero_ && subtitle_) {
      if (auto* hero = dynamic_cast<DownloadHero*>(hero_.data())) {
        hero->setState(*downloading);
        // While the stop question is open subtitle() returns its fixed description, so progress
        // moves the dial and leaves the question standing.
        subtitle_->setText(subtitle());
        return;
      }
    }
    // Reached when the kind has changed or no download dial is shown, so the hero and the buttons
    // have to be made anew.
    rebuild();
  });
  rebuild();
}

QString UpdatePopover::title() const {
  const AppLocalizations t;
  const auto state = stateOf(container_);
  if (!state) return {};
  // Ready is tested before confirming_, here as in subtitle() and rebuild(): a download that
  // finishes while the stop question is open shows the ready texts and drops the question.
  if (std::holds_alternative<UpdateReady>(*state)) return t.updateReady();
  return confirming_ ? t.stopUpdateDownloadTip() : t.downloadingUpdate();
}

// None without a theme. The style is returned before the text scale is applied; the footer runs it
// through laidOutTextStyle when it needs the real line height.
std::optional<orvia::TextStyle> UpdatePopover::subtitleStyle() const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return std::nullopt;
  orvia::TextStyle style = orvia::themeTextStyle(*theme, orvia::AppTextStyle::footnote).toTabular();
  style.color = theme->colorScheme().onSurfaceVariant.toQColor();
  return style;
}

std::optional<orvia::TextStyle> UpdatePopover::titleStyle() const {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return std::nullopt;
  orvia::TextStyle style = orvia::themeTextStyle(*theme, orvia::AppTextStyle::headline, true);
  style.color = theme->colorScheme().onSurface.toQColor();
  return style;
}

QString UpdatePopover::subtitle() const {
  const AppLocalizations t;
  const auto state = stateOf(container_);
  if (!state) return {};
  if (std::holds_alternative<UpdateReady>(*state)) return canInstallUpdates() ? t.updateRestartTip() : t.updateInstallFailed();
  return confirming_ ? t.stopUpdateDownloadDesc() : updateProgressText(std::get<UpdateDownloading>(*state));
}

QStringList UpdatePopover::buttons() const {
  QStringList out;
  for (const auto& a : actions_) out << a.first;
  return out;
}

bool UpdatePopover::press(const QString& label) {
  for (const auto& a : actions_) {
    if (a.first == label) {
      // Copied before it runs: the action may call rebuild(), which clears actions_ and would
      // destroy the function while it is executing. The loop is left right after for the same
      // reason, and the first of equal labels wins.
      const auto run = a.second;
      run();
      return true;
    }
  }
  return false;
}

void UpdatePopover::closePopover() {
  // pop() takes the topmost route, so this acts only while the popover's own route is on top.
  // Otherwise a dialog opened above it would be closed in its place.
  if (auto* route = orvia::Route::of(this); route && route->navigator() && route->isCurrent()) route->navigator()->pop();
}

void UpdatePopover::rebuild() {
  const AppLocalizations t;
  const auto state = stateOf(container_);
  actions_.clear();
  // Rebuilt from inside a press on one of its own buttons ("Cancel", "Stop"): the old content
  // goes once that press has returned, and out of the popover at once.
  if (content_) {
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  // Cleared together with the old content, so neither the listener nor the theme callback touches
  // labels that are waiting to be deleted.
  hero_ = nullptr;
  subtitle_ = nullptr;
  title_ = nullptr;
  content_ = new QWidget(this);
  // With no state the popover keeps an empty content widget and no actions, so content_ is still
  // valid for resizeEvent.
  if (!state) return;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(orvia::space::sm, orvia::space::sm, orvia::space::sm, orvia::space::sm);
  column->setSpacing(0);
  // The actions hold the container by plain pointer because they may go on after the popover is
  // gone; the container has to outlive them.
  state::Container* c = &container_;
  QPointer<UpdatePopover> self = this;
  if (const auto* ready = std::get_if<UpdateReady>(&*state)) {
    auto& global = state::GlobalState::instance();
    const QString running = global.packageInfo.isSet() ? global.packageInfo.get().version : QString();
    column->addWidget(new ReadyHero(
                          running, ready->version,
                          [self] {
                            if (self) self->closePopover();
                          },
                          content_),
                      1);
    if (canInstallUpdates()) {
      actions_.push_back({t.installUpdate(), [self, c] {
                            // The popover closes first and the install then starts through the
                            // container, so it does not depend on the popover still being there.
                            if (self) self->closePopover();
                            (void)Completion<>::from(c->notifier(actions::appUpdateActionProvider).installUpdate());
                          }});
    } else {
      // This build cannot start the installer: offer the release page instead of pretending.
      const QString url = ready->url;
      actions_.push_back({t.goDownload(), [self, url] {
                            if (self) self->closePopover();
                            (void)Completion<>::from(manager::dialogs().openUrl(url));
                          }});
    }
  } else {
    hero_ = new DownloadHero(std::get<UpdateDownloading>(*state));
    column->addWidget(hero_, 1);
    if (!confirming_) {
      // The first cancel stops nothing: it only switches to the stop question and rebuilds. In
      // that second step, the button with the same label leads back.
      actions_.push_back({t.cancel(), [self] {
                            if (!self) return;
                            self->confirming_ = true;
                            self->rebuild();
                          }});
    } else {
      actions_.push_back({t.cancel(), [self] {
                            if (!self) return;
                            self->confirming_ = false;
                            self->rebuild();
                          }});
      // This has to remain the second action: the button loop below gives the error colours to
      // index 1 while confirming.
      actions_.push_back({t.stopDownload(), [self, c] {
                            c->notifier(actions::appUpdateActionProvider).cancelUpdateDownload();
                            // Tested after the call, not before: stopping can empty the download
                            // state, and the listener then closes the popover.
                            if (!self) return;
                            self->confirming_ = false;
                            self->rebuild();
                          }});
    }
  }
  auto* footer = new QWidget;
  footer->setObjectName(QStringLiteral("updatePopoverFooter"));
  // The footer's height is fixed, so the hero with its stretch of 1 takes whatever remains of the
  // popover.
  footer->setFixedHeight(128);
  auto* text = new QVBoxLayout(footer);
  text->setContentsMargins(orvia::space::sm, orvia::space::md, orvia::space::sm, orvia::space::xs);
  text->setSpacing(0);
  // One line, ended with an ellipsis when it does not fit (a long translation).
  auto* titleLabel = new orvia::EmojiText(title(), titleStyle(), 1, orvia::TextOverflow::ellipsis);
  titleLabel->setObjectName(QStringLiteral("updatePopoverTitle"));
  title_ = titleLabel;
  auto* sub = new orvia::EmojiText(subtitle(), subtitleStyle(), 2, orvia::TextOverflow::ellipsis);
  sub->setObjectName(QStringLiteral("updatePopoverSubtitle"));
  subtitle_ = sub;
  text->addWidget(new FooterTexts(titleLabel, sub,
                                  [self] {
                                    // Asked again at each placing, so the number of lines follows
                                    // a changed theme or text scale. A popover that is gone or has
                                    // no theme answers 0, which FooterTexts reads as two lines.
                                    const auto style = self ? self->subtitleStyle() : std::nullopt;
                                    return style ? orvia::laidOutTextStyle(self->theme_, *style).lineHeight() : 0.0;
                                  }),
                  1);
  auto* row = new QHBoxLayout;
  row->setSpacing(orvia::space::sm);
  const auto theme = orvia::Theme::of(theme_);
  const bool ready = std::holds_alternative<UpdateReady>(*state);
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    const auto& [label, run] = actions_[i];
    // The button gets its own copies of the label and the callback, so clearing actions_ during a
    // press leaves the running callback intact.
    orvia::LabelButtonConfig config{.label = label, .onPressed = run};
    if (theme) {
      const auto& s = theme->colorScheme();
      // Ready: the success pair; the stop step: the error pair; otherwise the next surface up.
      orvia::Color fill = orvia::colorOf(s.isDark() ? orvia::SurfaceLevel::inset : orvia::SurfaceLevel::block, s);
      orvia::Color ink = s.onSurface;
      if (ready) {
        fill = s.success();
        ink = updateOnSuccess(s);
      } else if (confirming_ && i == 1) {
        fill = s.error;
        ink = s.onError;
      }
      orvia::ButtonStyle style;
      style.backgroundColor = orvia::allStates(fill);
      style.foregroundColor = orvia::allStates(ink);
      config.style = style;
    }
    auto* button = orvia::makeFilledButton(config);
    button->setObjectName(QStringLiteral("updatePopoverButton"));
    button->setMinimumHeight(44);
    // Equal stretch gives two buttons the same width and lets a single one fill the row.
    row->addWidget(button, 1);
  }
  text->addLayout(row);
  column->addWidget(footer);
  content_->setGeometry(rect());
  // A child made after its parent is already visible stays hidden until it is shown, which is the
  // case for each rebuild in an open popover.
  content_->show();
}

void UpdatePopover::paintEvent(QPaintEvent*) {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  const auto& s = theme->colorScheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The frame draws its shadows around a path with this same corner radius of 34, so the two have
  // to change together.
  path.addRoundedRect(QRectF(rect()), 34, 34);
  p.fillPath(path, orvia::colorOf(s.isDark() ? orvia::SurfaceLevel::block : orvia::SurfaceLevel::card, s).toQColor());
}

// One shadow falls 16 down and the other 2 down. The opacities replace the one the theme colour
// carries, and the lengths are for the full-size popover: the frame multiplies offset and blur by
// its scale.
std::vector<DashboardShadow> updatePopoverShadows(const orvia::ColorScheme& s) {
  QColor near = s.shadow.toQColor(), far = near;
  far.setAlphaF(0.16);
  near.setAlphaF(0.06);
  return {DashboardShadow{far, QPointF(0, 16), 40, 0}, DashboardShadow{near, QPointF(0, 2), 6, 0}};
}

void UpdatePopover::resizeEvent(QResizeEvent*) {
  if (content_) content_->setGeometry(rect());
}

UpdatePopover* openUpdatePopover() { return openPopover().data(); }

QRectF updatePopoverRect(const QRectF& area, const std::optional<QRectF>& anchor, bool mobile) {
  const double w = std::clamp(area.width(), 0.0, 320.0);
  const double h = std::clamp(area.height(), 0.0, kUpdatePopoverHeight);
  double left = area.center().x() - w / 2;
  double top = area.center().y() - h / 2;
  if (anchor && mobile) {
    // Centred, unless that would leave less than 24 at the right. An area 390 wide gives min(35,
    // 46) = 35; one 360 wide gives min(20, 16) = 16.
    left = std::min(area.center().x() - w / 2, area.right() - w - 24);
  } else if (anchor) {
    // Below the pill at the end of the bar, kept 16 above the bottom.
    left = area.right() - 16 - 24 - w;
    top = std::min(anchor->bottom() + 56, area.bottom() - 16 - h);
  }
  // Left and top win when space runs out. In a desktop area 340 wide the formula gives -20, which
  // is raised to the area's left edge so that the start of the popover stays visible.
  return QRectF(std::max(left, area.left()), std::max(top, area.top()), w, h);
}

double updatePopoverScale(const QSizeF& room) {
  // Written as a negated test so that a height that is not a number gives 0 as well. Only the
  // height decides the scale, and it never enlarges.
  if (!(room.height() > 0)) return 0.0;
  return std::min(1.0, room.height() / kUpdatePopoverHeight);
}

QRectF updatePopoverPainted(const QRectF& room, double scale) {
  // The width shrinks with the height and the top right corner stays put. A room from 640 to 960
  // at a scale of 0.5 is painted from 800 to 960.
  const double w = room.width() * scale;
  return QRectF(room.right() - w, room.top(), w, kUpdatePopoverHeight * scale);
}

namespace {

// Paints the popover shrunk by `scale` into the top right corner of its own box.
class PopoverScaleEffect : public QGraphicsEffect {
 public:
  explicit PopoverScaleEffect(QWidget* popover) : QGraphicsEffect(popover), popover_(popover) {}
  void setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    // At full size the source is drawn directly, without going through a pixmap that would be
    // resampled.
    if (scale_ >= 1) {
      drawSource(painter);
      return;
    }
    QPoint offset;
    const QPixmap content = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QSizeF size = content.deviceIndependentSize();
    // Has to give the same box as updatePopoverPainted, since the shadows and the press catcher
    // use that one. A popover 320 wide at 0.5 is drawn from 160 to 320 in its own coordinates.
    const QRectF target(offset.x() + size.width() * (1 - scale_), offset.y(), size.width() * scale_, size.height() * scale_);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, content, QRectF(content.rect()));
    painter->restore();
    // A child that repaints marks only its own box dirty, which is not where it is drawn
    // scaled: unless this paint covered the whole drawn box, the whole popover paints again.
    const QRegion clip = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
    // Brought into device coordinates to be compared with the clip, and cut by 1 on each side so
    // that rounding at the edges does not count as an uncovered part.
    const QRect drawn = painter->deviceTransform().mapRect(target).toRect().adjusted(1, 1, -1, -1);
    if (!clip.isEmpty() && !drawn.isEmpty() && !(QRegion(drawn) - clip).isEmpty() && popover_) {
      // Queued because this runs inside a paint. The full repaint that follows covers the drawn
      // box, so it does not ask for another.
      QMetaObject::invokeMethod(popover_, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }
  }

 private:
  QPointer<QWidget> popover_;
  double scale_ = 1;
};

// Over a scaled popover: hands each press, move and release to the popover's widget drawn
// under the pointer, in that widget's own coordinates.
class ScaledPressCatcher : public QWidget {
 public:
  ScaledPressCatcher(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    setObjectName(QStringLiteral("updatePopoverPresses"));
  }

 protected:
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        forward(static_cast<QMouseEvent*>(event));
        // Reported as handled, so a press on the scaled popover does not travel on to the barrier
        // and close it.
        return true;
      default:
        return QWidget::event(event);
    }
  }

 private:
  void forward(QMouseEvent* mouse) {
    if (!content_ || width() <= 0) return;
    // Both boxes share their top left corner as origin, so one factor converts a position. With a
    // popover laid out 320 wide and painted 160 wide it is 2, and a press at (80, 50) lands at
    // (160, 100).
    const double k = content_->width() / double(width());
    const QPointF inContent = mouse->position() * k;
    const bool press = mouse->type() == QEvent::MouseButtonPress || mouse->type() == QEvent::MouseButtonDblClick;
    // The target is chosen at the press and kept through moves and the release, as Qt does for a
    // held button. A drag that leaves a button is still reported to that button, which can then
    // cancel its click.
    if (press) {
      QWidget* hit = content_->childAt(inContent.toPoint());
      target_ = hit ? hit : content_.data();
    }
    if (!target_) return;
    QPointer<QWidget> target = target_;
    const QPointF local = inContent - QPointF(target->mapTo(content_, QPoint()));
    // Every position as if the pointer stood where the widget is laid out: controls that read
    // the global or window position agree with the local one.
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent forwarded(mouse->type(), local, target->window()->mapFromGlobal(global), global, mouse->button(), mouse->buttons(),
                          mouse->modifiers(), mouse->pointingDevice());
    QApplication::sendEvent(target, &forwarded);
    // Held until the last button is up; while another is still down, the same widget keeps
    // receiving the events.
    if (mouse->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) target_ = nullptr;
  }

  QPointer<QWidget> content_;
  QPointer<QWidget> target_;
};

// The popover's place in its route: under the pill that opened it, or centred; presses beside
// it fall through to the route's barrier.
class UpdatePopoverFrame : public QWidget {
 public:
  UpdatePopoverFrame(state::Container& container, std::optional<QRectF> anchorInWindow, QWidget* parent)
      : QWidget(parent), anchor_(anchorInWindow), theme_(this, [this] { update(); }) {
    setObjectName(QStringLiteral("update-popover-frame"));
    orvia::markDialogBackdrop(this);
    popover_ = new UpdatePopover(container, this);
    // A press on the popover is never a press on the barrier beside it.
    popover_->setAttribute(Qt::WA_NoMousePropagation);
    scaler_ = new PopoverScaleEffect(popover_);
    popover_->setGraphicsEffect(scaler_);
    // A sibling of the popover, not its child: as a child it would be scaled with the picture and
    // shut off from the mouse along with it.
    catcher_ = new ScaledPressCatcher(popover_, this);
    catcher_->hide();
    // Registered as soon as it is made, so a second request finds it open and does nothing.
    openPopover() = popover_;
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  // Placed again on showing, since the padding, the mobile layout and the anchor's mapping all
  // depend on the window the frame stands in.
  void showEvent(QShowEvent*) override { place(); }
  // The popover's shadows reach beyond its box, so they are drawn here, under it.
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme || !popover_->isVisible()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shown = popover_->shownRect();
    // The ratio of painted to laid out width brings corners and shadows to the size shown; a width
    // of 0 falls back to 1.
    const double k = popover_->width() > 0 ? shown.width() / popover_->width() : 1.0;
    QPainterPath path;
    path.addRoundedRect(shown, 34 * k, 34 * k);
    std::vector<DashboardShadow> shadows = updatePopoverShadows(theme->colorScheme());
    for (DashboardShadow& s : shadows) {
      s.offset *= k;
      s.blurRadius *= k;
    }
    paintDashboardShadows(p, path, shadows);
  }

 private:
  void place() {
    const QMarginsF safe = orvia::viewPaddingOf(this).padding;
    const QRectF area = QRectF(rect()).marginsRemoved(safe);
    std::optional<QRectF> anchor;
    // The window's origin seen from the frame is the shift needed. For a frame 30 below the
    // window's top that is (0, -30), so a pill ending at 78 in the window ends at 48 here.
    if (anchor_) anchor = anchor_->translated(QPointF(mapFrom(window(), QPoint())));
    const QRectF at = updatePopoverRect(area, anchor, orvia::ViewScope::isMobileOf(this));
    // Always laid out full height: a short window shrinks the whole popover instead of
    // squeezing its hero.
    const double scale = updatePopoverScale(at.size());
    popover_->setFixedSize(QSize(int(std::lround(at.width())), int(kUpdatePopoverHeight)));
    popover_->move(at.topLeft().toPoint());
    // Stored before the catcher is placed and the shadows are painted, as both read it back
    // through shownRect().
    popover_->setShownRect(updatePopoverPainted(at, scale));
    scaler_->setScale(scale);
    const bool scaled = scale < 1;
    // Off at full size, so the popover then paints in the ordinary way.
    scaler_->setEnabled(scaled);
    // Scaled, the popover's widgets stand where they are laid out, not where they show:
    // presses reach them through the catcher over the painted box.
    popover_->setAttribute(Qt::WA_TransparentForMouseEvents, scaled);
    catcher_->setVisible(scaled);
    if (scaled) {
      catcher_->setGeometry(popover_->shownRect().toAlignedRect());
      // Raised above the popover, or it would not be the widget under the pointer.
      catcher_->raise();
    }
    // The shadows belong to the frame, so moving or scaling the popover alone would leave them at
    // the old place.
    update();
  }

  UpdatePopover* popover_ = nullptr;
  PopoverScaleEffect* scaler_ = nullptr;
  ScaledPressCatcher* catcher_ = nullptr;
  std::optional<QRectF> anchor_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

void showUpdatePopover(state::Container& container, QWidget* anchor) {
  // A second tap or a hook call while the popover is open changes nothing.
  if (openPopover()) return;
  QWidget* context = anchor ? static_cast<QWidget*>(anchor) : orvia::OrviaApp::rootNavigator();
  // The dialog needs a navigator to be shown on; with no anchor the root navigator serves as the
  // context.
  if (!context || !orvia::Navigator::of(context)) return;
  // In window coordinates: the route's page lies in the same window and does not move.
  std::optional<QRectF> anchorInWindow;
  // The rectangle is taken now and passed by value, so the page does not depend on the pill
  // surviving. A hidden anchor counts as none, and the popover is then centred.
  if (anchor && anchor->isVisible()) anchorInWindow = QRectF(QPointF(anchor->mapTo(anchor->window(), QPoint())), QSizeF(anchor->size()));
  state::Container* c = &container;
  (void)orvia::showFloatingDialog(context, [c, anchorInWindow](QWidget* parent) -> QWidget* {
    return new UpdatePopoverFrame(*c, anchorInWindow, parent);
  });
}

void installUpdateDialogs(state::Container& container) {
  state::Container* c = &container;
  actions::UpdateHooks& h = *container.read(actions::updateHooksProvider);
  // Captures nothing and takes its argument by value: a coroutine keeps its parameters across
  // co_await, but not the captures of the lambda it was started from.
  h.showOffer = [](actions::UpdateOfferDialog offer) -> QCoro::Task<actions::UpdateOfferAnswer> {
    QString text = offer.version;
    if (offer.notes) text += QStringLiteral("\n\n") + *offer.notes;
    const auto answer = co_await manager::dialogs().showMessage(
        text, manager::MessageOptions{.title = offer.title, .confirmText = offer.confirmLabel, .cancelText = offer.cancelLabel});
    // No answer means the dialog was dismissed, which is reported apart from an explicit refusal.
    if (!answer) co_return actions::UpdateOfferAnswer::closed;
    co_return *answer ? actions::UpdateOfferAnswer::confirmed : actions::UpdateOfferAnswer::cancelled;
  };
  h.showMessage = [](QString title, QString message, QString confirmLabel) -> QCoro::Task<bool> {
    const auto answer =
        co_await manager::dialogs().showMessage(message, manager::MessageOptions{.title = title, .confirmText = confirmLabel});
    // Only an explicit confirmation counts: a dismissed dialog and a refusal both give false.
    co_return answer == std::optional<bool>(true);
  };
  h.showAlert = [](QString title, QString text) {
    (void)Completion<std::optional<bool>>::from(manager::dialogs().showAlert(text, title));
  };
  h.showInfo = [](QString text) { manager::dialogs().showBanner(text); };
  // Without an anchor, so a popover opened by the update action appears centred instead of under
  // the pill.
  h.showUpdatePopover = [c] { showUpdatePopover(*c); };
  h.openUrl = [](QString url) { (void)Completion<>::from(manager::dialogs().openUrl(url)); };
}

}  // namespace veldra
