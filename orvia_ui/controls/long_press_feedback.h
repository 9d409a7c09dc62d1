#pragma once
// The platform's answer to a recognised long press (a tooltip shown by holding a finger on its
// target): a short vibration or click where the platform offers one. Desktop platforms, this
// one included, have no haptic engine that Qt can reach and no long-press sound (a terminal
// beep is not feedback), so by default nothing happens; a platform layer that has a vibrator
// installs its own hook, and tests install one to observe the call.

#include <functional>

class QWidget;

namespace orvia {

struct LongPressFeedback {
  using Hook = std::function<void(QWidget* target)>;
  // Gives the feedback for a long press on `target`.
  static void forLongPress(QWidget* target);
  // Replaces the platform's feedback; an empty hook restores the default (none).
  static void setHook(Hook hook);
};

}  // namespace orvia
