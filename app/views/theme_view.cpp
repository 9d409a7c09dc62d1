/*
 * Builds the theme settings page: ThemeView stacks a live preview and the setting sections in a
 * scroll column. The sections read their values from the state container as they are built, and a
 * choice goes back into it through writeTheme or writeApp; the listeners set up by themeBound then
 * build the preview-choice sections again, so no section has to update another. The font family
 * and text scale sections watch just their own field. Closures throughout hold the container by
 * pointer or reference, so it must outlive the page and its sections.
 */
#include "views/theme_view.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "components/app_glyphs.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "manager/theme_providers.h"
#include "orvia_ui/containers/open_container.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "orvia_ui/runtime/platform_text_scale.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/widgets/emoji_text.h"
#include "orvia_ui/widgets/glyph_icon.h"
#include "state/providers/color_inputs.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "views/font_family_view.h"
#include "views/mini_screen.h"
#include "views/theme_colors.h"
#include "orvia_ui/sheets/sheet_presentation.h"

namespace veldra {

using orvia::Info;

QWidget* previewChoiceCheck() { return new orvia::SelectionCheck(); }

// The returned box has no parent, so the caller must put it in a layout or parent it. The rows are
// copied into a vector of QWidget pointers because a vector of ListItem pointers does not convert
// to one.
QWidget* previewChoiceGroup(Info header, const std::vector<ListItem*>& rows) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new orvia::InfoHeader(std::move(header)));
  std::vector<QWidget*> widgets(rows.begin(), rows.end());
  QWidget* group = settingsGroup(widgets);
  group->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, 0);
  column->addWidget(group);
  return box;
}

double displayedTextScale(std::optional<double> drag, bool enable, double scale, double systemScale) {
  if (drag) return *drag;
  if (enable) return scale;
  return std::clamp(systemScale, 0.8, 1.4);
}

// Rounds instead of truncating because the product can fall just short in floating point: 1.15 *
// 100 gives 114.99..., which lround turns into 115% where a cast would show 114%.
QString textScalePercent(double value) { return QString::number(std::lround(value * 100)) + QLatin1Char('%'); }

namespace {

// Made afresh for each call, so a text is fetched when a widget is built. Widgets already built
// keep their old strings, which is why ThemeView builds its body again after a language change.
AppLocalizations texts() { return AppLocalizations(); }

// The change is applied to a copy of the current theme, and that copy is returned as the new
// state, so fields the change leaves alone keep their values.
void writeTheme(state::Container& c, const std::function<void(ThemeProps&)>& change) {
  c.notifier(state::themeSettingProvider).update([&](ThemeProps p) {
    change(p);
    return p;
  });
}

void writeApp(state::Container& c, const std::function<void(AppSettingProps&)>& change) {
  c.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
    change(p);
    return p;
  });
}

// A pureBlack of nullopt goes into the request as it is. pureBlackItem passes an explicit true or
// false instead, so that its two pictures differ whichever of the two is in force.
orvia::ColorScheme schemeFor(state::Container& c, Brightness b, std::optional<bool> pureBlack = std::nullopt) {
  return c.read(manager::genColorSchemeProvider(state::ColorSchemeRequest{b, std::nullopt, pureBlack}));
}

// The scheme for the brightness the page has now. It is read once per call, so sections that use
// it depend on themeBound listening to the brightness as well as to the settings.
orvia::ColorScheme pageScheme(state::Container& c) { return schemeFor(c, c.read(state::currentBrightnessProvider)); }

// How the navigation bar is drawn in a miniature. The order of the fields matters: sections fill
// it by position, as in {true, false} for a floating bar without glass.
struct BarLook {
  bool floating = true;
  bool glass = true;
};
// Glass is a plain yes or no here: every mode other than none counts as glass.
BarLook barLook(state::Container& c) {
  return {c.read(state::appSettingProvider).floatingNavigationBar,
          c.read(state::themeSettingProvider).liquidGlass != LiquidGlassMode::none};
}

// Returns a factory, not a widget. The scenes are captured by value, since the factory can run
// after the section function that made them has returned.
std::function<QWidget*()> thumb(MiniScreenScene scene, std::optional<MiniScreenScene> dark = std::nullopt) {
  return [scene, dark] { return new MiniScreenThumb(scene, dark); };
}

MiniScreenScene sceneOf(orvia::ColorScheme scheme, BarLook bar, int page = 0) {
  MiniScreenScene s;
  s.scheme = std::move(scheme);
  s.floating = bar.floating;
  s.glass = bar.glass;
  s.page = page;
  return s;
}

// A section built again whenever the theme or the app settings change.
BoundRow* themeBound(state::Container& c, std::function<QWidget*()> build) {
  // The closure below can run long after this call, so it takes a pointer to the container and not
  // a reference to the parameter.
  state::Container* cp = &c;
  return new BoundRow(std::move(build), [cp](std::function<void()> onChange) {
    // BoundRow takes a single subscription, so the listens are gathered in one shared Lifetime,
    // and the returned Subscription keeps it alive and ends them together. Despite its name it
    // holds three: theme, app settings and brightness.
    auto both = std::make_shared<Lifetime>();
    both->add(cp->listen(state::themeSettingProvider, [onChange](const auto&, const auto&) { onChange(); }));
    both->add(cp->listen(state::appSettingProvider, [onChange](const auto&, const auto&) { onChange(); }));
    both->add(cp->listen(state::currentBrightnessProvider, [onChange](const auto&, const auto&) { onChange(); }));
    return Subscription([both] { both->end(); });
  });
}

QWidget* themeModeItem(state::Container& c) {
  const BarLook bar = barLook(c);
  // Both schemes are asked for by a fixed brightness, not the page's, so the light picture stays
  // light while the page is dark. The automatic choice gets both scenes, the other two get one
  // each.
  const MiniScreenScene light = sceneOf(schemeFor(c, Brightness::light), bar);
  const MiniScreenScene dark = sceneOf(schemeFor(c, Brightness::dark), bar);
  const auto t = texts();
  return PreviewChoiceGroup<ThemeMode>(
      Info{t.themeMode(), AppGlyphs::sun()},
      {{ThemeMode::system, t.auto_(), thumb(light, dark)},
       {ThemeMode::light, t.light(), thumb(light)},
       {ThemeMode::dark, t.dark(), thumb(dark)}},
      c.read(state::themeSettingProvider).themeMode,
      [&c](const ThemeMode& m) { writeTheme(c, [m](ThemeProps& p) { p.themeMode = m; }); });
}

QWidget* pureBlackItem(state::Container& c) {
  const BarLook bar = barLook(c);
  const auto t = texts();
  // Both pictures use the dark scheme even on a light page, as the setting is shown by its effect
  // on dark colours.
  return PreviewChoiceGroup<bool>(
      Info{t.pureBlackMode(), AppGlyphs::monitor()},
      {{false, t.standard(), thumb(sceneOf(schemeFor(c, Brightness::dark, false), bar))},
       {true, t.pureBlack(), thumb(sceneOf(schemeFor(c, Brightness::dark, true), bar))}},
      c.read(state::themeSettingProvider).pureBlack,
      [&c](const bool& v) { writeTheme(c, [v](ThemeProps& p) { p.pureBlack = v; }); });
}

QWidget* navigationBarItem(state::Container& c) {
  const BarLook bar = barLook(c);
  const auto scheme = pageScheme(c);
  const auto t = texts();
  // The floating picture follows the current glass setting; the docked one is always drawn without
  // glass. The remaining values come from sceneOf's defaults, so both show page 0.
  return PreviewChoiceGroup<bool>(
      Info{t.navigationBarStyle(), AppGlyphs::layers()},
      {{true, t.floating(), thumb(sceneOf(scheme, {true, bar.glass}))},
       {false, t.docked(), thumb(sceneOf(scheme, {false, false}))}},
      c.read(state::appSettingProvider).floatingNavigationBar,
      [&c](const bool& v) { writeApp(c, [v](AppSettingProps& p) { p.floatingNavigationBar = v; }); });
}

QWidget* tabAnimationItem(state::Container& c) {
  const BarLook bar = barLook(c);
  const auto scheme = pageScheme(c);
  const auto t = texts();
  // A still picture has to show a motion, so the scene is stopped partway: page 1 is current, page
  // 0 is the previous one and progress stands at 0.55. At either end of the change slide and fade
  // could not be told apart.
  const auto frozen = [&](TabAnimation a) {
    MiniScreenScene s = sceneOf(scheme, bar, 1);
    s.previousPage = 0;
    s.progress = 0.55;
    s.tabAnimation = a;
    return s;
  };
  return PreviewChoiceGroup<TabAnimation>(
      Info{t.tabAnimation(), AppGlyphs::speedBall()},
      {{TabAnimation::slide, t.slide(), thumb(frozen(TabAnimation::slide))},
       {TabAnimation::fade, t.fade(), thumb(frozen(TabAnimation::fade))}},
      c.read(state::appSettingProvider).tabAnimation,
      [&c](const TabAnimation& a) { writeApp(c, [a](AppSettingProps& p) { p.tabAnimation = a; }); });
}

QWidget* liquidGlassItem(state::Container& c) {
  const auto scheme = pageScheme(c);
  const auto t = texts();
  // The bar is floating in all three pictures whatever the navigation bar setting is, so barLook
  // is not read here. Standard and ultra both map to glass on.
  return PreviewChoiceGroup<LiquidGlassMode>(
      Info{t.liquidGlass(), AppGlyphs::drop()},
      {{LiquidGlassMode::none, t.none(), thumb(sceneOf(scheme, {true, false}, 1))},
       {LiquidGlassMode::standard, t.standard(), thumb(sceneOf(scheme, {true, true}, 1))},
       {LiquidGlassMode::ultra, t.ultra(), thumb(sceneOf(scheme, {true, true}, 1))}},
      c.read(state::themeSettingProvider).liquidGlass,
      [&c](const LiquidGlassMode& m) { writeTheme(c, [m](ThemeProps& p) { p.liquidGlass = m; }); });
}

QWidget* sidebarBlurItem(state::Container& c) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new orvia::InfoHeader(Info{texts().sidebar(), AppGlyphs::dotGrid()}));
  // The toggle is given the provider and a way to read its field, so buildBody adds this section
  // without themeBound. The write closure uses the container handed to it and captures nothing.
  QWidget* group = settingsGroup({ConfigToggleItem(
      c, state::themeSettingProvider, [](const ThemeProps& p) { return p.sidebarBlur; }, [] { return texts().backgroundBlur(); },
      [](state::Container& c, bool v) { writeTheme(c, [v](ThemeProps& p) { p.sidebarBlur = v; }); })});
  group->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, 0);
  column->addWidget(group);
  return box;
}

// A raised card with rounded superellipse corners around a child.
class RaisedCard : public QWidget {
 public:
  // Adding the child to the layout makes the card its Qt parent, so the card owns it from here on.
  // A theme change needs a repaint only, because the padding and radius are fixed.
  RaisedCard(QWidget* child, QMargins padding, double radius, QWidget* parent = nullptr)
      : QWidget(parent), radius_(radius), theme_(this, [this] { update(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->addWidget(child);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = orvia::colorSchemeOf(theme_);
    // The level is one step above the surface the card lies on, looked up at each paint so that
    // the card follows the place it is put in.
    const auto level = orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this));
    p.fillPath(orvia::AppShape::all(radius_).toPath(QRectF(rect())), orvia::colorOf(level, scheme).toQColor());
  }

 private:
  double radius_;
  orvia::WidgetThemeContext theme_;
};

// "Aa", the family name (or "Default") and a chevron, each in the chosen family.
class FontFamilyRow : public QWidget {
 public:
  FontFamilyRow(std::optional<QString> family, std::function<void()> open)
      : family_(std::move(family)), theme_(this, [this] {
          // A new theme or text scale can change the line height and with it sizeHint, so the
          // layout must be asked again before the repaint.
          updateGeometry();
          update();
        }) {
    // The press region is a child laid over the whole row and takes the presses; the row itself
    // only paints. Its corner radius of 20 has to match the one in paintEvent and the closed
    // radius set in fontFamilyItem.
    region_ = new orvia::PressRegion(orvia::PressRegionConfig{.onPressed = std::move(open), .shape = orvia::AppShape::all(20)},
                                     nullptr, this);
    // Set once, which is enough because a row keeps its family for life: another family makes
    // fontFamilyItem build a new row.
    region_->setAccessibleName(texts().fontFamily() + QStringLiteral(": ") + name());
    setObjectName(QStringLiteral("fontFamilyRow"));
    setMinimumHeight(72);
  }
  // 72 high, taller when "Aa" at a large text scale needs more than 16 above and below it.
  QSize sizeHint() const override {
    const auto theme = orvia::Theme::of(theme_);
    const double line = theme ? styles(*theme).first.lineHeight() : 0;
    // A line height of 40 gives exactly 72; one of 50 gives 50 + 32 = 82. Without a theme the line
    // counts as 0 and the minimum of 72 holds.
    return QSize(320, std::max(72, int(std::ceil(line)) + 32));
  }
  QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

 protected:
  // No layout manages the region, so it has to be resized by hand or part of the row would not
  // react to presses.
  void resizeEvent(QResizeEvent*) override { region_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = orvia::Theme::of(theme_);
    const auto& scheme = theme->colorScheme();
    p.fillPath(orvia::AppShape::all(20).toPath(QRectF(rect())),
               orvia::colorOf(orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this)), scheme).toQColor());
    auto [aa, label] = styles(*theme);
    aa.color = scheme.onSurface.toQColor();
    label.color = scheme.onSurfaceVariant.toQColor();
    const double x0 = 16;
    const double w = orvia::drawTextLine(p, QPointF(x0, (height() - aa.lineHeight()) / 2), QStringLiteral("Aa"), aa);
    const double textX = x0 + w + 12;
    // The chevron is 20 wide and ends 14 from the right edge. The name may run up to 12 before it:
    // in a row 320 wide with an "Aa" of 30, the chevron starts at 286, the text at 58, and 216 is
    // left for the name. The max keeps the width from going negative in a very narrow row.
    const double chevronX = width() - 14 - 20;
    const QString shown = QFontMetricsF(label.toFont()).elidedText(name(), Qt::ElideRight, std::max(0.0, chevronX - 12 - textX));
    orvia::drawTextLine(p, QPointF(textX, (height() - label.lineHeight()) / 2), shown, label);
    // Moves the painter's origin to the chevron, so anything painted after this would be shifted
    // too; keep it last.
    p.translate(chevronX, (height() - 20) / 2.0);
    orvia::paintGlyph(p, QSizeF(20, 20), *AppGlyphs::chevronRight(), 0, scheme.onSurfaceVariant.toQColor());
  }

 private:
  // "Aa" and the name, in the chosen family, laid out at the text scale.
  std::pair<orvia::TextStyle, orvia::TextStyle> styles(const orvia::ThemeData& theme) const {
    orvia::TextStyle aa = orvia::themeTextStyle(theme, orvia::AppTextStyle::headline);
    orvia::TextStyle label = orvia::themeTextStyle(theme, orvia::AppTextStyle::subheadline);
    // The family is set before the styles are laid out, so that line heights and widths are
    // measured in the font that is drawn. Without a chosen family both styles keep the theme's.
    if (family_) aa.fontFamily = label.fontFamily = *family_;
    return {orvia::laidOutTextStyle(theme_, std::move(aa)), orvia::laidOutTextStyle(theme_, std::move(label))};
  }
  QString name() const { return family_.value_or(texts().defaultText()); }
  std::optional<QString> family_;
  orvia::PressRegion* region_;
  orvia::WidgetThemeContext theme_;
};

QWidget* fontFamilyItem(state::Container& c) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new orvia::InfoHeader(Info{texts().fontFamily(), AppGlyphs::letterA()}));
  state::Container* cp = &c;
  auto* row = new BoundRow(
      [cp, box]() -> QWidget* {
        // On a phone the card itself opens into the page; elsewhere the page is a sheet.
        const std::optional<QString> family = cp->read(state::themeSettingProvider).fontFamily;
        auto* container = new orvia::OpenContainer(
            [cp, box, family](QWidget* parent, std::function<void()> open) -> QWidget* {
              auto* row = new FontFamilyRow(family, [cp, box, open] {
                // Asked at the press and not at the build, so a window resized in between still
                // gets the right form. Using box here is fine for the life of the row, which sits
                // inside it.
                if (orvia::ViewScope::isMobileOf(box)) {
                  open();
                  return;
                }
                (void)orvia::showSheet([cp](QWidget* parent) -> QWidget* { return new FontFamilyView(*cp, parent); }, box);
              });
              // The row is constructed without a parent, so it is handed to the container's widget
              // here.
              row->setParent(parent);
              return row;
            },
            [cp](QWidget* parent, std::function<void(QVariant)>) -> QWidget* { return new FontFamilyView(*cp, parent); },
            orvia::OpenContainerTransition::push);
        container->setClosedRadius(20);
        return container;
      },
      [cp](std::function<void()> onChange) {
        // Watches the family alone, so that other theme edits do not replace the card.
        return watchSelected(*cp, state::themeSettingProvider, [](const ThemeProps& p) { return p.fontFamily; }, onChange);
      });
  // The margins sit on a wrapper around the row, so the card that opens into the page does not
  // include them.
  auto* inset = new QWidget;
  auto* l = new QVBoxLayout(inset);
  l->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, 0);
  l->addWidget(row);
  column->addWidget(inset);
  return box;
}

// The percentage on a pill one surface level above the card's, laid out at the text scale.
class PercentPill : public QWidget {
 public:
  explicit PercentPill(QString text)
      : text_(std::move(text)), theme_(this, [this] {
          updateGeometry();
          update();
        }) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QString text() const { return text_; }
  void setText(const QString& text) {
    // Many slider positions round to the same percentage while dragging; an equal text skips the
    // new layout and repaint.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
  }
  QSize sizeHint() const override {
    const orvia::TextStyle s = style();
    // Leaves 10 on each side of the text and 4 above and below it; paintEvent centres the text and
    // so arrives at the same insets.
    return QSize(int(std::ceil(orvia::textLineWidth(text_, s))) + 20, int(std::ceil(s.lineHeight())) + 8);
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Raised twice because RaisedCard paints itself one level up without providing a surface scope
    // of its own: the scope found here is still the one under the card, and a single step would
    // give the pill the card's colour.
    const auto level = orvia::raisedSurfaceLevel(orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this)));
    p.fillPath(orvia::AppShape::pill().toPath(QRectF(rect())), orvia::colorOf(level, theme->colorScheme()).toQColor());
    const orvia::TextStyle s = style();
    const double w = orvia::textLineWidth(text_, s);
    orvia::drawTextLine(p, QPointF((width() - w) / 2, (height() - s.lineHeight()) / 2), text_, s);
  }

 private:
  orvia::TextStyle style() const {
    const auto theme = orvia::Theme::of(theme_);
    if (!theme) return {};
    // Tabular digits share one width, so the pill keeps its size from 105% to 110% and changes it
    // only with the number of digits.
    orvia::TextStyle s = orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline, true).toTabular();
    s.color = theme->colorScheme().onSurfaceVariant.toQColor();
    return orvia::laidOutTextStyle(theme_, std::move(s));
  }
  QString text_;
  orvia::WidgetThemeContext theme_;
};

// Text scaling: follow the system or a custom scale set with a slider (written once a drag ends).
class TextScaleSection : public QWidget {
 public:
  explicit TextScaleSection(state::Container& c) : c_(c) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The listeners report later changes, so the first content comes from the explicit rebuild at
    // the end of the constructor.
    lifetime_.add(watchSelected(c_, state::themeSettingProvider, [](const ThemeProps& p) { return p.textScale; },
                                [this] { rebuild(); }));
    desktopScale_ = orvia::PlatformTextScale::instance().listen([this] {
      // With a custom scale the desktop's factor is not shown, so a change of it is ignored;
      // rebuilding then could also replace the slider in the middle of a drag.
      if (!c_.read(state::themeSettingProvider).textScale.enable) rebuild();
    });
    rebuild();
  }
  std::optional<double> drag() const { return drag_; }

 private:
  // The drag value must go first: displayedTextScale prefers it, and the write can set off the
  // listener's rebuild at once. With a drag of 1.23 stored as 1.25, a leftover value would keep
  // the pill at 123%. The rebuild at the end makes the widgets show the stored value without
  // relying on the listener, for example when the write stores the value that was there already.
  void write(const std::function<void(TextScale&)>& change) {
    drag_.reset();
    writeTheme(c_, [&](ThemeProps& p) { change(p.textScale); });
    rebuild();
  }
  void rebuild() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
      // Rebuild is reached from callbacks of the very widgets it removes, such as the slider's
      // onChangeEnd, so they may only be deleted once control is back in the event loop. The
      // layout item is no widget and belongs to the caller after takeAt, so it is deleted
      // directly.
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    const TextScale scale = c_.read(state::themeSettingProvider).textScale;
    // "Follow system" shows the desktop's factor, as large as its text looks.
    const double v = displayedTextScale(drag_, scale.enable, scale.scale, orvia::PlatformTextScale::instance().desktopFactor());
    const auto t = texts();
    std::vector<QWidget*> actions;
    // Reset is offered only when it would change something: a custom scale other than 1.0. It sets
    // the scale back and leaves the custom mode on.
    if (scale.enable && scale.scale != 1.0) {
      actions.push_back(new orvia::IconButton(orvia::IconButtonConfig{
          .onPressed = [this] { write([](TextScale& s) { s.scale = 1.0; }); }, .icon = AppGlyphs::reset(), .tooltip = t.reset()}));
    }
    layout_->addWidget(new orvia::InfoHeader(Info{t.textScale(), AppGlyphs::textSize()}, actions));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, 0);
    column->setSpacing(orvia::space::sm);
    column->addWidget(new orvia::SegmentedControl<bool>(
        {{false, t.followSystem()}, {true, t.custom()}}, scale.enable,
        [this](bool enable) { write([enable](TextScale& s) { s.enable = enable; }); }));
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->setSpacing(orvia::space::sm);
    preview_ = new TextScalePreview(t.textScalePreview(), v);
    preview_->setObjectName(QStringLiteral("textScalePreview"));
    percent_ = new PercentPill(textScalePercent(v));
    percent_->setObjectName(QStringLiteral("textScalePercent"));
    auto* top = new QWidget;
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(orvia::space::md);
    topRow->addWidget(preview_, 1);
    topRow->addWidget(percent_);
    innerColumn->addWidget(top);
    auto* sliderRow = new QWidget;
    auto* sr = new QHBoxLayout(sliderRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(orvia::space::md);
    auto* small = new QLabel(QStringLiteral("A"));
    auto* large = new QLabel(QStringLiteral("A"));
    QFont lf = large->font();
    lf.setPixelSize(22);
    large->setFont(lf);
    QFont sf = small->font();
    sf.setPixelSize(13);
    small->setFont(sf);
    // The handlers are set only for a custom scale; while the system is followed the slider just
    // shows the value. Twelve divisions over 0.8 to 1.4 make steps of 0.05.
    slider_ = new orvia::Slider(orvia::SliderConfig{
        .value = v,
        .onChanged = scale.enable ? std::function<void(double)>([this](double x) { onDrag(x); }) : nullptr,
        .onChangeEnd = scale.enable ? std::function<void(double)>([this](double x) {
          // Rounds to the nearest 0.05, the slider's step, so that no floating point remainder is
          // stored: 1.03 * 20 = 20.6 rounds to 21, and 21 / 20 is 1.05.
          write([x](TextScale& s) { s.scale = std::round(x * 20) / 20; });
        })
                                    : nullptr,
        .min = 0.8,
        .max = 1.4,
        .divisions = 12,
        .label = textScalePercent(v)});
    slider_->setEnabled(scale.enable);
    sr->addWidget(small);
    sr->addWidget(slider_, 1);
    sr->addWidget(large);
    innerColumn->addWidget(sliderRow);
    column->addWidget(new RaisedCard(inner, QMargins(16, 16, 16, 8), 20));
    layout_->addWidget(body);
  }
  // Updates the pill and the preview in place. A rebuild here would replace the slider under the
  // pointer and break off the drag.
  void onDrag(double x) {
    drag_ = x;
    percent_->setText(textScalePercent(x));
    preview_->setScale(x);
  }
  state::Container& c_;
  QVBoxLayout* layout_;
  // These three point into the current content and are replaced by each rebuild, so they must not
  // be kept elsewhere across one.
  TextScalePreview* preview_ = nullptr;
  PercentPill* percent_ = nullptr;
  orvia::Slider* slider_ = nullptr;
  // Holds a value only between the first drag step and the next write; empty means the stored or
  // system scale is shown.
  std::optional<double> drag_;
  // Both subscriptions are declared after the fields their callbacks use, so they are destroyed
  // before them.
  Subscription desktopScale_;
  Lifetime lifetime_;
};

}  // namespace

TextScalePreview::TextScalePreview(QString sample, double scale, QWidget* parent)
    : QWidget(parent),
      scale_(scale),
      title_(new orvia::EmojiText(QStringLiteral("Aa"), std::nullopt, std::nullopt, std::nullopt, this)),
      sample_(new orvia::EmojiText(std::move(sample), std::nullopt, std::nullopt, std::nullopt, this)),
      theme_(std::make_unique<orvia::WidgetThemeContext>(this, [this] {
        restyle();
        updateGeometry();
        place();
      })) {
  // Starts at 1.0, the finished state, so the first layout gets the natural height without an
  // animation.
  resize_ = std::make_unique<orvia::AnimationController>(
      orvia::FrameClock::of(this), orvia::AnimationController::Options{.duration = orvia::milliseconds(200), .value = 1.0});
  resizing_ = resize_->listen([this] {
    updateGeometry();
    place();
  });
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // A text scale of its own in place of the frame's: the texts are laid out at the scale shown.
  orvia::Scope<orvia::TextScale>::provide(this, orvia::TextScale{scale_});
  restyle();
}

// Defined here, where the types held by the unique_ptr members are complete.
TextScalePreview::~TextScalePreview() = default;

// Sets the theme's fonts and colours only. The size shown comes from the text scale this widget
// provides to its children, so setScale does not need to call it.
void TextScalePreview::restyle() {
  const auto theme = orvia::Theme::of(*theme_);
  orvia::TextStyle title = orvia::themeTextStyle(*theme, orvia::AppTextStyle::title3);
  title.color = theme->colorScheme().onSurface.toQColor();
  orvia::TextStyle sample = orvia::themeTextStyle(*theme, orvia::AppTextStyle::subheadline);
  sample.color = theme->colorScheme().onSurfaceVariant.toQColor();
  title_->setStyle(title);
  sample_->setStyle(sample);
}

void TextScalePreview::setScale(double scale) {
  if (scale == scale_) return;
  // The height must be taken before the new scale is provided, while the texts still measure at
  // the old one. In the middle of an animation this is the height reached so far, so quick slider
  // steps continue from there without a jump.
  from_ = heightForWidth(width());
  scale_ = scale;
  orvia::Scope<orvia::TextScale>::provide(this, orvia::TextScale{scale_});
  resize_->forward(0.0);
  updateGeometry();
  place();
}

// The gap of 4 between the texts is repeated in place(); the two must agree or the sample is cut
// off or leaves a strip below it.
int TextScalePreview::naturalHeight(int width) const {
  return title_->heightForWidth(width) + 4 + sample_->heightForWidth(width);
}

// Moves from the old height to the natural one along the curve: from 60 to 80 it gives 60 at the
// start, 70 where the curve yields 0.5, and 80 at the end. The target is measured anew at each
// call, so a change of width during the animation is followed.
int TextScalePreview::heightForWidth(int width) const {
  const double natural = naturalHeight(width);
  const double t = resize_->value();
  if (t >= 1.0) return int(natural);
  return int(std::lround(from_ + (natural - from_) * orvia::curves::easeOutCubic().transform(t)));
}

QSize TextScalePreview::sizeHint() const {
  const int w = std::max(title_->sizeHint().width(), sample_->sizeHint().width());
  return QSize(w, heightForWidth(w));
}

void TextScalePreview::resizeEvent(QResizeEvent*) { place(); }

void TextScalePreview::place() {
  // Anchored top left: the texts keep their own heights and the box clips them while it resizes.
  const int w = width();
  const int h1 = title_->heightForWidth(w);
  title_->setGeometry(0, 0, w, h1);
  sample_->setGeometry(0, h1 + 4, w, sample_->heightForWidth(w));
}

// The page is built by the closure when the entry is opened, with the parent it is given, so the
// row itself holds no page.
QWidget* SettingsThemeItem(state::Container& container, QWidget* parent) {
  state::Container* cp = &container;
  return ListItem::open(ListItemParts{.id = QStringLiteral("settings/theme"), .title = texts().theme(), .leadingGlyph = AppGlyphs::brush()},
                        [cp](QWidget* p) -> QWidget* { return new ThemeView(*cp, p); }, {}, true, parent);
}

ThemeView::ThemeView(state::Container& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("themeView"));
  scaffold_ = new Scaffold(ScaffoldConfig{.body = buildBody(), .title = texts().theme()}, this);
  // A new language relabels the open page once its messages are in use.
  lifetime_.add(container.listen(state::loadedLocaleProvider, [this](const auto&, const auto&) {
    // The whole body is built anew, as its texts were fetched at build time. buildBody also points
    // preview_ at the new preview, so the old pointer must not be used after this.
    scaffold_->setConfig(ScaffoldConfig{.body = buildBody(), .title = texts().theme()});
  }));
}

// Runs at construction and at each language change, so it must not rely on anything left from an
// earlier body. Sections whose pictures depend on settings go through themeBound; the others are
// added directly.
QWidget* ThemeView::buildBody() {
  state::Container& container = container_;
  auto* column = new orvia::ScrollColumn;
  preview_ = new ThemeLivePreview(container);
  auto* previewInset = new QWidget;
  auto* pl = new QVBoxLayout(previewInset);
  pl->setContentsMargins(orvia::space::lg, 0, orvia::space::lg, 0);
  pl->addWidget(preview_);
  column->add(previewInset, 16);
  state::Container* cp = &container;
  column->add(themeBound(container, [cp] { return themeModeItem(*cp); }), 16);
  column->add(themeBound(container, [cp] { return pureBlackItem(*cp); }), 16);
  column->add(PrimaryColorItem(container), 16);
  column->add(themeBound(container, [cp] { return navigationBarItem(*cp); }), 16);
  column->add(themeBound(container, [cp] { return tabAnimationItem(*cp); }), 16);
  column->add(themeBound(container, [cp] { return liquidGlassItem(*cp); }), 16);
  column->add(sidebarBlurItem(container), 16);
  column->add(fontFamilyItem(container), 16);
  column->add(new TextScaleSection(container), 0);
  return column;
}

// The scaffold is a plain child without a layout, so it fills the page only because of this.
void ThemeView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

}  // namespace veldra
