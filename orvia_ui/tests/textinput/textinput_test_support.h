#pragma once
// The text input tests' rig: a theme host shown offscreen (optionally for a touch platform), a
// captured selection menu instead of a real popup, and clipboard helpers.

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/textinput/text_selection_menu.h"
#include "orvia_ui/theme/theme.h"

namespace orvia::textinput_test {

struct TextInputRig {
  explicit TextInputRig(TargetPlatform platform = TargetPlatform::windows, Brightness b = Brightness::light)
      : host(ThemeData::create({.brightness = b, .platform = platform})) {
    host.resize(480, 320);
    setTextMenuPresenter([this](const TextMenuRequest& r) {
      menus.push_back(r);
      return true;
    });
  }
  ~TextInputRig() { setTextMenuPresenter({}); }
  void showAndFocus(QWidget* w) {
    host.show();
    host.activateWindow();
    QApplication::setActiveWindow(&host);
    (void)QTest::qWaitForWindowActive(&host, 1000);
    w->setFocus(Qt::OtherFocusReason);
  }
  FakeFrameClock clock;
  FrameClockOverride installed{clock};
  ScopedAnimationsDisabled animations{true};
  Theme host;
  std::vector<TextMenuRequest> menus;
};

inline QStringList menuLabelsOf(const std::vector<TextMenuItem>& items) {
  QStringList out;
  for (const TextMenuItem& i : items) out << i.label;
  return out;
}

inline void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
inline QString clipboardText() { return QGuiApplication::clipboard()->text(); }

}  // namespace orvia::textinput_test
