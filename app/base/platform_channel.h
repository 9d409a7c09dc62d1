#pragma once
// Failures of the plug-in channels between the application and its native side.

#include <QString>

#include "base/exceptions.h"
#include "base/json.h"

namespace veldra {

// A failure of a platform channel: a code, a message and what was received.
class PlatformChannelException : public AppException {
 public:
  PlatformChannelException(QString code, QString message, Json details = nullptr);
  const QString& code() const { return code_; }
  const QString& channelMessage() const { return channelMessage_; }
  const Json& details() const { return details_; }

 private:
  QString code_;
  QString channelMessage_;
  Json details_;
};

// A query answered with nothing: code "bad_result", "<method> answered null".
PlatformChannelException badResult(const QString& method);

}  // namespace veldra
