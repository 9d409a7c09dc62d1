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

// Characters that draw nothing though they are letters or marks: the combining grapheme joiner
// and the Hangul fillers.
bool drawsBlank(char32_t code) {
  return code == 0x034F || code == 0x115F || code == 0x1160 || code == 0x3164 || code == 0xFFA0;
}

QString displayedInstallAddress(const QString& url) {
  QString shown;
  shown.reserve(url.size());
  for (const char32_t code : url.toUcs4()) {
    // Built by hand: the UTF-32 decoding of QString::fromUcs4 takes a U+FEFF for a byte order
    // mark and drops it.
    QString one;
    if (QChar::requiresSurrogates(code)) {
      one = QString{QChar(QChar::highSurrogate(code))} + QChar(QChar::lowSurrogate(code));
    } else {
      one = QChar(static_cast<char16_t>(code));
    }
    if (drawsBlank(code)) {
      for (const char byte : one.toUtf8()) {
        shown += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
      }
      continue;
    }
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
    ++dropped_;  // told once, when delivering starts: a flood of links would flood the log
  }
  held_.push_back(link);
}

void DeepLinkInbox::startDelivering() {
  delivering_ = true;
  if (dropped_ > 0) {
    logInfo(QStringLiteral("%1 links handed over before start-up were dropped: too many were waiting").arg(dropped_));
    dropped_ = 0;
  }
  auto held = std::move(held_);
  held_.clear();
  for (const QUrl& link : held) appLinkStream().publish(link);
}

}  // namespace veldra::shell
