#include "views/theme_colors.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "base/completion.h"
#include "components/app_glyphs.h"
#include "components/color_palette.h"
#include "components/page_scaffold.h"
#include "components/settings_rows.h"
#include "manager/dialogs.h"
#include "manager/theme_providers.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/focus/focus_ring_rule.h"
#include "orvia_ui/icons/glyph_painter.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/route.h"
#include "orvia_ui/navigation/route_animation.h"
#include "orvia_ui/popups/popup_anchor.h"
#include "orvia_ui/press/press_region.h"
#include "orvia_ui/runtime/animation_controller.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/theme/spacing.h"
#include "orvia_ui/theme/theme_data.h"
#include "state/providers/color_inputs.h"
#include "state/providers/settings.h"
#include "views/mini_screen.h"

namespace veldra {

// ---- list edits

ThemeProps withColorAdded(ThemeProps theme, qint64 color) {
  if (std::find(theme.primaryColors.begin(), theme.primaryColors.end(), color) == theme.primaryColors.end()) {
    theme.primaryColors.push_back(color);
  }
  theme.primaryColor = color;
  return theme;
}

ThemeProps withColorEdited(ThemeProps theme, qint64 old, qint64 color) {
  auto& list = theme.primaryColors;
  const auto at = std::find(list.begin(), list.end(), old);
  if (color == old || at == list.end()) return theme;
  if (std::find(list.begin(), list.end(), color) != list.end()) {
    list.erase(at);
  } else {
    *at = color;
  }
  if (theme.primaryColor == old) theme.primaryColor = color;
  return theme;
}

ThemeProps withColorDeleted(ThemeProps theme, qint64 color) {
  auto& list = theme.primaryColors;
  const auto at = std::find(list.begin(), list.end(), color);
  if (at != list.end()) list.erase(at);
  if (theme.primaryColor == color) {
    const bool hasDefault = std::find(list.begin(), list.end(), kDefaultPrimaryColor) != list.end();
    theme.primaryColor = hasDefault ? std::optional<qint64>(kDefaultPrimaryColor) : std::nullopt;
  }
  return theme;
}

ThemeProps withColorsReset(ThemeProps theme) {
  theme.primaryColor = kDefaultPrimaryColor;
  theme.primaryColors = defaultPrimaryColors();
  theme.colorStyle = ColorStyle::vivid;
  return theme;
}

bool themeColorsAreDefault(const ThemeProps& theme) {
  return theme.primaryColor == kDefaultPrimaryColor && theme.primaryColors == defaultPrimaryColors() &&
         theme.colorStyle == ColorStyle::vivid;
}

std::pair<int, int> swatchLayout(double width) {
  const int n = std::max(1, int(std::floor((width + 6) / 50)));
  const int s = n > 1 ? int(std::floor((width - 44.0 * n) / (n - 1))) : 0;
  return {n, s};
}

namespace {

void updateTheme(state::Container& c, const std::function<ThemeProps(ThemeProps)>& change) {
  c.notifier(state::themeSettingProvider).update([&](ThemeProps p) { return change(std::move(p)); });
}

QColor argbColor(qint64 argb) { return QColor::fromRgba(QRgb(quint32(argb))); }

// The kit's focus ring around a 44 × 44 cell, standing off its circle past the cell's edge: a
// selected swatch's own ring lies inside in the swatch's colour, which may be the primary one.
class CellRing {
 public:
  explicit CellRing(QWidget* cell)
      : standOff_(cell,
                  [cell](QPainter& p, const QRectF& at) {
                    orvia::paintShapeSide(p, orvia::AppShape::all(22), at,
                                          orvia::focusRingSide(orvia::colorSchemeOf(orvia::WidgetThemeContext(cell)), true));
                  }),
        rule_(cell, [this] { standOff_.setShown(rule_.shown()); }, orvia::FocusRingRule::Reach::within) {}
  bool shown() const { return rule_.shown(); }

 private:
  orvia::StandOffRing standOff_;
  orvia::FocusRingRule rule_;  // last: it goes first
};

// One 44 × 44 swatch: a 32 disc, a ring and a check when selected; the follow-system one
// carries an eyedropper badge. The section is built again on every change, so a swatch whose
// selection changed with that build animates from its previous look: the ring fades and the
// check scales with an overshoot, both over 200 ms.
class ColorSwatch : public QWidget {
 public:
  ColorSwatch(QColor shown, bool system, bool selected, bool wasSelected, QString label, std::function<void()> onTap)
      : shown_(shown), system_(system), selected_(selected), was_(wasSelected), theme_(this, [this] { update(); }) {
    setFixedSize(44, 44);
    setObjectName(QStringLiteral("swatch:") + label);
    auto* region = new orvia::PressRegion(orvia::PressRegionConfig{.onPressed = std::move(onTap), .shape = orvia::AppShape::all(22)},
                                          nullptr, this);
    region->setGeometry(rect());
    region->setAccessibleName(label);
    ring_ = std::make_unique<CellRing>(this);
    if (was_ != selected_) {
      change_ = std::make_unique<orvia::AnimationController>(orvia::FrameClock::of(this), std::chrono::milliseconds(200));
      animating_.add(change_->listen([this] { update(); }));
      change_->forward();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shown_);
    p.drawEllipse(QRectF(6, 6, 32, 32));
    const double t = change_ ? change_->value() : 1.0;
    const double from = was_ ? 1 : 0;
    const double to = selected_ ? 1 : 0;
    const double ring = from + (to - from) * t;
    const double check = from + (to - from) * orvia::curves::easeOutBack().transform(t);
    if (ring > 0) {
      QColor colour = shown_;
      colour.setAlphaF(colour.alphaF() * std::min(1.0, ring));
      p.setPen(QPen(colour, 2.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(1.25, 1.25, 41.5, 41.5));
    }
    if (check > 0) {
      const bool dark = orvia::ThemeData::estimateBrightnessForColor(orvia::Color::fromQColor(shown_)) == orvia::Brightness::dark;
      p.save();
      p.translate(22, 22);
      p.scale(check, check);
      p.translate(-9, -9);
      orvia::paintGlyph(p, QSizeF(18, 18), *orvia::Glyphs::check(), 0, dark ? Qt::white : Qt::black);
      p.restore();
    }
    if (system_) {
      const auto scheme = orvia::colorSchemeOf(theme_);
      const auto level = orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this));
      p.setPen(Qt::NoPen);
      p.setBrush(orvia::colorOf(level, scheme).toQColor());
      p.drawEllipse(QRectF(24, 24, 20, 20));
      p.setBrush(orvia::colorOf(orvia::raisedSurfaceLevel(level), scheme).toQColor());
      p.drawEllipse(QRectF(26, 26, 16, 16));
      p.translate(28, 28);
      orvia::paintGlyph(p, QSizeF(12, 12), *AppGlyphs::eyedropper(), 0, scheme.onSurface.toQColor());
    }
  }

 private:
  QColor shown_;
  bool system_;
  bool selected_;
  bool was_;
  std::unique_ptr<orvia::AnimationController> change_;
  Lifetime animating_;
  orvia::WidgetThemeContext theme_;
  std::unique_ptr<CellRing> ring_;  // last: it goes first
};

class AddColorButton : public QWidget {
 public:
  explicit AddColorButton(std::function<void()> onTap) : theme_(this, [this] { update(); }) {
    setFixedSize(44, 44);
    auto* region = new orvia::PressRegion(orvia::PressRegionConfig{.onPressed = std::move(onTap), .shape = orvia::AppShape::all(22)},
                                          nullptr, this);
    region->setGeometry(rect());
    region->setAccessibleName(AppLocalizations().add());
    region->setToolTip(AppLocalizations().add());
    ring_ = std::make_unique<CellRing>(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = orvia::colorSchemeOf(theme_);
    p.setPen(Qt::NoPen);
    p.setBrush(orvia::colorOf(orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this)), scheme).toQColor());
    p.drawEllipse(QRectF(6, 6, 32, 32));
    p.translate(12, 12);
    orvia::paintGlyph(p, QSizeF(20, 20), *AppGlyphs::plus(), 0, scheme.onSurfaceVariant.toQColor());
  }

 private:
  orvia::WidgetThemeContext theme_;
  std::unique_ptr<CellRing> ring_;  // last: it goes first
};

// The swatches in a wrap of 44 cells with the computed spacing, on a raised card.
class SwatchCard : public QWidget {
 public:
  explicit SwatchCard(std::vector<QWidget*> cells) : cells_(std::move(cells)), theme_(this, [this] { update(); }) {
    for (QWidget* c : cells_) c->setParent(this);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    const auto [n, s] = swatchLayout(w - 20);
    const int lines = (int(cells_.size()) + n - 1) / n;
    return 20 + lines * 44 + std::max(0, lines - 1) * s;
  }
  QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const auto [n, s] = swatchLayout(width() - 20);
    for (int i = 0; i < int(cells_.size()); ++i) {
      cells_[std::size_t(i)]->move(10 + (i % n) * (44 + s), 10 + (i / n) * (44 + s));
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = orvia::colorSchemeOf(theme_);
    p.fillPath(orvia::AppShape::all(24).toPath(QRectF(rect())),
               orvia::colorOf(orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this)), scheme).toQColor());
  }

 private:
  std::vector<QWidget*> cells_;
  orvia::WidgetThemeContext theme_;
};

void showColorSheet(state::Container& c, QWidget* context, QColor initial, std::function<void(qint64)> onConfirm) {
  state::Container* cp = &c;
  orvia::SheetProps props;
  props.detents = {0.9};
  (void)orvia::showSheet(
      [cp, initial, onConfirm](QWidget* parent) -> QWidget* { return new CustomColorSheet(*cp, initial, onConfirm, parent); },
      context, props);
}

// `lastSelected`: the selection the previous build showed (none before the first build).
QWidget* buildSection(state::Container& c, QWidget* host, std::optional<std::optional<qint64>>& lastSelected) {
  const ThemeProps theme = c.read(state::themeSettingProvider);
  const std::optional<std::optional<qint64>> previous = std::exchange(lastSelected, theme.primaryColor);
  const auto wasSelected = [&](std::optional<qint64> value) {
    return previous ? *previous == value : theme.primaryColor == value;
  };
  const state::DynamicColorState system = c.read(state::dynamicColorProvider);
  const bool dark = c.read(state::currentBrightnessProvider) == Brightness::dark;
  const qint64 systemColor = (dark ? system.darkSeed : system.lightSeed).value_or(system.accentColor);
  const AppLocalizations t;
  state::Container* cp = &c;
  QPointer<QWidget> guard = host;

  std::vector<QWidget*> cells;
  cells.push_back(new ColorSwatch(argbColor(systemColor), true, !theme.primaryColor, wasSelected(std::nullopt), t.followSystem(), [cp] {
    updateTheme(*cp, [](ThemeProps p) {
      p.primaryColor.reset();
      return p;
    });
  }));
  for (qint64 color : theme.primaryColors) {
    const QColor q = argbColor(color);
    auto* swatch = new ColorSwatch(q, false, theme.primaryColor == color, wasSelected(color), QLatin1Char('#') + hexOf(q), [cp, color] {
      updateTheme(*cp, [color](ThemeProps p) {
        p.primaryColor = color;
        return p;
      });
    });
    std::vector<orvia::PopupMenuItemPtr> menu{
        orvia::PopupMenuItem::make({.label = t.edit(), .glyph = AppGlyphs::pencil(), .onSelected = [cp, color, guard] {
                                      if (!guard) return;
                                      showColorSheet(*cp, guard, argbColor(color), [cp, color, guard](qint64 x) {
                                        if (guard) updateTheme(*cp, [color, x](ThemeProps p) { return withColorEdited(p, color, x); });
                                      });
                                    }}),
        orvia::PopupMenuItem::make({.label = t.delete_(), .glyph = AppGlyphs::bin(), .onSelected = [cp, color, guard] {
                                      auto ask = [](state::Container* cp, qint64 color, QPointer<QWidget> guard) -> QCoro::Task<void> {
                                        const AppLocalizations t;
                                        const auto answer = co_await manager::dialogs().showMessage(
                                            t.deleteTip(t.color()), manager::MessageOptions{.confirmText = t.delete_(), .destructive = true});
                                        if (answer.value_or(false) && guard) {
                                          updateTheme(*cp, [color](ThemeProps p) { return withColorDeleted(p, color); });
                                        }
                                      };
                                      (void)Completion<>::from(ask(cp, color, guard));
                                    },
                                    .destructive = true})};
    cells.push_back(new orvia::ContextMenuRegion(menu, swatch));
    cells.back()->setFixedSize(44, 44);
  }
  cells.push_back(new AddColorButton([cp, guard, theme, systemColor] {
    if (!guard) return;
    const QColor initial = argbColor(theme.primaryColor.value_or(systemColor));
    showColorSheet(*cp, guard, initial, [cp, guard](qint64 x) {
      if (guard) updateTheme(*cp, [x](ThemeProps p) { return withColorAdded(p, x); });
    });
  }));

  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  std::vector<QWidget*> actions;
  if (!themeColorsAreDefault(theme)) {
    actions.push_back(new orvia::IconButton(orvia::IconButtonConfig{
        .onPressed = [cp, guard] {
          auto ask = [](state::Container* cp, QPointer<QWidget> guard) -> QCoro::Task<void> {
            const AppLocalizations t;
            const auto answer =
                co_await manager::dialogs().showMessage(t.resetTip(), manager::MessageOptions{.confirmText = t.reset(), .destructive = true});
            if (answer.value_or(false) && guard) updateTheme(*cp, [](ThemeProps p) { return withColorsReset(p); });
          };
          (void)Completion<>::from(ask(cp, guard));
        },
        .icon = AppGlyphs::reset(),
        .tooltip = t.reset()}));
  }
  column->addWidget(new orvia::InfoHeader(orvia::Info{t.themeColor(), AppGlyphs::palette()}, actions));
  auto* inner = new QWidget;
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(orvia::space::lg, orvia::space::sm, orvia::space::lg, 0);
  innerColumn->setSpacing(orvia::space::sm);
  innerColumn->addWidget(new SwatchCard(cells));
  const std::vector<ColorStyle> styles{ColorStyle::vivid, ColorStyle::tinted, ColorStyle::soft, ColorStyle::monochrome};
  const auto labelOf = [](const ColorStyle& s) {
    const AppLocalizations t;
    switch (s) {
      case ColorStyle::vivid: return t.vividStyle();
      case ColorStyle::tinted: return t.tintedStyle();
      case ColorStyle::soft: return t.softStyle();
      case ColorStyle::monochrome: return t.monochromeScheme();
    }
    return QString();
  };
  innerColumn->addWidget(settingsGroup({ListItem::options<ColorStyle>(
      ListItemParts{.title = t.colorStyle()}, styles, theme.colorStyle, labelOf,
      [cp](const ColorStyle& s) {
        updateTheme(*cp, [s](ThemeProps p) {
          p.colorStyle = s;
          return p;
        });
      })}));
  column->addWidget(inner);
  return box;
}

struct ColorsSelector {
  std::optional<qint64> primaryColor;
  std::vector<qint64> primaryColors;
  ColorStyle colorStyle;
  bool operator==(const ColorsSelector&) const = default;
};

}  // namespace

QWidget* PrimaryColorItem(state::Container& container, QWidget* parent) {
  state::Container* cp = &container;
  auto* host = new QWidget(parent);
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  auto lastSelected = std::make_shared<std::optional<std::optional<qint64>>>();
  auto* row = new BoundRow([cp, host, lastSelected]() -> QWidget* { return buildSection(*cp, host, *lastSelected); },
                           [cp](std::function<void()> onChange) {
                             auto both = std::make_shared<Lifetime>();
                             both->add(watchSelected(*cp, state::themeSettingProvider,
                                                     [](const ThemeProps& p) {
                                                       return ColorsSelector{p.primaryColor, p.primaryColors, p.colorStyle};
                                                     },
                                                     onChange));
                             both->add(cp->listen(state::dynamicColorProvider, [onChange](const auto&, const auto&) { onChange(); }));
                             return Subscription([both] { both->end(); });
                           });
  layout->addWidget(row);
  return host;
}

// ---- custom colour sheet

namespace {

class ColorPreview : public QWidget {
 public:
  ColorPreview(state::Container& c, ColorValue* color) : c_(c), color_(color), theme_(this, [this] { update(); }) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(orvia::space::md, orvia::space::md, orvia::space::md, orvia::space::md);
    row->setSpacing(orvia::space::md);
    light_ = new MiniScreen(MiniScreenScene{});
    dark_ = new MiniScreen(MiniScreenScene{});
    for (MiniScreen* m : {light_, dark_}) {
      m->setFixedSize(72, 96);
      row->addWidget(m);
    }
    hex_ = new HexColorField(color->value(), [color](QColor c) { color->set(c); });
    row->addWidget(hex_, 1);
    listening_ = color_->listen([this] { refresh(); });
    refresh();
  }
  HexColorField* hex() const { return hex_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto scheme = orvia::colorSchemeOf(theme_);
    p.fillPath(orvia::AppShape::all(24).toPath(QRectF(rect())),
               orvia::colorOf(orvia::raisedSurfaceLevel(orvia::SurfaceScope::of(this)), scheme).toQColor());
  }

 private:
  void refresh() {
    const qint64 seed = qint64(color_->value().rgba());
    const AppSettingProps app = c_.read(state::appSettingProvider);
    const bool glass = c_.read(state::themeSettingProvider).liquidGlass != LiquidGlassMode::none;
    for (auto [mini, b] : {std::pair{light_, Brightness::light}, std::pair{dark_, Brightness::dark}}) {
      MiniScreenScene scene;
      scene.scheme = c_.read(manager::genColorSchemeProvider(state::ColorSchemeRequest{b, seed}));
      scene.floating = app.floatingNavigationBar;
      scene.glass = glass;
      mini->setScene(scene);
    }
    hex_->setColor(color_->value());
  }
  state::Container& c_;
  ColorValue* color_;
  MiniScreen* light_;
  MiniScreen* dark_;
  HexColorField* hex_;
  Subscription listening_;
  orvia::WidgetThemeContext theme_;
};

}  // namespace

CustomColorSheet::CustomColorSheet(state::Container& container, QColor initial, std::function<void(qint64)> onConfirm,
                                   QWidget* parent)
    : QWidget(parent), color_(std::make_unique<ColorValue>(initial)), onConfirm_(std::move(onConfirm)) {
  setObjectName(QStringLiteral("customColorSheet"));
  const AppLocalizations t;
  auto* column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
  column->add(new ColorPreview(container, color_.get()), 16);
  column->add(new Palette(color_.get()), 0);
  scaffold_ = new Scaffold(ScaffoldConfig{.body = column,
                                          .title = t.customColor(),
                                          .actions = {orvia::IconButtonData{.glyph = orvia::Glyphs::check(),
                                                                            .onPressed = [this] { confirm(); },
                                                                            .tooltip = t.confirm()}}},
                           this);
}

CustomColorSheet::~CustomColorSheet() = default;

void CustomColorSheet::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

void CustomColorSheet::confirm() {
  const qint64 value = qint64(color_->value().rgba());
  auto done = onConfirm_;
  orvia::Navigator* nav = orvia::Navigator::of(this);
  orvia::Route* route = orvia::Route::of(this);
  if (nav && route) {
    // The colour changes the whole window: it applies once the sheet has finished closing,
    // so the closing sheet does not repaint in the new colour mid-way.
    auto waiting = std::make_shared<Subscription>();
    auto applied = std::make_shared<bool>(false);
    const auto apply = [done, value, applied, waiting] {
      if (*applied) return;
      *applied = true;
      waiting->reset();
      if (done) done(value);
    };
    *waiting = route->animation().listenStatus([apply](orvia::AnimationStatus status) {
      if (status == orvia::AnimationStatus::dismissed) apply();
    });
    orvia::RouteFuture<bool> popped = nav->maybePop(QVariant(value));
    popped.then([apply, waiting](const bool& closed) {
      // A pop held back keeps the sheet open: the colour applies at once, as it always did.
      if (!closed || !waiting->active()) apply();
    });
  } else if (done) {
    done(value);
  }
}

}  // namespace veldra
