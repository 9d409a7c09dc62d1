/*
 * Builds an off-screen window whose animations advance only when a test pumps the clock, so
 * positions and durations come out the same on each run. Constructing the harness leaves a settled
 * home page at navigator depth 1; a test then adds widgets to that page or pushes routes, sends
 * events through the helpers and settles the clock before reading the result. The event helpers
 * deliver straight to a widget and return once it has handled the event. The menu helper does the
 * push and the settling in one call.
 */
#pragma once
// Shared by the popup tests: a window on a fake frame clock with a navigator and a home page,
// and helpers that send mouse and key events.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/navigation/page_push.h"
#include "orvia_ui/popups/popup_menu.h"
#include "orvia_ui/popups/popup_route.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/theme_data.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace orvia::popuptest {

// Fixed English strings, so expectations do not depend on the system's language.
class PopupTestTexts : public UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No matching results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Show less"); }
  QString showMore() const override { return QStringLiteral("Show more"); }
  QString showPassword() const override { return QStringLiteral("Show"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

// Member order matters. Members are destroyed in reverse, so the window goes first, while the
// clock and the texts it was given by pointer still exist. The page builder captures this object's
// address, so a harness has to stay where it was constructed.
struct PopupHarness {
  PopupTestTexts texts;
  FakeFrameClock clock;
  FrameClockOverride override_{clock};
  // The argument says whether animations are disabled, so false keeps them running for the tests
  // that measure motion.
  ScopedAnimationsDisabled animations{false};
  std::unique_ptr<Theme> host;
  Navigator* navigator = nullptr;
  QWidget* home = nullptr;

  explicit PopupHarness(QSize size = QSize(800, 600), bool dark = false) {
    host = std::make_unique<Theme>(ThemeData::create({.brightness = dark ? Brightness::dark : Brightness::light}));
    setFrameClockOf(host.get(), &clock);
    setUiLocalizationsOf(host.get(), &texts);
    host->resize(size);
    // Qt treats the window as shown, with layout and visibility as usual, but nothing appears on
    // the screen.
    host->setAttribute(Qt::WA_DontShowOnScreen);
    navigator = new Navigator(host.get());
    navigator->setGeometry(host->rect());
    host->show();
    host->activateWindow();
    // Keyboard focus needs an active window, and a window that never reaches the screen cannot
    // count on the system to activate it.
    QApplication::setActiveWindow(host.get());
    // The home pointer is set from inside the page builder, so it stays null until the navigator
    // has built the page.
    navigator->push(std::make_unique<FadePageRoute>([this](QWidget* parent) {
      home = new QWidget(parent);
      return home;
    }));
    settle();
  }
  void resize(QSize size) {
    host->resize(size);
    // No layout ties the navigator to the window, so it has to be resized by hand.
    navigator->setGeometry(host->rect());
  }
  // Runs frames on the fake clock until nothing asks for more, without waiting in real time.
  void settle() { clock.pumpUntilIdle(); }
};

// Skips the search for the widget under the pointer, so an event arrives even if something covers
// the target. Tests that care about covering have to check that themselves.
inline void popupMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF global = target->mapToGlobal(local);
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A key press sent where the focus is (the widget itself when nothing has focus); unhandled
// keys travel up the parents as Qt does.
inline void popupKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::focusWidget();
  // The focus may belong to another window of the application, and the key must not end up there.
  if (!target || target->window() != window->window()) target = window;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
}

// Neither pointer owns anything, and both are valid only while the menu's route is alive.
struct OpenMenu {
  AnchoredPopupRoute* route = nullptr;
  PopupMenu* menu = nullptr;
};

// A menu of `items` opened at `anchor` and settled.
inline OpenMenu openMenuOn(PopupHarness& h, std::vector<PopupMenuItemPtr> items, QRectF anchor = QRectF(600, 40, 40, 40),
                           std::optional<int> maxVisibleItems = std::nullopt) {
  OpenMenu out;
  auto route = std::make_unique<AnchoredPopupRoute>(
      [anchor]() -> std::optional<QRectF> { return anchor; }, QStringLiteral("Close"),
      [&out, items, maxVisibleItems](QWidget* parent) -> QWidget* {
        // Runs when the route builds its page, so the menu pointer is filled in during the push
        // and settling below, before the result is returned.
        out.menu = new PopupMenu(items, maxVisibleItems, parent);
        return out.menu;
      },
      PopupPlacement::overAnchorEnd);
  out.route = route.get();
  h.navigator->push(std::move(route));
  h.settle();
  return out;
}

}  // namespace orvia::popuptest
