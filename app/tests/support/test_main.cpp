// The test main: a QCoreApplication, or a QApplication for the areas that show widgets.
#ifdef VELDRA_TEST_WIDGETS
#include <QApplication>

#include "orvia_ui/focus/focus_traversal.h"
#else
#include <QCoreApplication>
#endif

#include <gmock/gmock.h>

int main(int argc, char** argv) {
#ifdef VELDRA_TEST_WIDGETS
  // Offscreen unless a run asks for a real display (screenshots of web content under Xvfb).
  const QByteArray platform = qgetenv("VELDRA_TEST_QPA");
  qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
  QApplication app(argc, argv);
  // As in the program, whose frame keeps it for its life: the kit's focus rings follow the
  // keyboard and every pointer press.
  orvia::RemoteFocusAdapter keyboardRings(false);
#else
  QCoreApplication app(argc, argv);
#endif
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
