#pragma once
// The application's URL schemes: registered with the desktop at every start (the own scheme
// always, the shared ones only where no other program handles them), install links read
// for their subscription address, and profile addresses picked out of decoded QR codes.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

#include "base/completion.h"
#include "lifetime/lifetime.h"

namespace veldra {

// The own scheme first, then the shared ones.
inline const QStringList kUrlSchemes{QStringLiteral("veldra"), QStringLiteral("clash"), QStringLiteral("clashmeta"),
                                     QStringLiteral("corvane")};

struct ProtocolRegistrationPlan {
  QString scheme;
  QString executable;
  QString protocolKey() const { return QStringLiteral("Software\\Classes\\") + scheme; }
  QString command() const { return QLatin1Char('"') + executable + QStringLiteral("\" \"%1\""); }
};

class Protocol {
 public:
  static Protocol& instance();
  // Registers every scheme with the desktop; a failure is logged per scheme.
  void registerWindows();
  // The executable the handlers start (the running program unless a test says otherwise).
  std::function<QString()> executable;
};

// Incoming links (launch arguments handed over by later starts, and this start's own).
Broadcast<QUrl>& appLinkStream();

class LinkManager {
 public:
  static LinkManager& instance();
  // (Re)starts listening; the callback receives the address of each install link.
  void initAppLinksListen(std::function<void(const QString& url)> onInstallUrl);
  void destroy() { subscription_.reset(); }

 private:
  Subscription subscription_;
};

// The `url` query value of an install link (host "install-config"), trimmed; none otherwise.
std::optional<QString> installConfigUrl(const QUrl& uri);
// The first usable profile address among decoded QR texts (each may be none).
std::optional<QString> profileUrlFromQrCodes(const QList<std::optional<QString>>& texts);

}  // namespace veldra
