/*
 * Recognises, rewrites and masks short texts, and reports input it cannot use as an empty string,
 * an empty optional, false or the text unchanged. Web addresses go through Qt's strict parser
 * first and get a second try with bare "@" signs escaped; masking starts from the tolerant parser
 * and falls back to cutting the text by hand. Unique labels build on the first-usable-text helper.
 * The functions share no changing state, so they can be called in any order.
 */
#include "base/text_utils.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "base/common_print.h"

namespace veldra {

QString takeFirstValid(const std::optional<QString>& first, const std::vector<std::optional<QString>>& others) {
  if (first && !first->trimmed().isEmpty()) return first->trimmed();
  for (const auto& o : others) {
    if (o && !o->trimmed().isEmpty()) return o->trimmed();
  }
  return {};
}

namespace {

std::optional<QUrl> parseWithBareAtInUserInfo(const QString& text) {
  const auto sep = text.indexOf(QStringLiteral("://"));
  if (sep < 0) return std::nullopt;
  const qsizetype start = sep + 3;
  qsizetype end = text.size();
  for (qsizetype i = start; i < text.size(); ++i) {
    const QChar c = text[i];
    // The authority stops at the first of these, so an "@" in a path, query or fragment is never
    // taken for the separator.
    if (c == '/' || c == '?' || c == '#') {
      end = i;
      break;
    }
  }
  const QString authority = text.mid(start, end - start);
  const auto lastAt = authority.lastIndexOf('@');
  // -1 means there is no user information and 0 means it is empty; either way nothing can be
  // escaped.
  if (lastAt <= 0) return std::nullopt;
  QString fixed = authority.left(lastAt);
  fixed.replace('@', QStringLiteral("%40"));
  const QString rebuilt = text.left(start) + fixed + authority.mid(lastAt) + text.mid(end);
  // Strict again: only the "@" signs were repaired, so an address with another mistake still gives
  // nothing.
  QUrl url(rebuilt, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

bool isWeb(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return (scheme == "http" || scheme == "https" || scheme == "ftp") && !url.host().isEmpty();
}

}  // namespace

std::optional<QUrl> webUri(const QString& text) {
  QUrl url(text, QUrl::StrictMode);
  std::optional<QUrl> parsed;
  if (url.isValid()) {
    parsed = url;
  } else {
    parsed = parseWithBareAtInUserInfo(text);
  }
  if (!parsed || !isWeb(*parsed)) return std::nullopt;
  return parsed;
}

QString toMd5(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

std::variant<QString, QStringList> splitByMultipleSeparators(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[, ;]+"));
  const QStringList pieces = text.split(separators, Qt::SkipEmptyParts);
  // A single piece is not returned in its split form: "a," gives the text "a," with its comma,
  // while "a, b;c" gives the list a, b, c.
  if (pieces.size() >= 2) return pieces;
  return text;
}

// QString::left returns the whole string for a negative count, so the clamp makes a negative count
// give an empty string.
QString take(const QString& text, qsizetype count) { return text.left(std::max<qsizetype>(count, 0)); }

QString fileStem(const QString& text) {
  const auto dot = text.lastIndexOf('.');
  if (dot <= 0) return text;
  return text.left(dot);
}

QString urlFileName(const QString& text) {
  const QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid()) return {};
  const QStringList segments = url.path().split('/', Qt::SkipEmptyParts);
  return segments.isEmpty() ? QString() : segments.last();
}

QString countryFlagEmoji(const QString& text) {
  const QString upper = text.toUpper();
  if (upper.size() != 2) return text;
  QString out;
  for (const QChar c : upper) {
    if (c < 'A' || c > 'Z') return text;
    // The offset maps "A" (65) to 127462, which is U+1F1E6, the first regional indicator. "de"
    // becomes 127465 and 127466, a pair that fonts may draw as one flag.
    const char32_t cp = static_cast<char32_t>(c.unicode()) + 127397;
    out += QString::fromUcs4(&cp, 1);
  }
  return out;
}

bool isShareLink(const QString& text) {
  static const QStringList schemes = {"hysteria", "hysteria2", "hy2",  "hysteria2+realm", "hy2+realm", "tuic",
                                      "trojan",   "vless",     "vmess", "ss",             "ssr",       "socks",
                                      "socks5",   "socks5h",   "anytls", "mierus"};
  const auto sep = text.indexOf(QStringLiteral("://"));
  if (sep <= 0 || sep + 3 >= text.size()) return false;
  if (text.contains('\n') || text.contains('\r')) return false;
  return schemes.contains(text.left(sep).toLower());
}

bool isSvg(const QString& text) {
  if (text.startsWith(QStringLiteral("data:"))) return text.startsWith(QStringLiteral("data:image/svg+xml"));
  const QUrl url(text, QUrl::TolerantMode);
  const QString path = url.isValid() ? url.path() : text;
  return path.toLower().endsWith(QStringLiteral(".svg"));
}

std::optional<QByteArray> getBase64(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("base64,(.*)"));
  const auto match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QString payload = match.captured(1);
  if (payload.isEmpty()) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // A remainder of one character holds just 6 bits, too few for a byte, so such a length is
  // refused even if the decoder returned data.
  if (!decoded || payload.size() % 4 == 1) {
    logDebug(QStringLiteral("invalid base64 data ") + "the payload is not valid Base64");
    return std::nullopt;
  }
  return *decoded;
}

namespace {
// For an address Qt cannot read (a password holding "@", a space): the scheme and a host
// that looks like one are kept, everything else is masked.
QString redactedUnreadableUrl(const QString& text, qsizetype separator) {
  const QString scheme = text.left(separator);
  const QString rest = text.mid(separator + 3);
  const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
  const QString afterUser = at < 0 ? rest : rest.mid(at + 1);
  qsizetype end = 0;
  while (end < afterUser.size() && !QStringLiteral("/?#").contains(afterUser[end])) ++end;
  const QString host = afterUser.left(end);
  static const QRegularExpression hostLike(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9.-]+)(:[0-9]{1,5})?$"));
  QString out = scheme + QStringLiteral("://");
  if (at >= 0) out += QStringLiteral("***@");
  // Text that does not look like a host could be a piece of the password, so it is masked as well.
  if (host.isEmpty() || !hostLike.match(host).hasMatch()) return out + QStringLiteral("***");
  out += host;
  if (end < afterUser.size()) out += QStringLiteral("/***");
  return out;
}
}  // namespace

QString redactedUrl(const QString& text) {
  static const QRegularExpression schemeLike(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
  const qsizetype separator = text.indexOf(QStringLiteral("://"));
  const bool address = separator > 0 && schemeLike.match(text.left(separator)).hasMatch();
  QUrl url(text, QUrl::TolerantMode);
  const bool readable = url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
  // More than one "@" before the path is a password Qt splits in the wrong place.
  const bool ambiguous = address && text.mid(separator + 3).section(QLatin1Char('/'), 0, 0).count(QLatin1Char('@')) > 1;
  if (address && (!readable || ambiguous)) return redactedUnreadableUrl(text, separator);
  if (!readable) return text;
  // Each part is masked only if present, so the result does not gain a "?" or "#" the address
  // never had.
  if (!url.userInfo().isEmpty()) url.setUserInfo(QStringLiteral("***"));
  if (url.hasQuery()) url.setQuery(QStringLiteral("***"));
  if (url.hasFragment()) url.setFragment(QStringLiteral("***"));
  return url.toString();
}

QString uniqueLabelFor(const QString& label, const QString& fallback, const std::function<bool(const QString&)>& isTaken) {
  constexpr qsizetype maxLength = 64;
  // Trimmed again after the cut, because cutting at 64 may leave a space at the end.
  QString base = takeFirstValid(label.trimmed(), {fallback}).left(maxLength).trimmed();
  if (!isTaken(base)) return base;
  // At most nine digits, so the number fits qint64 with room to count up. A longer one stays part
  // of the name and gets a new counter behind it.
  static const QRegularExpression counter(QStringLiteral("\\((\\d{1,9})\\)$"));
  qint64 number = 0;
  const auto match = counter.match(base);
  if (match.hasMatch()) {
    number = match.captured(1).toLongLong();
    // The old counter is removed so that it is raised, not stacked: a taken "Home(2)" leads to
    // "Home(3)".
    base = base.left(match.capturedStart(0));
  }
  while (true) {
    ++number;
    const QString suffix = "(" + QString::number(number) + ")";
    // The stem gives way to the counter: 64 characters with "(1)" keep 61. The width is worked out
    // anew each round, as "(10)" needs one more. The loop ends only when isTaken returns false.
    const QString stem = base.size() > maxLength - suffix.size() ? base.left(maxLength - suffix.size()) : base;
    const QString candidate = stem + suffix;
    if (!isTaken(candidate)) return candidate;
  }
}

bool isAgeSecretKey(const QString& text) {
  const QString key = text.trimmed();
  // Bech32 forbids mixed case, so this must be checked before the key is folded to lower case.
  if (key != key.toUpper() && key != key.toLower()) return false;
  const QByteArray lower = key.toLower().toLatin1();
  static const QByteArray kPrefix("age-secret-key-");
  static const QByteArray kCharset("qpzry9x8gf2tvdw0s3jn54khce6mua7l");
  // The character set has no "1", so in a well-formed key the last one is the separator, right
  // after the 15-character prefix.
  const qsizetype sep = lower.lastIndexOf('1');
  if (sep != kPrefix.size() || !lower.startsWith(kPrefix)) return false;
  // 32 bytes are 52 five-bit groups, then six of checksum.
  const QByteArray body = lower.mid(sep + 1);
  if (body.size() != 52 + 6) return false;
  std::vector<quint32> values;
  // The checksum also covers the prefix, spread out as the high bits of each character, a zero,
  // then the low five bits.
  for (char c : kPrefix) values.push_back(quint32(uchar(c)) >> 5);
  values.push_back(0);
  for (char c : kPrefix) values.push_back(quint32(uchar(c)) & 31);
  for (char c : body) {
    const qsizetype at = kCharset.indexOf(c);
    if (at < 0) return false;
    values.push_back(quint32(at));
  }
  static constexpr quint32 kGenerator[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
  quint32 check = 1;
  for (quint32 v : values) {
    const quint32 top = check >> 25;
    check = ((check & 0x1ffffff) << 5) ^ v;
    for (int i = 0; i < 5; ++i)
      if ((top >> i) & 1) check ^= kGenerator[i];
  }
  if (check != 1) return false;
  // The last data group carries 4 bits of padding, which must be zero.
  return (values[values.size() - 7] & 0xF) == 0;
}

}  // namespace veldra
