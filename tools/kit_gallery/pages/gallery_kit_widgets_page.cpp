// The kit's indicator and glyph widgets, live on the frame clock and coloured through the
// Theme above: glyph icons at three fills, an animated glyph (click it), the selection check,
// caption icons, expand icons (click), spinners and a relay, bars, skeletons, the line chart,
// and two null-status switchers (click to step loading → empty → content).
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "orvia_ui/widgets/activity_indicator.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "orvia_ui/widgets/null_status.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Supplies the interface strings, a few widgets that react to clicks, and a page that lays out
// live kit widgets at fixed coordinates. The page's constructor publishes the strings, then builds
// its children, using running x positions for the rows of icons and spinners. After that the
// children look after themselves: the toggles and switchers handle their own presses, and the
// page's paintEvent() draws only the background, header and cards behind them.
class GalleryKitTexts : public UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear search"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide password"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No matching results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Show less"); }
  QString showMore() const override { return QStringLiteral("Show more"); }
  QString showPassword() const override { return QStringLiteral("Show password"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

// A click steps the switcher: loading → empty → no results → content → empty ...
class SwitcherDemo : public QWidget {
 public:
  // The starting step is stored first because the switcher's initial flags are computed from it.
  SwitcherDemo(int startStep, QWidget* parent) : QWidget(parent), step_(startStep) {
    auto* relay = new ActivityIndicator(true);
    auto* empty = new NullStatus(Illustration{Glyphs::inbox(), false});
    empty->setTitle(QStringLiteral("Nothing here yet"));
    empty->setDescription(QStringLiteral("Requests appear as soon as traffic flows."));
    empty->illustration()->setPicks(1, 2, IllustrationEntrance::spin);
    empty->skipEntrance();
    auto* content = new GlyphIcon(Glyphs::graph());
    content->setIconSize(64.0);
    content->setFill(1.0);
    // These flags follow the same mapping as apply() and must change with it: step 2, for example,
    // is both empty and filtered. The three widgets are passed in the order loading, empty,
    // content.
    switcher_ = new NullStatusSwitcher({.isLoading = step_ == 0, .isEmpty = step_ == 1 || step_ == 2, .isFiltered = step_ == 2},
                                       false, {relay, empty, content}, this);
    apply();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { switcher_->setGeometry(rect()); }
  void mousePressEvent(QMouseEvent*) override {
    // The wrap goes to 1 and not to 0, so the loading state is seen only in a demo that starts
    // there, and only until its first press.
    step_ = step_ == 4 ? 1 : step_ + 1;
    apply();
  }

 private:
  void apply() {
    // Content has no flag of its own: it is what remains when loading, empty and filtered are all
    // false.
    switch (step_) {
      case 0: switcher_->setState(true, false, false); break;
      case 1: switcher_->setState(false, true, false); break;
      case 2: switcher_->setState(false, true, true); break;
      default: switcher_->setState(false, false, false); break;
    }
  }
  int step_;
  NullStatusSwitcher* switcher_;
};

class ToggleGlyph : public AnimatedGlyph {
 public:
  using AnimatedGlyph::AnimatedGlyph;

 protected:
  // The widget keeps the state itself; a press just inverts it, so nobody outside has to listen.
  void mousePressEvent(QMouseEvent*) override { setSelected(!selected()); }
};

class ToggleExpand : public ExpandIcon {
 public:
  using ExpandIcon::ExpandIcon;

 protected:
  // Same pattern as ToggleGlyph, applied to the expanded state.
  void mousePressEvent(QMouseEvent*) override { setExpanded(!expanded()); }
};

class KitWidgetsPage : public LookedWidget {
 public:
  explicit KitWidgetsPage(QWidget* parent) : LookedWidget(parent) {
    // Done before any child is created, so the strings are already in place when they are built.
    // The pointer refers to a member of this page and is valid only as long as that member.
    setUiLocalizationsOf(this, &texts_);
    const GlyphPtr glyphs[] = {Glyphs::pin(), Glyphs::globe(), Glyphs::clock(), Glyphs::inbox(), Glyphs::heart()};
    int x = 24;
    for (int fill = 0; fill < 3; ++fill) {
      for (const GlyphPtr& g : glyphs) {
        auto* icon = new GlyphIcon(g, this);
        // The three groups show fills 0, 0.5 and 1.
        icon->setFill(fill * 0.5);
        icon->setGeometry(x, 84, 24, 24);
        x += 36;
      }
      // Adds a wider gap between groups. Five icons at 36 pixels plus 12 make 192, so groups start
      // at 24, 216 and 408, and the toggle lands at 600.
      x += 12;
    }
    auto* toggle = new ToggleGlyph(Glyphs::heart(), true, this);
    toggle->setIconSize(32.0);
    // This icon is larger, so it starts 4 pixels higher; its middle stays at y = 96 like that of
    // the 24 pixel icons.
    toggle->setGeometry(x, 80, 32, 32);
    x += 48;
    auto* check = new SelectionCheck(this);
    check->setColor(look().primary());
    check->setGeometry(x, 84, 24, 24);
    x += 40;
    for (CaptionGlyph c : {CaptionGlyph::minimize, CaptionGlyph::maximize, CaptionGlyph::restore, CaptionGlyph::close}) {
      auto* caption = new CaptionIcon(c, this);
      // At 10 pixels high, y = 91 again puts the middle at 96, in line with the rest of the row.
      caption->setGeometry(x, 91, 10, 10);
      x += 24;
    }
    (new ToggleExpand(false, this))->setGeometry(x + 8, 84, 24, 24);
    (new ToggleExpand(true, this))->setGeometry(x + 40, 84, 24, 24);

    // Spinners and the relay.
    int sx = 24;
    for (double size : {18.0, 24.0, 32.0, 48.0}) {
      auto* arc = new ActivityIndicator(false, this);
      arc->setIndicatorSize(size);
      // Centres each spinner in a band 48 pixels high: size 18 starts at 140 + 15 = 155 and size
      // 48 at 140, so all have their middle at 164.
      arc->setGeometry(sx, 140 + static_cast<int>((48 - size) / 2), static_cast<int>(size), static_cast<int>(size));
      sx += static_cast<int>(size) + 24;
    }
    auto* relay = new ActivityIndicator(true, this);
    // The spinners leave sx at 242. The relay ends at y = 252, which leaves 18 pixels before the
    // first bar.
    relay->setGeometry(sx, 124, 128, 128);

    // Bars.
    auto* bar = new LoadingBar(true, this);
    bar->setGeometry(24, 270, 400, 3);
    auto* determinate = new LinearProgressIndicator(0.426, this);
    determinate->setGeometry(24, 290, 400, 4);
    auto* rtl = new LinearProgressIndicator(0.25, this);
    // Set on this one bar, so a right-to-left bar can be compared with the left-to-right one above
    // it.
    rtl->setLayoutDirection(Qt::RightToLeft);
    rtl->setGeometry(24, 306, 400, 4);
    // No value is given, so this bar shows ongoing work and not a fraction.
    auto* sweep = new LinearProgressIndicator(std::nullopt, this);
    sweep->setGeometry(24, 322, 400, 4);

    // Skeletons.
    for (int i = 0; i < 3; ++i) (new SkeletonPill(320 - i * 70, 14, this))->setGeometry(460, 266 + i * 24, 320 - i * 70, 18);
    QFont font;
    // A pixel size, unlike a point size, does not change with the screen's resolution setting,
    // which suits the fixed coordinates here.
    font.setPixelSize(15);
    (new SkeletonText(220, font, 1.0, this))->move(460, 338);

    // Line chart.
    auto* chart = new LineChart(30, this);
    std::vector<double> samples;
    // Two sines of different period give an uneven curve; negative sums are clamped to 0. There
    // are 40 samples, ten more than the 30 the chart was created with.
    for (int i = 0; i < 40; ++i) samples.push_back(std::max(0.0, 9000 * std::sin(i / 6.0) + 6000 * std::sin(i / 2.3)));
    chart->setValues(samples, static_cast<long long>(samples.size()));
    chart->setGeometry(24, 380, 456, 80);

    // Switchers: one loading, one empty.
    (new SwitcherDemo(0, this))->setGeometry(24, 490, 400, 330);
    (new SwitcherDemo(1, this))->setGeometry(460, 490, 400, 330);
  }

 protected:
  // Qt paints a parent before its children, so the cards drawn here end up behind the chart and
  // the switchers.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Indicator widgets"),
                    QStringLiteral("Glyph icons, spinners, bars, skeletons, chart, null-status switchers (click)"));
    p.setRenderHint(QPainter::Antialiasing);
    // The cards repeat the constructor's geometry with 8 pixels added on every side: the chart at
    // 24, 380, sized 456 by 80, gets a card at 16, 372, sized 472 by 96. Move a widget and its
    // card together.
    paintCard(p, QRectF(16, 372, 472, 96), look, 16);
    paintCard(p, QRectF(16, 482, 416, 346), look, 16);
    paintCard(p, QRectF(452, 482, 416, 346), look, 16);
  }

 private:
  GalleryKitTexts texts_;
};

}  // namespace

ORVIA_GALLERY_PAGE(kitwidgets, "Indicator widgets", "Surfaces", QSize(900, 850),
                   [](QWidget* parent) { return new KitWidgetsPage(parent); });

}  // namespace orvia::gallery
