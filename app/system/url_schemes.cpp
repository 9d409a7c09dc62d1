/*
 * Registers the URL schemes with the desktop and passes incoming links on. A link sent to
 * appLinkStream() reaches the callback of initAppLinksListen() only when installConfigUrl() finds
 * an address in it, and profileUrlFromQrCodes() uses the same extraction for links read from QR
 * codes.
 */
#include "system/url_schemes.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <stdexcept>

#include "base/common_print.h"
#include "base/text_utils.h"
#include "system/url_schemes_platform.h"

namespace veldra {

Protocol& Protocol::instance() {
  static Protocol protocol;
  return protocol;
}

void Protocol::registerWindows() {
  const QString exe = executable ? executable() : QCoreApplication::applicationFilePath();
  for (const QString& scheme : kUrlSchemes) {
    // Caught inside the loop, so one scheme that fails does not keep the others from being
    // registered.
    try {
      const std::string name = scheme.toStdString();
      // The first scheme is the program's own and is written on each call, so it follows an
      // executable that has moved.
      if (scheme != kUrlSchemes.front() && platform::hasUrlSchemeHandler(name)) continue;
      const ProtocolRegistrationPlan plan{scheme, exe};
      platform::registerUrlSchemeHandler(name, plan.protocolKey().toStdString(), plan.command().toStdString(),
                                         exe.toStdString());
    } catch (const std::exception& e) {
      logInfo(QStringLiteral("Windows protocol registration failed for ") + scheme + QStringLiteral(": ") +
              QString::fromUtf8(e.what()));
    }
  }
}

Broadcast<QUrl>& appLinkStream() {
  static Broadcast<QUrl> stream;
  return stream;
}

LinkManager& LinkManager::instance() {
  static LinkManager manager;
  return manager;
}

void LinkManager::initAppLinksListen(std::function<void(const QString& url)> onInstallUrl) {
  // Drops the earlier subscription first, so a second call replaces the callback instead of adding
  // another.
  destroy();
  subscription_ = appLinkStream().subscribe([onInstallUrl = std::move(onInstallUrl)](const QUrl& uri) {
    // Subscription addresses carry tokens: the log shows the link without its query.
    logInfo(QStringLiteral("onAppLink: ") + redactedUrl(uri.toString()));
    if (const auto url = installConfigUrl(uri)) onInstallUrl(*url);
  });
}

std::optional<QString> installConfigUrl(const QUrl& uri) {
  if (uri.host() != QLatin1String("install-config")) return std::nullopt;
  const QUrlQuery query(uri);
  if (!query.hasQueryItem(QStringLiteral("url"))) return std::nullopt;
  // Percent-encoding is undone here: a value of "a%2Fb" comes back as "a/b".
  const QString url = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
  if (url.isEmpty()) return std::nullopt;
  return url;
}

std::optional<QString> profileUrlFromQrCodes(const QList<std::optional<QString>>& texts) {
  for (const auto& raw : texts) {
    if (!raw) continue;
    const QString text = raw->trimmed();
    if (text.isEmpty()) continue;
    if (webUri(text) || isShareLink(text)) return text;
    const QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid() || !kUrlSchemes.contains(uri.scheme())) continue;
    // The address inside must itself be a web address; if not, the search goes on with the next
    // code.
    if (const auto inner = installConfigUrl(uri); inner && webUri(*inner)) return *inner;
  }
  return std::nullopt;
}

}  // namespace veldra
