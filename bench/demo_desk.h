#pragma once
// What the whole-program benchmarks against the development panel share: the panel started as
// `make run` starts it, a program folder pointed at it, a private desk (X server and bus) and a
// fresh user. The test rigs' headers come from app/tests.
#include <memory>

#include "tests/shell/devpanel_run.h"
#include "tests/shell/panel_desk.h"
#include "tests/shell/panel_program.h"

namespace veldra::bench {

struct DemoDesk {
  test::DevPanelRun panel;
  QStringList demo;  // the demo account's e-mail and password
  std::unique_ptr<test::PanelProgramFolder> folder;
  test::PanelDesk desk;
  test::PanelUser user;

  // Empty once all is up, else why not; `programDir` is the build's program folder to run.
  QString start(const QString& programDir) {
    if (QString down = panel.start(); !down.isEmpty()) return down;
    demo = panel.demoSignIn();
    if (demo.size() != 2) return QStringLiteral("the panel named no demo sign-in");
    folder = std::make_unique<test::PanelProgramFolder>(programDir, panel.clientDocument());
    if (!folder->valid()) return QStringLiteral("no program folder");
    return desk.start();
  }
};

}  // namespace veldra::bench
