#include <QCoreApplication>
#include <QFile>

#include "base/exceptions.h"
#include "core/helper_client.h"

namespace veldra {

QString helperExecutableName() { return QStringLiteral("VELDRAHelperService"); }

// The helper publishes its port in a runtime file (the registry's volatile key elsewhere).
int readPublishedHelperPort() {
  QFile file(QStringLiteral("/run/VELDRAHelperService/port"));
  if (!file.open(QIODevice::ReadOnly)) throw AppException("cannot read the helper's port: " + file.errorString());
  bool ok = false;
  const int port = file.readAll().trimmed().toInt(&ok);
  if (!ok || port < 1 || port > 65535) throw AppException(QStringLiteral("VELDRA Helper has no published port"));
  return port;
}

QString platformExpectedHelperPath() {
  return HelperClient::resolveWindowsHelperPath(QCoreApplication::applicationFilePath(), std::nullopt, std::nullopt);
}

}  // namespace veldra
