#pragma once
// A native side of the channel "window" for tests: queries answer from a table, a method can
// be held until released or made to fail, and every call is written down.

#include <QStringList>

#include <map>

#include "base/completion.h"
#include "base/platform_channel.h"
#include "manager/desktop_window.h"

namespace veldra::test {

class ScriptedWindowPlatform : public manager::WindowPlatform {
 public:
  QStringList calls;
  std::map<QString, Json> answers{{"isVisible", true},     {"isMinimized", false},   {"isMaximized", false},
                                  {"isFullScreen", false}, {"isAlwaysOnTop", false}, {"isEffectSupported", true},
                                  {"getBounds", Json{{"x", 10.0}, {"y", 20.0}, {"width", 800.0}, {"height", 600.0}}}};
  std::map<QString, Completion<>> held;
  QString failOn;

  QCoro::Task<Json> invoke(QString method, Json arguments) override {
    calls << method + (arguments.is_null() ? QString() : QString::fromStdString(arguments.dump()));
    if (held.count(method)) {
      Completion<> gate = held.at(method);
      co_await gate.wait();
    }
    if (method == failOn) throw PlatformChannelException(QStringLiteral("failed"), method + QStringLiteral(" failed"));
    // The pin is a window property: what was set is what is read back.
    if (method == QLatin1String("setAlwaysOnTop")) answers[QStringLiteral("isAlwaysOnTop")] = arguments.at("value");
    auto it = answers.find(method);
    co_return it == answers.end() ? Json() : it->second;
  }
  // The commands only, in order (queries left out).
  QStringList commands() const {
    QStringList out;
    for (const QString& c : calls) {
      if (!c.startsWith(QLatin1String("is")) && !c.startsWith(QLatin1String("get"))) out << c;
    }
    return out;
  }
};

}  // namespace veldra::test
