#include "runner/handoff_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veldra::runner {

QByteArray handoffMessage(const QStringList& arguments) {
  const QJsonObject message{{QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}};
  return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

QStringList handedOffArguments(const QByteArray& line) {
  const QJsonObject message = QJsonDocument::fromJson(line).object();
  QStringList arguments;
  for (const auto& value : message.value(QStringLiteral("arguments")).toArray()) arguments << value.toString();
  return arguments;
}

QByteArray launchAnswerText(LaunchAnswer answer) {
  switch (answer) {
    case LaunchAnswer::activated: return "activated\n";
    case LaunchAnswer::exiting: return "exiting\n";
    case LaunchAnswer::refused: break;
  }
  return "refused\n";
}

std::optional<LaunchAnswer> launchAnswerOf(const QByteArray& reply) {
  for (const LaunchAnswer answer : {LaunchAnswer::activated, LaunchAnswer::refused, LaunchAnswer::exiting}) {
    if (reply == launchAnswerText(answer)) return answer;
  }
  return std::nullopt;
}

}  // namespace veldra::runner
