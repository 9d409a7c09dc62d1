#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include "base/exceptions.h"
#include "core/helper_client.h"

namespace veldra {

QString helperExecutableName() { return QStringLiteral("VELDRAHelperService.exe"); }

int readPublishedHelperPort() {
  QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\VELDRAHelperService\\Runtime"),
                QSettings::NativeFormat);
  if (key.status() != QSettings::NoError) throw AppException(QStringLiteral("cannot open the helper's runtime key"));
  bool ok = false;
  const int port = key.value(QStringLiteral("Port")).toInt(&ok);
  if (!ok || port < 1 || port > 65535) throw AppException(QStringLiteral("VELDRA Helper has no published port"));
  return port;
}

QString platformExpectedHelperPath() {
  QSettings tun(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRA\\TUN"), QSettings::NativeFormat);
  std::optional<QString> app, helper;
  if (tun.contains(QStringLiteral("AppPath"))) app = tun.value(QStringLiteral("AppPath")).toString();
  if (tun.contains(QStringLiteral("HelperPath"))) helper = tun.value(QStringLiteral("HelperPath")).toString();
  return HelperClient::resolveWindowsHelperPath(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()), app,
                                                helper);
}

}  // namespace veldra
