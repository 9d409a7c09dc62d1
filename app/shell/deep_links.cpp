#include "shell/deep_links.h"

#include "base/common_print.h"
#include "system/url_schemes.h"

namespace veldra::shell {

namespace {

bool isOwnScheme(const QUrl& link) { return kUrlSchemes.contains(link.scheme().toLower()); }

}  // namespace

std::optional<QString> acceptedInstallUrl(const QUrl& link) {
  if (!link.isValid() || !isOwnScheme(link)) return std::nullopt;
  const auto url = installConfigUrl(link);
  if (!url) return std::nullopt;
  return acceptedInstallAddress(*url);
}

std::optional<QString> acceptedInstallAddress(const QString& url) {
  for (const QChar c : url) {
    if (c.category() == QChar::Other_Control) return std::nullopt;  // NUL, line breaks, escapes
  }
  const QUrl address(url, QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty()) return std::nullopt;
  return url;
}

QString displayedInstallAddress(const QString& url) {
  QString shown;
  shown.reserve(url.size());
  for (const char32_t code : url.toUcs4()) {
    const QString one = QString::fromUcs4(&code, 1);
    switch (QChar::category(code)) {
      case QChar::Other_Control:
      case QChar::Other_Format:  // among them the bidirectional overrides and isolates
      case QChar::Other_Surrogate:
      case QChar::Separator_Line:
      case QChar::Separator_Paragraph:
        for (const char byte : one.toUtf8()) {
          shown += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
        }
        break;
      default:
        shown += one;
    }
  }
  return shown;
}

DeepLinkInbox& DeepLinkInbox::instance() {
  static DeepLinkInbox inbox;
  return inbox;
}

void DeepLinkInbox::receiveArguments(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    const QUrl link(argument.trimmed(), QUrl::StrictMode);
    if (link.isValid() && isOwnScheme(link)) receive(link);
  }
}

void DeepLinkInbox::receive(const QUrl& link) {
  if (!isOwnScheme(link)) return;
  if (delivering_) {
    appLinkStream().publish(link);
    return;
  }
  if (held_.size() >= kMaxHeld) {
    held_.erase(held_.begin());
    logInfo(QStringLiteral("a link handed over before start-up was dropped: too many were waiting"));
  }
  held_.push_back(link);
}

void DeepLinkInbox::startDelivering() {
  delivering_ = true;
  auto held = std::move(held_);
  held_.clear();
  for (const QUrl& link : held) appLinkStream().publish(link);
}

}  // namespace veldra::shell
