#pragma once
// Qt's offscreen platform with screens of our own, so benchmarks paint at a known device pixel
// ratio without a display.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace veldra::bench {

// One 1920 × 1080 screen at DPR 2.
inline constexpr const char* kDpr2Screen =
    R"({"screens":[{"name":"dpr2","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":2}]})";
// Two 1920 × 1080 screens side by side, at DPR 1 and DPR 2.
inline constexpr const char* kDpr1And2Screens =
    R"({"screens":[{"name":"dpr1","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},)"
    R"({"name":"dpr2","x":1920,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":2}]})";

// The application on the offscreen platform with `screens` (written to a file named after
// `name` in the temporary folder); none when that file cannot be written.
inline std::unique_ptr<QApplication> offscreenApplication(char* program, const QString& name, const char* screens) {
  const QString config = QDir::temp().filePath(QStringLiteral("veldra-bench-%1-screens.json").arg(name));
  {
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return nullptr;
    f.write(screens);
  }
  // Qt keeps the arguments for the application's whole life.
  static QByteArray platform;
  static std::vector<char*> args;
  static int argc = 3;
  platform = "offscreen:configfile=" + config.toUtf8();
  args = {program, const_cast<char*>("-platform"), platform.data(), nullptr};
  return std::make_unique<QApplication>(argc, args.data());
}

// Turns the event loop until `done` holds, for `limitMs` at most.
inline void waitUntil(const std::function<bool()>& done, int limitMs = 120000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Puts `window` on the screen of device pixel ratio 2.
inline void placeOnDpr2Screen(QWidget& window) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
  }
}

// The middle of `v` (the upper one of an even count); -1 when it is empty.
inline double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A benchmark program's main: the registered benchmarks run under an offscreen application.
inline int runOffscreenBenchmarks(int argc, char** argv, const QString& name, const char* screens) {
  const auto app = offscreenApplication(argv[0], name, screens);
  if (!app) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace veldra::bench
