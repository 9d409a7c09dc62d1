// The session bus looked for before Qt connects: without one, D-Bus is told not to launch one.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runner/session_bus.h"

using namespace veldra;

namespace {

// A listening Unix socket at `path`, as the user's bus is.
int listenAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TEST(SessionBus, DisabledOnlyWhenNeitherAnAddressNorTheUsersBusSocketIsThere) {
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  QTemporaryDir withSocket, withFile, empty;
  const int bus = listenAt(withSocket.filePath("bus").toStdString());
  ASSERT_GE(bus, 0);
  {
    QFile file(withFile.filePath("bus"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char* name;
    std::string address;
    std::string runtimeFolder;
    bool found;
  };
  const Case cases[] = {
      {"an address", "unix:path=/elsewhere/bus", empty.path().toStdString(), true},
      {"the bus socket", "", withSocket.path().toStdString(), true},
      {"a plain file named bus", "", withFile.path().toStdString(), false},
      {"an empty runtime folder", "", empty.path().toStdString(), false},
      {"no runtime folder", "", "", false},
  };
  for (const Case& c : cases) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unchanged");
    EXPECT_EQ(runner::settleSessionBus(c.address, c.runtimeFolder), c.found) << c.name;
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.found ? QByteArray("unchanged") : QByteArray("disabled:")) << c.name;
  }
  ::close(bus);
  if (saved.isNull()) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  } else {
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
  }
}
