#pragma once
// The app update check: asks the panel, for the signed-in user, whether a newer build than
// the installed one is published, with its download address and release notes.

#include <QString>
#include <QUrl>

#include <optional>

#include <qcoro/qcorotask.h>

namespace veldra {

class ZAvedoController;

struct ZAvedoAppUpdate {
  QString version;
  QUrl downloadUri;
  std::optional<QString> releaseNotes;
  bool operator==(const ZAvedoAppUpdate&) const = default;
};

// "windows", "macos", "android" or "linux": the platform the panel publishes builds for.
QString zavedoPlatform();
bool zavedoNewerVersion(const QString& candidate, const QString& installed);
// The token of a subscription address ("/s/<token>" or a single "token" query value).
std::optional<QString> zavedoSubscriptionToken(const QString& address);

// None without a signed-in session of the configured panel or on a platform without builds;
// fails with ZAvedoException of kind network (time-out, no answer) or response (anything
// else), or the panel API's kind without its message.
QCoro::Task<std::optional<ZAvedoAppUpdate>> checkZAvedoAppUpdate(ZAvedoController& controller, QString installedVersion,
                                                                 QString platform = zavedoPlatform());

}  // namespace veldra
