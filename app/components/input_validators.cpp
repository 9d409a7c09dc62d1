/*
 * Checks text typed into settings fields against a few shared rules. The host and listen address
 * validators rest on isHostName, which passes anything with a colon to isIpv6, and
 * validateIpMatcher falls back on validateCidr. Nothing is kept between calls except the compiled
 * patterns.
 */
#include "components/input_validators.h"

#include <QHostAddress>
#include <QRegularExpression>

#include "base/cidr.h"

namespace veldra {

namespace {

bool isIpv6(const QString& text) {
  if (text.trimmed() != text || text.contains(QLatin1Char('%'))) return false;
  QHostAddress address;
  // setAddress also accepts IPv4, hence the protocol check.
  return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

}  // namespace

bool isHostName(const QString& text) {
  if (text.contains(QLatin1Char(':'))) return isIpv6(text);
  if (text.isEmpty() || text.size() > 253) return false;
  // A label has 1 to 63 characters: one, up to 61 more, and one. Empty parts fail, so "a..b" and a
  // trailing dot are refused.
  static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?$"));
  for (const QString& part : text.split(QLatin1Char('.'))) {
    if (!label.match(part).hasMatch()) return false;
  }
  return true;
}

std::optional<QString> validatePortRange(const std::optional<QString>& text, const AppLocalizations& l10n) {
  static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})(?:-([0-9]{1,5}))?$"));
  const auto m = pattern.match(text.value_or(QString()));
  bool ok = m.hasMatch();
  // Five digits can still exceed the range: "80-70000" matches the pattern and fails here. A
  // missing second port is captured as empty and skipped.
  for (int i = 1; ok && i <= 2; ++i) {
    if (!m.captured(i).isEmpty() && m.captured(i).toInt() > 65535) ok = false;
  }
  if (ok) return std::nullopt;
  return l10n.invalidPortRangeContent();
}

std::optional<QString> validateListenAddress(const std::optional<QString>& text, const AppLocalizations& l10n) {
  const QString value = text.value_or(QString());
  const auto invalid = [&] { return std::optional<QString>(l10n.invalidListenContent()); };
  // "[::1]:8080" splits into "[::1]" and "8080". "::1:8080" is refused, because its host part has
  // colons but no brackets.
  const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
  if (colon < 0) return invalid();
  const QString host = value.left(colon);
  const QString port = value.mid(colon + 1);
  bool hostOk = host.isEmpty();
  if (!hostOk && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) && host.size() > 2) {
    hostOk = isIpv6(host.mid(1, host.size() - 2));
  } else if (!hostOk && !host.contains(QLatin1Char(':'))) {
    hostOk = isHostName(host);
  }
  static const QRegularExpression portPattern(QStringLiteral("^[0-9]{1,5}$"));
  const bool portOk = portPattern.match(port).hasMatch() && port.toInt() >= 1 && port.toInt() <= 65535;
  if (hostOk && portOk) return std::nullopt;
  return invalid();
}

std::optional<QString> validateCidr(const std::optional<QString>& text, const AppLocalizations& l10n) {
  if (isCidr(text.value_or(QString()))) return std::nullopt;
  return l10n.invalidCidrContent();
}

std::optional<QString> validateHost(const std::optional<QString>& text, const AppLocalizations& l10n) {
  if (isHostName(text.value_or(QString()))) return std::nullopt;
  return l10n.invalidHostContent();
}

std::optional<QString> validateIpMatcher(const std::optional<QString>& text, const AppLocalizations& l10n) {
  // Lower case serves the prefix test only; the CIDR check gets the text as typed.
  const QString lower = text.value_or(QString()).toLower();
  if (lower.startsWith(QLatin1String("geoip:")) || lower.startsWith(QLatin1String("rule-set:"))) return std::nullopt;
  return validateCidr(text, l10n);
}

}  // namespace veldra
