// The controls, one page per group: buttons (every kind across rest, hover, held, keyboard
// focus and disabled, a tonal button and a tooltip), toggles and sliders, and chips with the
// segmented control. States are set by hand and the screenshot clock stepped so shots show
// them; in the live gallery every control also reacts to the pointer and keyboard.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>

#include <vector>

#include "orvia_ui/controls/checkbox.h"
#include "orvia_ui/controls/hover_mark.h"
#include "orvia_ui/controls/link_text.h"
#include "orvia_ui/controls/chips.h"
#include "orvia_ui/controls/slider.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/controls/switch.h"
#include "orvia_ui/controls/tooltip.h"
#include "orvia_ui/glass/goo_surface.h"
#include "orvia_ui/glass/liquid_glass.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Builds three pages of controls whose states are forced by synthetic input. Each constructor
// creates the controls at fixed coordinates, sends them enter, press or focus events, and finally
// steps the frame clock, so that animations those events started have moved on when a shot is
// taken. Stepping goes in pumps of 10 ms, so 400 ms makes 40 and 25 ms makes 3, and it does
// nothing on a clock that is not the fake one. The captions are painted by the pages at
// coordinates kept in line with the controls by hand.
void stepShotClock(QWidget* w, int ms) {
  if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(w))) {
    for (int t = 0; t < ms; t += 10) fake->pump(milliseconds(10));
  }
}

// As Qt delivers a mouse arriving at w's centre: w first, then each widget under it.
void enterInto(QWidget* w) {
  // childAt gives the deepest child at the centre. Walking up its parents and inserting at the
  // front turns the order round, so for w holding a holding b the chain is w, a, b. With no child
  // there it is w alone.
  std::vector<QWidget*> chain;
  for (QWidget* x = w->childAt(w->rect().center()); x && x != w; x = x->parentWidget()) chain.insert(chain.begin(), x);
  chain.insert(chain.begin(), w);
  for (QWidget* target : chain) {
    // Each widget gets the point in its own coordinates. sendEvent delivers at once, so the event
    // can live on the stack and the hover is in place when this function returns.
    const QPointF at(target->mapFrom(w, w->rect().center()));
    QEnterEvent e(at, at, at);
    QCoreApplication::sendEvent(target, &e);
  }
}

// Colour under glass: dots and stripes for the panes to bend and blur.
class GlassBackdrop : public LookedWidget {
 public:
  explicit GlassBackdrop(QWidget* parent) : LookedWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    p.setRenderHint(QPainter::Antialiasing);
    // Six stripes, one every 12 px, the last from 66 to 71. They fit the 80 px host of the buttons
    // page, while the 64 px host of the toggles page cuts off the sixth.
    for (int i = 0; i < 6; ++i) p.fillRect(QRectF(0, 6 + i * 12, width(), 5), i % 2 ? look.outline() : look.surfaceHigh());
    const QColor colours[] = {look.primary(), look.secondary(), QColor(0xE0, 0x7A, 0x1F), QColor(0x2F, 0x9E, 0x44)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 16; ++i) {
      p.setBrush(colours[i % 4]);
      p.drawEllipse(QPointF(20 + i * 46, 40 + (i % 2) * 14), 14, 14);
    }
  }
};

// One state per column. The order of kStates has to match the captions in paintColumns and
// TogglesPage, and the column loops count on five entries.
enum class ControlState { rest, hovered, held, focused, disabled };
const ControlState kStates[] = {ControlState::rest, ControlState::hovered, ControlState::held, ControlState::focused,
                                ControlState::disabled};

// The surface must have its geometry already, since the hover and the press aim at its centre.
// Rest needs no event, and disabled is settled earlier by leaving out the callback, so both fall
// to the default.
void applyState(PressSurface* surface, ControlState state) {
  switch (state) {
    case ControlState::hovered: enterInto(surface); break;
    case ControlState::held:
      // A press with no release after it, so the control stays held.
      surface->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse,
                                   QPointF(surface->width() / 2.0, surface->height() / 2.0)});
      break;
    case ControlState::focused: focusByKeyboard(surface); break;
    default: break;
  }
}

// x0 and step have to be those of the grid below: with 150 and 150 the Held caption starts at 450,
// as does the third button.
void paintColumns(QPainter& p, const GalleryLook& look, double x0, double step, double y) {
  const TextStyle label = variant(look, AppTextStyle::footnote, true);
  const char* columns[] = {"Rest", "Hovered", "Held", "Focus ring", "Disabled"};
  for (int col = 0; col < 5; ++col) drawTextLine(p, QPointF(x0 + col * step, y), QString::fromLatin1(columns[col]), label);
}

class ButtonsPage : public LookedWidget {
 public:
  explicit ButtonsPage(QWidget* parent) : LookedWidget(parent) {
    const LabelButtonKind kinds[] = {LabelButtonKind::filled, LabelButtonKind::text, LabelButtonKind::outlined};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 5; ++col) {
        // A button is disabled by having no callback. The configs spell that as an empty
        // std::function because the two arms of the conditional need a common type, to which the
        // lambda then converts.
        const bool disabled = kStates[col] == ControlState::disabled;
        auto* b = new LabelButton(kinds[row],
                                  LabelButtonConfig{.label = QStringLiteral("Connect"),
                                                    .icon = row == 0 ? Glyphs::bolt() : nullptr,
                                                    .onPressed = disabled ? std::function<void()>() : [] {}},
                                  this);
        const QSize hint = b->sizeHint();
        // At least 110 px wide whatever the label needs; the rows land at y 112, 176 and 240.
        b->setGeometry(150 + col * 150, 112 + row * 64, std::max(hint.width(), 110), hint.height());
        b->show();
        applyState(b, kStates[col]);
      }
    }
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 5; ++col) {
        const bool disabled = kStates[col] == ControlState::disabled;
        auto* b = new IconButton(IconButtonConfig{.onPressed = disabled ? std::function<void()>() : [] {},
                                                  .icon = Glyphs::heart(), .isSelected = col == 0 && row == 0,
                                                  .filled = row == 1},
                                 this);
        b->setGeometry(150 + col * 150, 304 + row * 64, 48, 48);
        b->show();
        applyState(b, kStates[col]);
      }
    }
    auto* tonal = new TonalButton(TonalButtonConfig{.size = TonalButtonSize::section, .glyph = Glyphs::globe(),
                                                    .label = QStringLiteral("Route"), .onPressed = [] {}},
                                  this);
    tonal->setGeometry(150, 448, std::max(tonal->sizeHint().width(), 110), 36);
    tonal->show();
    auto* tipped = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = Glyphs::search(),
                                                   .tooltip = QStringLiteral("Search rules")},
                                  this);
    tipped->setGeometry(450, 440, 48, 48);
    tipped->show();
    enterInto(tipped);
    // A tonal group: one raised pill, the hover mark under the hovered button.
    auto* group = new TonalButtonGroup(TonalButtonSize::section, this);
    const GlyphPtr glyphs[] = {Glyphs::pin(), Glyphs::graph(), Glyphs::clock()};
    for (const GlyphPtr& glyph : glyphs) group->addButton(new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = glyph}, group));
    // Sized after the buttons are added, so that the width hint takes them in.
    group->setGeometry(600, 448, group->sizeHint().width(), 36);
    group->show();
    enterInto(group->buttons()[1]);
    addGlassRow();
    // Links in running text wrap where a button would be cut.
    for (int col = 0; col < 5; ++col) {
      // Links have no held sample. The other columns keep their x, so they stay under their
      // captions and a gap is left here.
      if (kStates[col] == ControlState::held) continue;
      const bool disabled = kStates[col] == ControlState::disabled;
      auto* link = new LinkText({.text = QStringLiteral("I have read and agree to the terms of service"),
                                 .onPressed = disabled ? std::function<void()>() : [] {}},
                                this);
      // 136 px in a 150 px column leaves a gap of 14. The height is asked for at that width
      // because the text wraps.
      link->setGeometry(150 + col * 150, 600, 136, link->heightForWidth(136));
      link->show();
      if (kStates[col] == ControlState::hovered) {
        // The enter point is near the top left corner, where the text starts, instead of the
        // centre that enterInto uses.
        QEnterEvent e(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(link, &e);
      }
      if (kStates[col] == ControlState::focused) focusByKeyboard(link);
    }
    stepShotClock(this, 400);
  }

  // Tonal buttons on glass: icon buttons (the second selected, the third held), a filled one,
  // and the same icon buttons as panes of one goo surface.
  void addGlassRow() {
    auto* host = new LiquidGlassHost(this);
    host->setGeometry(150, 500, 740, 80);
    LiquidGlassScope::provide(host, true, LiquidGlassQuality::ultra);
    (new GlassBackdrop(host))->setGeometry(host->rect());
    // Created after the backdrop, so Qt stacks it on top. Its 44 px with 18 above and 18 below
    // fill the 80 px of the host.
    auto* glass = new QWidget(host);
    glass->setGeometry(0, 18, 330, 44);
    TonalButtonTheme::provide(glass, false, true, TonalButtonSize::bar);
    const GlyphPtr glyphs[] = {Glyphs::pin(), Glyphs::heart(), Glyphs::clock()};
    // The buttons start at x 12, 68 and 124, and the last ends at 168, clear of the filled one at
    // 190.
    for (int i = 0; i < 3; ++i) {
      auto* b = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = glyphs[i], .isSelected = i == 1}, glass);
      b->setGeometry(12 + i * 56, 0, 44, 44);
      if (i == 2) b->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(22, 22)});
    }
    auto* filled = new LabelButton(LabelButtonKind::filled,
                                   LabelButtonConfig{.label = QStringLiteral("Route"), .icon = Glyphs::globe(), .onPressed = [] {}},
                                   glass);
    filled->setGeometry(190, 0, std::max(filled->sizeHint().width(), 110), 44);
    // Kept in goo_ because the glass style is made from the scheme of the moment, and lookChanged
    // has to replace it.
    auto* goo = goo_ = new GooSurface(host);
    goo->setGlass(LiquidGlassStyle::regular(look().scheme()));
    goo->setGeometry(380, 18, 200, 44);
    auto* onGoo = new QWidget(goo);
    // Read after goo was given its size, so the strip covers the whole 200 by 44 px; no layout
    // would correct it later.
    onGoo->setGeometry(goo->rect());
    TonalButtonTheme::provide(onGoo, false, true, TonalButtonSize::bar);
    for (int i = 0; i < 3; ++i) {
      auto* b = new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = glyphs[i]}, onGoo);
      b->setGeometry(i * 50, 0, 44, 44);
    }
    // A group on glass: one glass pill under the row.
    auto* groupOnGlass = new QWidget(host);
    groupOnGlass->setGeometry(600, 18, 140, 44);
    TonalButtonTheme::provide(groupOnGlass, false, true, TonalButtonSize::bar);
    auto* group = new TonalButtonGroup(TonalButtonSize::bar, groupOnGlass);
    for (const GlyphPtr& glyph : glyphs) group->addButton(new IconButton(IconButtonConfig{.onPressed = [] {}, .icon = glyph}, group));
    group->setGeometry(0, 0, group->sizeHint().width(), 44);
    // The widgets inside have no show call of their own: Qt shows children with their parent
    // unless they were hidden.
    host->show();
  }

 protected:
  // The goo surface holds a style made from the old scheme, so it needs a new one. goo_ is null
  // until addGlassRow has run.
  void lookChanged() override {
    if (goo_) goo_->setGlass(LiquidGlassStyle::regular(look().scheme()));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Buttons"), QStringLiteral("Label, icon and tonal buttons and links across their states"));
    paintColumns(p, look, 150, 150, 88);
    const TextStyle label = variant(look, AppTextStyle::footnote, true);
    const char* rows[] = {"Filled", "Text", "Outlined", "Icon", "Icon filled", "Tonal", "Glass, goo", "Link text"};
    // One y per caption, set by hand against the rows: 124 for the buttons at 112, 318 for those
    // at 304. A new row needs a caption, a y and a higher loop count.
    const int ys[] = {124, 188, 252, 318, 382, 458, 532, 604};
    for (int i = 0; i < 8; ++i) drawTextLine(p, QPointF(24, ys[i]), QString::fromLatin1(rows[i]), label);
  }

 private:
  // Not owned through this pointer: the glass host deletes the surface as its child.
  GooSurface* goo_ = nullptr;
};

// The controls here report changes to callbacks that do nothing, so the page never writes a new
// value back to them.
class TogglesPage : public LookedWidget {
 public:
  explicit TogglesPage(QWidget* parent) : LookedWidget(parent) {
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 5; ++col) {
        const bool disabled = kStates[col] == ControlState::disabled;
        SwitchConfig c{.value = row == 1, .semanticLabel = QStringLiteral("Switch")};
        if (!disabled) c.onChanged = [](bool) {};
        auto* s = new Switch(c, this);
        s->setGeometry(150 + col * 130, 104 + row * 56, 60, 48);
        s->show();
        if (kStates[col] == ControlState::hovered) enterInto(s);
        if (kStates[col] == ControlState::held) s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(30, 24)});
        if (kStates[col] == ControlState::focused) focusByKeyboard(s);
      }
    }
    for (int row = 0; row < 2; ++row) {
      for (int col = 0; col < 5; ++col) {
        const bool disabled = kStates[col] == ControlState::disabled;
        // Odd columns are ticked, so Hovered and Focus ring show a tick and the other three are
        // empty. No press is sent in the Held column, so a box there stays at rest.
        CheckboxConfig c{.value = col % 2 == 1, .circular = row == 1};
        if (!disabled) c.onChanged = [](bool) {};
        auto* box = new Checkbox(c, this);
        box->setGeometry(150 + col * 130, 232 + row * 52, 48, 48);
        box->show();
        // The checkbox paints no hover or focus overlay: these columns look like rest.
        if (kStates[col] == ControlState::hovered) enterInto(box->region());
        if (kStates[col] == ControlState::focused) focusByKeyboard(box->region());
      }
    }
    // What differs between the slider rows. Empty divisions also mean no label, and enabled
    // decides whether the slider gets a callback.
    struct SliderRow {
      double value;
      std::optional<int> divisions;
      bool enabled;
      bool held;
      bool rtl;
    };
    const SliderRow rows[] = {{0.35, std::nullopt, true, false, false},
                              {0.5, 4, true, true, false},
                              {0.7, 10, false, false, false},
                              {0.25, 4, true, false, true}};
    for (int i = 0; i < 4; ++i) {
      SliderConfig c{.value = rows[i].value, .divisions = rows[i].divisions,
                     .label = rows[i].divisions ? std::optional<QString>(QStringLiteral("50%")) : std::nullopt};
      if (rows[i].enabled) c.onChanged = [](double) {};
      auto* s = new Slider(c, this);
      s->setGeometry(150, 400 + i * 64, 420, 44);
      if (rows[i].rtl) s->setLayoutDirection(Qt::RightToLeft);
      s->show();
      // Value 0.5 puts the thumb half-way along the 420 px, near x 210, so a press at 211 lands on
      // it.
      if (rows[i].held) s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(211, 22)});
    }
    // Held switches on glass: the thumb turns into a small lens.
    auto* host = new LiquidGlassHost(this);
    host->setGeometry(150, 656, 520, 64);
    LiquidGlassScope::provide(host, true, LiquidGlassQuality::ultra);
    (new GlassBackdrop(host))->setGeometry(host->rect());
    // The first switch rests and is off, the second is held while off, the third held while on.
    for (int i = 0; i < 3; ++i) {
      auto* s = new Switch(SwitchConfig{.value = i == 2, .onChanged = [](bool) {}, .semanticLabel = QStringLiteral("Switch")}, host);
      s->setGeometry(20 + i * 130, 8, 60, 48);
      if (i > 0) s->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(30, 24)});
    }
    host->show();
    stepShotClock(this, 200);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Toggles and sliders"),
                    QStringLiteral("Switches, checkboxes and sliders, controlled by their owner"));
    const TextStyle label = variant(look, AppTextStyle::footnote, true);
    const char* columns[] = {"Rest", "Hovered", "Held", "Focus ring", "Disabled"};
    for (int col = 0; col < 5; ++col) drawTextLine(p, QPointF(150 + col * 130, 84), QString::fromLatin1(columns[col]), label);
    const char* rows[] = {"Switch off", "Switch on", "Checkbox off/on", "Circular", "Slider", "Divisions, held", "Disabled",
                          "Right to left", "Glass: rest, held"};
    // The slider captions sit 12 px below the top of their rows, from 412 for 400 to 604 for 592.
    // The entries here, those in rows and the loop count have to agree.
    const int ys[] = {120, 176, 246, 298, 412, 476, 540, 604, 680};
    for (int i = 0; i < 9; ++i) drawTextLine(p, QPointF(24, ys[i]), QString::fromLatin1(rows[i]), label);
  }
};

// Chips take the size of their hint, while the segmented controls get fixed widths.
class ChipsPage : public LookedWidget {
 public:
  explicit ChipsPage(QWidget* parent) : LookedWidget(parent) {
    const ColorScheme& s = look().scheme();
    // Sizes a widget by its own hint, but not below minWidth, and shows it. The hint is read once,
    // so the widget has to be fully configured when it is passed in.
    auto place = [](QWidget* w, int x, int y, int minWidth = 0) {
      const QSize hint = w->sizeHint();
      w->setGeometry(x, y, std::max(hint.width(), minWidth), hint.height());
      w->show();
      return w;
    };
    place(new Chip(ChipConfig{.label = QStringLiteral("Proxy"), .onPressed = [] {}}, this), 150, 100);
    place(new Chip(ChipConfig{.label = QStringLiteral("Selected"), .onPressed = [] {}, .selected = true}, this), 260, 100);
    // Has a delete callback and no press callback; the chip after it has neither.
    place(new Chip(ChipConfig{.label = QStringLiteral("Deletable"), .onDeleted = [] {}, .selected = true}, this), 390, 100);
    place(new Chip(ChipConfig{.label = QStringLiteral("Read only")}, this), 540, 100);
    place(new TonalChip(TonalChipConfig{.label = QStringLiteral("TLS"), .color = s.primaryContainer,
                                        .textColor = s.onPrimaryContainer},
                        this),
          150, 168);
    place(new TonalChip(TonalChipConfig{.label = QStringLiteral("UDP"), .color = s.tertiaryContainer,
                                        .textColor = s.onTertiaryContainer, .onPressed = [] {}},
                        this),
          210, 168);
    place(new MetaChip(QStringLiteral("12 ms"), this), 290, 170);
    // The selection starts at index 1, Global, and the focus goes to cell 2, so the two marks show
    // on different segments.
    auto* three = new SegmentedControl<int>({{0, QStringLiteral("Rule")}, {1, QStringLiteral("Global")},
                                             {2, QStringLiteral("Direct")}},
                                            1, [](int) {}, this);
    three->setGeometry(150, 224, 360, 44);
    three->show();
    focusByKeyboard(three->cell(2));
    // nullopt leaves both segments unselected; the control after this one covers the case of a
    // single segment.
    auto* none = new SegmentedControl<int>({{0, QStringLiteral("Light")}, {1, QStringLiteral("Dark")}}, std::nullopt,
                                           [](int) {}, this);
    none->setGeometry(150, 292, 240, 44);
    none->show();
    auto* one = new SegmentedControl<int>({{0, QStringLiteral("Only")}}, 0, [](int) {}, this);
    one->setGeometry(410, 292, 100, 44);
    one->show();
    auto* rtl = new SegmentedControl<int>({{0, QStringLiteral("First")}, {1, QStringLiteral("Second")}}, 0, [](int) {}, this);
    rtl->setLayoutDirection(Qt::RightToLeft);
    rtl->setGeometry(150, 360, 240, 44);
    rtl->show();
    stepShotClock(this, 300);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Chips"), QStringLiteral("Chips, tonal and meta chips, segmented controls"));
    const TextStyle label = variant(look, AppTextStyle::footnote, true);
    const char* rows[] = {"Chip", "Tonal, meta", "Segmented", "None, one", "Right to left"};
    const int ys[] = {110, 172, 238, 306, 374};
    for (int i = 0; i < 5; ++i) drawTextLine(p, QPointF(24, ys[i]), QString::fromLatin1(rows[i]), label);
  }
};

}  // namespace

// The glass row ends at x 150 + 740 = 890, which leaves 30 px to the right edge.
ORVIA_GALLERY_PAGE(buttons, "Buttons", "Controls", QSize(920, 704), [](QWidget* parent) { return new ButtonsPage(parent); });
// The glass strip at the bottom ends at y 656 + 64 = 720, which leaves 20 px below it.
ORVIA_GALLERY_PAGE(toggles, "Toggles and sliders", "Controls", QSize(820, 740),
                   [](QWidget* parent) { return new TogglesPage(parent); });
ORVIA_GALLERY_PAGE(chips, "Chips", "Controls", QSize(720, 430), [](QWidget* parent) { return new ChipsPage(parent); });

}  // namespace orvia::gallery
