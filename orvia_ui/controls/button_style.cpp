/*
 * Layers button styles from optional fields, where a set field wins and an unset one lets the
 * style below show through. Finished themes are published on a host widget through Scope and
 * looked up from other widgets. Two kinds of keeper object live as children of their hosts and
 * publish again when something they are made of changes, so providing twice on a host only updates
 * its keeper. Background builders receive their previous widget, which lets them reuse panes and
 * hover helpers.
 */
#include "orvia_ui/controls/button_style.h"

#include <QWidget>

#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/dock/elastic_press.h"
#include "orvia_ui/glass/goo_surface.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {

namespace {

// Presence decides, not the value: a held false or 0 still wins over b.
template <typename T>
std::optional<T> first(const std::optional<T>& a, const std::optional<T>& b) {
  return a ? a : b;
}

// The whole property wins, not single states: if a yields no value for a state, b is not asked for
// one.
template <typename T>
StateProperty<T> first(const StateProperty<T>& a, const StateProperty<T>& b) {
  return a ? a : b;
}

// The tonal theme's glass flag, published next to the button theme.
struct GlassButtons {
  bool glass = false;
  bool operator==(const GlassButtons&) const = default;
};

}  // namespace

// Two missing colours give an empty property, which merge() passes over. With only one given, the
// property is set and yields nothing in the other state.
StateProperty<Color> colorByEnabled(std::optional<Color> enabled, std::optional<Color> disabled) {
  if (!enabled && !disabled) return {};
  return [enabled, disabled](const InteractionStates& states) -> std::optional<Color> {
    return states.count(InteractionState::disabled) ? disabled : enabled;
  };
}

// overlayColor, side and maximumSize have no source here and stay unset, so merge() takes them
// from the other style.
ButtonStyle ButtonStyle::from(From a) {
  ButtonStyle s;
  s.foregroundColor = colorByEnabled(a.foregroundColor, a.disabledForegroundColor);
  s.backgroundColor = colorByEnabled(a.backgroundColor, a.disabledBackgroundColor);
  s.textStyle = a.textStyle;
  s.shape = a.shape;
  s.padding = a.padding;
  s.minimumSize = a.minimumSize;
  s.fixedSize = a.fixedSize;
  s.iconSize = a.iconSize;
  s.visualDensity = a.visualDensity;
  s.tapTargetSize = a.tapTargetSize;
  s.backgroundBuilder = std::move(a.backgroundBuilder);
  s.pressLook = a.pressLook;
  s.ringStandsOff = a.ringStandsOff;
  return s;
}

// This style wins over o field by field: an iconSize of 20 here against 24 and a padding there
// gives 20 with that padding. A background builder replaces the other whole; the two are not
// chained.
ButtonStyle ButtonStyle::merge(const ButtonStyle* o) const {
  if (!o) return *this;
  ButtonStyle s;
  s.foregroundColor = first(foregroundColor, o->foregroundColor);
  s.backgroundColor = first(backgroundColor, o->backgroundColor);
  s.overlayColor = first(overlayColor, o->overlayColor);
  s.textStyle = first(textStyle, o->textStyle);
  s.side = first(side, o->side);
  s.shape = first(shape, o->shape);
  s.padding = first(padding, o->padding);
  s.minimumSize = first(minimumSize, o->minimumSize);
  s.fixedSize = first(fixedSize, o->fixedSize);
  s.maximumSize = first(maximumSize, o->maximumSize);
  s.iconSize = first(iconSize, o->iconSize);
  s.visualDensity = first(visualDensity, o->visualDensity);
  s.tapTargetSize = first(tapTargetSize, o->tapTargetSize);
  s.backgroundBuilder = backgroundBuilder ? backgroundBuilder : o->backgroundBuilder;
  s.pressLook = first(pressLook, o->pressLook);
  s.ringStandsOff = first(ringStandsOff, o->ringStandsOff);
  return s;
}

// Replaces whole styles, unlike merge(): fields missing from a new style are not filled from the
// old one. There is no parameter for outlined, which is carried over.
ButtonThemeData ButtonThemeData::copyWith(std::optional<ButtonStyle> icon_, std::optional<ButtonStyle> text_,
                                          std::optional<ButtonStyle> filled_) const {
  ButtonThemeData d = *this;
  if (icon_) d.icon = std::move(icon_);
  if (text_) d.text = std::move(text_);
  if (filled_) d.filled = std::move(filled_);
  return d;
}

ButtonThemeData ButtonThemeData::merge(const ButtonThemeData& other) const {
  auto one = [](const std::optional<ButtonStyle>& mine, const std::optional<ButtonStyle>& theirs) {
    if (!mine) return theirs;
    return std::optional<ButtonStyle>(mine->merge(theirs ? &*theirs : nullptr));
  };
  // Filled by position, so the order has to match the members' declaration.
  return ButtonThemeData{one(icon, other.icon), one(text, other.text), one(filled, other.filled),
                         one(outlined, other.outlined)};
}

void ButtonTheme::provide(QWidget* host, ButtonThemeDataPtr data) { Scope<ButtonThemeDataPtr>::provide(host, data); }

ButtonThemeData ButtonTheme::of(const QWidget* widget) {
  if (const ButtonThemeDataPtr* found = Scope<ButtonThemeDataPtr>::find(widget); found && *found) return **found;
  return ButtonThemeData{};
}

void ButtonTheme::merge(QWidget* host, const ButtonThemeData& data) {
  const ButtonThemeData above = of(host);  // what the host sees from above
  provide(host, std::make_shared<const ButtonThemeData>(data.merge(above)));
}

Subscription ButtonTheme::watch(QWidget* widget, std::function<void()> onChange) {
  return Scope<ButtonThemeDataPtr>::watch(widget, [onChange = std::move(onChange)](const ButtonThemeDataPtr*, AspectMask) {
    onChange();
  });
}

double extentOf(TonalButtonSize size) {
  switch (size) {
    case TonalButtonSize::bar: return 44;
    case TonalButtonSize::docked: return 48;
    case TonalButtonSize::section: return 36;
    case TonalButtonSize::compact: return 32;
  }
  // Reached only by a value outside the cases above. Leaving out a default case lets the compiler
  // warn when a new size is not handled.
  return 36;
}

double iconSizeOf(TonalButtonSize size) {
  return size == TonalButtonSize::bar || size == TonalButtonSize::docked ? 24 : 20;
}

// Builds the icon and filled styles and hands the enclosing theme's text and outlined styles
// through. The enclosing icon and filled styles are replaced whole, so nothing of them is left in
// the result.
ButtonThemeData TonalButtonTheme::dataFor(const TonalButtonThemeInputs& in, const ColorScheme& s,
                                          const ButtonThemeData& enclosing) {
  const bool g = effectiveGlass(in);
  // A default Color is still a set value: it stops merge() from bringing back a fill from a style
  // below where the group, the glass or the goo is the surface.
  const Color tonal = (in.grouped || g || in.insideGoo) ? Color() : in.raisedFill;
  const double extent = extentOf(in.size);
  const VisualDensity standard{0, 0};

  // With bar the button is a 44 square around a glyph of 24, which leaves 10 on each side; fixing
  // the size as well as the minimum keeps it square.
  ButtonStyle icon = ButtonStyle::from({.foregroundColor = s.onSurface,
                                        .disabledForegroundColor = s.onSurface.withAlpha(0.38),
                                        .backgroundColor = tonal,
                                        .disabledBackgroundColor = tonal,
                                        .shape = AppShape::pill(),
                                        .padding = QMarginsF(),
                                        .minimumSize = QSizeF(extent, extent),
                                        .fixedSize = QSizeF(extent, extent),
                                        .iconSize = iconSizeOf(in.size),
                                        .visualDensity = standard,
                                        .tapTargetSize = TapTargetSize::shrinkWrap,
                                        .pressLook = PressLook::none,
                                        .ringStandsOff = g});

  // Only the minimum is set, so a label can widen the button beyond its extent. Without grouping
  // or glass the colours stay unset and come from the style this is merged over.
  ButtonStyle::From filled{.minimumSize = QSizeF(extent, extent),
                           .visualDensity = standard,
                           .tapTargetSize = TapTargetSize::shrinkWrap,
                           .pressLook = PressLook::none,
                           .ringStandsOff = !in.grouped};
  filled.padding = QMarginsF(14, 0, 14, 0);
  if (in.grouped || g) {
    filled.backgroundColor = Color();
    filled.disabledBackgroundColor = Color();
  }
  if (in.grouped) {
    filled.foregroundColor = s.onSurface;
    filled.disabledForegroundColor = s.onSurface.withAlpha(0.38);
  } else if (g) {
    // Only the enabled colour is set, for the tinted pane; the disabled pane is regular glass, and
    // this style names no text colour for it.
    filled.foregroundColor = s.onPrimary;
  }
  // Goo is asked first, so inside it an icon button gets no glass pane even when glass is on. The
  // filled style below goes by glass alone.
  if (in.insideGoo) {
    icon.backgroundBuilder = hoverFeedback(gooBackground());
  } else if (g) {
    icon.backgroundBuilder =
        hoverFeedback(glassBackground(s, [](const InteractionStates& st) { return st.count(InteractionState::selected) != 0; }));
  } else {
    icon.backgroundBuilder = hoverFeedback(nullptr);
  }
  // An enabled filled tonal button is primary-tinted glass, a disabled one regular glass.
  filled.backgroundBuilder = hoverFeedback(
      g ? glassBackground(s, [](const InteractionStates& st) { return st.count(InteractionState::disabled) == 0; })
        : ButtonBackgroundBuilder());
  return enclosing.copyWith(std::move(icon), std::nullopt, ButtonStyle::from(std::move(filled)));
}

ButtonBackgroundBuilder TonalButtonTheme::gooBackground() {
  return [make = GooSurface::buttonBackground()](QWidget* content, const InteractionStates& states,
                                                  QWidget* current) -> QWidget* {
    if (auto* pane = dynamic_cast<GooPane*>(current)) return pane;
    return make(states, content);
  };
}

ButtonBackgroundBuilder TonalButtonTheme::glassBackground(const ColorScheme& scheme,
                                                          std::function<bool(const InteractionStates&)> tinted) {
  // Holds the scheme by value, since the builder outlives the scheme it was made from: publish()
  // passes a local one.
  auto look = [scheme, tinted = std::move(tinted)](const InteractionStates& states) {
    return tinted(states) ? LiquidGlassStyle::tinted(scheme, scheme.primary) : LiquidGlassStyle::regular(scheme);
  };
  return [look, make = LiquidGlass::buttonBackground(look)](QWidget* content, const InteractionStates& states,
                                                             QWidget* current) -> QWidget* {
    // The same pane across states keeps its capture and animates its press.
    if (auto* pane = dynamic_cast<LiquidGlass*>(current)) {
      pane->setGlassStyle(look(states));
      pane->setPressed(states.count(InteractionState::pressed) != 0);
      return pane;
    }
    return make(states, content);
  };
}

namespace {

void dropHoverFeedback(QWidget* widget, const QObject* keep = nullptr) {
  if (!widget) return;
  // Works on a copy of the list, because each delete removes an entry from the widget's own.
  const QObjectList children = widget->children();
  for (QObject* o : children) {
    if (o != keep && (dynamic_cast<HoverSlot*>(o) || dynamic_cast<ElasticHover*>(o))) delete o;
  }
}

}  // namespace

// Leaves the result with one kind of helper: a HoverSlot if a hover mark is in scope, otherwise an
// ElasticHover. A button first built outside a mark has an ElasticHover; once a mark is found,
// that one is deleted and a slot takes its place. Helpers that still fit are kept across calls.
ButtonBackgroundBuilder TonalButtonTheme::hoverFeedback(ButtonBackgroundBuilder inner) {
  return [inner = std::move(inner)](QWidget* content, const InteractionStates& states, QWidget* current) -> QWidget* {
    QWidget* result = inner ? inner(content, states, current) : content;
    if (!result) return result;
    // The old widget may live on, for instance as the content inside a new pane, and must not keep
    // reacting to the mouse.
    if (current && current != result) dropHoverFeedback(current);
    const bool enabled = states.count(InteractionState::disabled) == 0;
    HoverMark* mark = HoverMarkScope::maybeOf(result);
    HoverSlot* slot = nullptr;
    ElasticHover* lift = nullptr;
    for (QObject* o : result->children()) {
      if (auto* s = dynamic_cast<HoverSlot*>(o)) slot = s;
      if (auto* e = dynamic_cast<ElasticHover*>(o)) lift = e;
    }
    if (!mark) {
      dropHoverFeedback(result, lift);
      // Lifts the enclosing elastic press while the mouse is over it.
      if (!lift) new ElasticHover(result);
      return result;
    }
    // The widget now stands under another mark, and a slot is tied to the one it was made with.
    if (slot && slot->mark() != mark) {
      delete slot;  // leaves the old mark
      slot = nullptr;
    }
    dropHoverFeedback(result, slot);
    if (slot) {
      slot->setEnabled(enabled);
    } else {
      new HoverSlot(mark, result, enabled);
    }
    return result;
  };
}

namespace {

// Publishes a host's tonal theme and keeps it current: the scheme, the raised level, goo and the
// enclosing button theme it is made of are read again when the theme above changes, the level
// it stands on changes or the host is placed elsewhere (a header made before it joins its window).
class TonalThemeKeeper : public QObject {
 public:
  explicit TonalThemeKeeper(QWidget* host)
      : QObject(host), host_(host), theme_(host, [this] { publish(); }) {
    (void)Theme::of(theme_);  // follows the theme from now on
    level_ = SurfaceScope::watch(host, [this](SurfaceLevel) { publish(); });
    // What it is made of above it: the enclosing button theme and the ambient icon theme.
    buttonsAbove_ = ButtonTheme::watch(host, [this] { publish(); });
    // publish() provides button and icon themes on this same host, so these watches must report
    // changes above it and not its own, or each publish would set off the next.
    iconsAbove_ = Scope<IconThemeData>::watch(host, [this](const IconThemeData*, AspectMask) { publish(); });
    host->installEventFilter(this);
  }
  static TonalThemeKeeper* of(QWidget* host) {
    for (QObject* o : host->children()) {
      if (auto* keeper = dynamic_cast<TonalThemeKeeper*>(o)) return keeper;
    }
    return nullptr;
  }
  void set(bool grouped, bool glass, TonalButtonSize size) {
    grouped_ = grouped;
    glass_ = glass;
    size_ = size;
    publish();
  }

 protected:
  // A new parent can change what is found by looking upward. Returning false lets the host handle
  // the event itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == host_ && event->type() == QEvent::ParentChange) publish();
    return false;
  }

 private:
  void publish() {
    const ColorScheme scheme = Theme::of(theme_)->colorScheme();
    // A grouped theme never looks for goo: its container draws the shared pill.
    const bool insideGoo = !grouped_ && GooSurface::of(host_);
    TonalButtonThemeInputs in{.grouped = grouped_, .glass = glass_, .insideGoo = insideGoo, .size = size_,
                              .raisedFill = colorOf(raisedSurfaceLevelOf(host_), scheme)};
    const ButtonThemeData above = ButtonTheme::of(host_);
    ButtonTheme::provide(host_, std::make_shared<const ButtonThemeData>(TonalButtonTheme::dataFor(in, scheme, above)));
    // Stores the effective flag rather than the requested one, so glassOf() reports what the
    // buttons were built with.
    Scope<GlassButtons>::provide(host_, GlassButtons{TonalButtonTheme::effectiveGlass(in)});
    // Glyphs below are solid unless they say otherwise.
    const IconThemeData* icons = Scope<IconThemeData>::find(host_);
    // Copies the ambient icon theme, or the theme's own where none is in scope, so only the fill
    // changes.
    IconThemeData solid = icons ? *icons : Theme::of(theme_)->iconTheme();
    solid.fill = 1.0;
    Scope<IconThemeData>::provide(host_, solid);
  }

  QWidget* host_;
  WidgetThemeContext theme_;
  Subscription level_, buttonsAbove_, iconsAbove_;
  bool grouped_ = false, glass_ = false;
  TonalButtonSize size_ = TonalButtonSize::section;
};

}  // namespace

void TonalButtonTheme::provide(QWidget* host, bool grouped, bool glass, TonalButtonSize size) {
  TonalThemeKeeper* keeper = TonalThemeKeeper::of(host);
  if (!keeper) keeper = new TonalThemeKeeper(host);
  keeper->set(grouped, glass, size);
}

bool TonalButtonTheme::glassOf(const QWidget* widget) { return Scope<GlassButtons>::of(widget).glass; }

// Sets only the filled style; icon, text and outlined fall through when this is merged over
// another theme.
ButtonThemeData MinFilledButtonTheme::data() {
  ButtonThemeData d;
  d.filled = ButtonStyle::from({.padding = QMarginsF(8, 0, 8, 0),
                                .visualDensity = VisualDensity{-2, -2},
                                .tapTargetSize = TapTargetSize::shrinkWrap});
  return d;
}

namespace {

// Merges the compact icon style over the button theme above at the text scale the host stands
// at, again whenever either changes.
class MinIconThemeKeeper : public QObject {
 public:
  explicit MinIconThemeKeeper(QWidget* host) : QObject(host), host_(host), theme_(host, [this] { merge(); }) {
    (void)theme_.textScale();  // follows the scale from now on
    above_ = ButtonTheme::watch(host, [this] { merge(); });
  }
  static MinIconThemeKeeper* of(QWidget* host) {
    for (QObject* o : host->children()) {
      if (auto* keeper = dynamic_cast<MinIconThemeKeeper*>(o)) return keeper;
    }
    return nullptr;
  }
  void merge() {
    // 20 × the adaptive scale.
    ButtonTheme::merge(host_, MinIconButtonTheme::data(adaptiveScale(theme_.textScale())));
  }

 private:
  QWidget* host_;
  WidgetThemeContext theme_;
  Subscription above_;
};

}  // namespace

void MinIconButtonTheme::provide(QWidget* host) {
  MinIconThemeKeeper* keeper = MinIconThemeKeeper::of(host);
  if (!keeper) keeper = new MinIconThemeKeeper(host);
  keeper->merge();
}

// An adaptive scale of 1.5 gives a glyph of 30. The colours are unset and come from the theme
// above.
ButtonThemeData MinIconButtonTheme::data(double adaptiveScale) {
  ButtonThemeData d;
  d.icon = ButtonStyle::from({.padding = QMarginsF(4, 0, 4, 0),
                              .iconSize = 20 * adaptiveScale,
                              .visualDensity = VisualDensity{-2, -2},
                              .tapTargetSize = TapTargetSize::shrinkWrap});
  return d;
}

}  // namespace orvia
