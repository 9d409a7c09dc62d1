// Press looks side by side: ink, tint and none at rest, hovered, held, with the keyboard focus
// ring and disabled; a sparkle under a touch-platform theme; press regions with their state
// overlays. The states are set by hand (and the screenshot clock stepped) so the shot shows
// them; in the live gallery every surface also reacts to the pointer.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include "orvia_ui/press/press_region.h"
#include "orvia_ui/press/press_surface.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "tools/kit_gallery/gallery_paint.h"
#include "tools/kit_gallery/gallery_registry.h"

namespace orvia::gallery {
namespace {

// Steps the screenshot's fake clock so that motions reach the state being shown.
void settleForShot(QWidget* w, int ms) {
  if (auto* fake = dynamic_cast<FakeFrameClock*>(&FrameClock::of(w))) {
    for (int t = 0; t < ms; t += 10) fake->pump(milliseconds(10));
  }
}

void sendEnter(QWidget* w) {
  QEnterEvent e(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QCoreApplication::sendEvent(w, &e);
}

enum class Shown { rest, hovered, held, focused, disabled };

class PressPage : public LookedWidget {
 public:
  explicit PressPage(QWidget* parent) : LookedWidget(parent) {
    const ColorScheme& s = look().scheme();
    const PressLook looks[] = {PressLook::ink, PressLook::tint, PressLook::none};
    const Shown shown[] = {Shown::rest, Shown::hovered, Shown::held, Shown::focused, Shown::disabled};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 5; ++col) {
        PressSurfaceConfig c;
        c.color = s.secondaryContainer;
        c.foregroundColor = s.onSecondaryContainer;
        c.shape = AppShape::all(14);
        c.look = looks[row];
        if (shown[col] != Shown::disabled) {
          c.onPressed = [] {};
        } else {
          // A surface is only a surface: its owner shows that it is off, as kit controls do
          // (on-surface at 12 % behind, 38 % for the content).
          c.color = s.onSurface.withAlpha(0.12);
          c.foregroundColor = s.onSurface.withAlpha(0.38);
        }
        auto* surface = new PressSurface(c, nullptr, this);
        surface->setGeometry(136 + col * 116, 112 + row * 72, 100, 56);
        surface->show();
        switch (shown[col]) {
          case Shown::hovered: surface->setHovered(true); break;
          case Shown::held:
            surface->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::mouse, QPointF(50, 28)});
            break;
          case Shown::focused: focusByKeyboard(surface); break;
          default: break;
        }
      }
    }

    // A sparkle: the ink look under a theme that targets a touch platform.
    auto* touch = new Theme(ThemeData::create({.colorScheme = s, .platform = TargetPlatform::android}), this);
    touch->setGeometry(136, 344, 220, 72);
    PressSurfaceConfig sparkly;
    sparkly.color = s.primaryContainer;
    sparkly.inkColor = s.onPrimaryContainer;
    sparkly.shape = AppShape::all(16);
    sparkly.onPressed = [] {};
    auto* sparkle = new PressSurface(sparkly, nullptr, touch);
    sparkle->setGeometry(0, 0, 220, 72);
    sparkle->show();
    sparkle->handlePointerEvent({PointerEvent::Type::down, 1, PointerKind::touch, QPointF(40, 24)});

    // Press regions: overlay of hover and press, focus, and a hover colour.
    const Shown regionStates[] = {Shown::rest, Shown::hovered, Shown::focused, Shown::held};
    for (int i = 0; i < 4; ++i) {
      auto* region = new PressRegion(PressRegionConfig{.onPressed = [] {}, .shape = AppShape::all(10),
                                                       .overlay = StateOverlay{true, true}},
                                     nullptr, this);
      region->setGeometry(136 + i * 116, 464, 100, 44);
      region->show();
      if (regionStates[i] == Shown::hovered) sendEnter(region);
      if (regionStates[i] == Shown::focused) focusByKeyboard(region);
      if (regionStates[i] == Shown::held) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(region, &down);
      }
    }
    auto* tinted = new PressRegion(PressRegionConfig{.onPressed = [] {}, .shape = AppShape::all(10),
                                                     .overlay = StateOverlay{true, false},
                                                     .hoverColor = s.primary.withAlpha(0.16)},
                                   nullptr, this);
    tinted->setGeometry(136 + 4 * 116, 464, 100, 44);
    tinted->show();
    sendEnter(tinted);
    keyboardInUse();  // the held region's press ended the keyboard's turn: the rings come back

    settleForShot(this, 260);
    // The sparkle after its ink faded in, a third of the way through its own clock.
    sparkle->handlePointerEvent({PointerEvent::Type::up, 1, PointerKind::touch, QPointF(40, 24)});
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const GalleryLook look = this->look();
    p.fillRect(rect(), look.background());
    paintPageHeader(p, look, QStringLiteral("Press"), QStringLiteral("Press looks, focus ring, sparkles and press regions"));
    const TextStyle label = variant(look, AppTextStyle::footnote, true);
    const char* columns[] = {"Rest", "Hovered", "Held", "Focus ring", "Disabled"};
    for (int col = 0; col < 5; ++col) drawTextLine(p, QPointF(136 + col * 116, 88), QString::fromLatin1(columns[col]), label);
    const char* rows[] = {"Ink", "Tint", "None"};
    for (int row = 0; row < 3; ++row) drawTextLine(p, QPointF(24, 130 + row * 72), QString::fromLatin1(rows[row]), label);
    drawTextLine(p, QPointF(24, 370), QStringLiteral("Sparkle"), label);
    const char* regions[] = {"Rest", "Hovered", "Focused", "Pressed", "Hover colour"};
    for (int i = 0; i < 5; ++i) drawTextLine(p, QPointF(136 + i * 116, 440), QString::fromLatin1(regions[i]), label);
    drawTextLine(p, QPointF(24, 478), QStringLiteral("Region"), label);
  }
};

}  // namespace

ORVIA_GALLERY_PAGE(press, "Press", "Surfaces", QSize(740, 540), [](QWidget* parent) { return new PressPage(parent); });

}  // namespace orvia::gallery
