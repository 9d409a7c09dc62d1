#include "base/platform_channel.h"

namespace veldra {

PlatformChannelException::PlatformChannelException(QString code, QString message, Json details)
    : AppException(QStringLiteral("PlatformException(%1, %2, %3)").arg(code, message, QString::fromStdString(details.dump()))),
      code_(std::move(code)),
      channelMessage_(std::move(message)),
      details_(std::move(details)) {}

PlatformChannelException badResult(const QString& method) {
  return PlatformChannelException(QStringLiteral("bad_result"), method + QStringLiteral(" answered null"));
}

}  // namespace veldra
