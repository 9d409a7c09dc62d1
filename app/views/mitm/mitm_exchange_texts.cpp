/*
 * Turns exchange values into short display texts and hexadecimal dump lines, without keeping any
 * state. The dump functions belong together: mitmHexPerLine picks a byte count that fits the page
 * and mitmHexLine writes a line of that count. Both take the offset width from
 * mitmHexOffsetDigits, so the measured and the written length agree.
 */
#include "views/mitm/mitm_exchange_texts.h"

#include <QUrl>

#include <cmath>

#include "l10n/app_localizations.h"

namespace veldra {

QString mitmPathOf(const QString& url) {
  const QUrl u(url);
  if (!u.isValid() || u.authority().isEmpty()) return url;
  QString path = u.path(QUrl::FullyEncoded);
  if (path.isEmpty()) path = QStringLiteral("/");
  if (u.hasQuery()) path += QLatin1Char('?') + u.query(QUrl::FullyEncoded);
  return path;
}

QString mitmMillis(qint64 ms) {
  // Rounds to tenths before formatting: 1,250 ms is 12.5 tenths, rounded to 13, giving "1.3 s".
  if (ms >= 1000) return QString::number(std::round(double(ms) / 100.0) / 10.0, 'f', 1) + QStringLiteral(" s");
  return QString::number(ms) + QStringLiteral(" ms");
}

QString mitmStatusText(const AppLocalizations& l10n, bool pending, qint64 status) {
  if (status != 0) return QString::number(status);
  return pending ? l10n.inProgress() : QString();
}

QString mitmActionLabel(const AppLocalizations& l10n, const MitmAction& action) {
  if (action.kind == u"url-rewrite") return l10n.urlRewrite();
  if (action.kind == u"header-rewrite") return l10n.headerRewrite();
  if (action.kind == u"body-rewrite") return l10n.bodyRewrite();
  if (action.kind == u"map-local") return l10n.mapLocal();
  if (action.kind == u"script") return l10n.script();
  // A kind without a label is shown as it is.
  return action.kind;
}

QString mitmPhaseLabel(const AppLocalizations& l10n, const QString& phase) {
  if (phase == u"request") return l10n.request();
  if (phase == u"response") return l10n.response();
  return phase;
}

int mitmHexOffsetDigits(qint64 length) {
  int digits = 1;
  // Each shift drops one hexadecimal digit: 16,777,216 takes six shifts and gives 7 digits. A
  // negative length counts as 0.
  for (quint64 v = quint64(std::max<qint64>(length, 0)); v >= 16; v >>= 4) ++digits;
  return std::max(6, digits);
}

int mitmHexPerLine(double width, double charWidth, qint64 length) {
  const double available = width - 32;
  const int digits = mitmHexOffsetDigits(length);
  for (const int n : {16, 12, 8}) {
    // Per byte, three characters of hexadecimal and one of text, plus three blanks. With 6 digits,
    // width 600 and characters of 8, 16 bytes need 584 of 568, so 12 are chosen (456).
    if ((digits + 4 * n + 3) * charWidth <= available) return n;
  }
  return 4;
}

QString mitmHexLine(const QByteArray& bytes, qint64 start, int count) {
  static const char* const kDigits = "0123456789abcdef";
  const int digits = mitmHexOffsetDigits(bytes.size());
  QString line;
  line.reserve(digits + 3 + 4 * count);
  line += QString::number(start, 16).rightJustified(digits, QLatin1Char('0'));
  line += QStringLiteral("  ");
  const qint64 size = bytes.size();
  for (int i = 0; i < count; ++i) {
    const qint64 at = start + i;
    if (at < size) {
      const auto b = static_cast<unsigned char>(bytes[at]);
      line += QLatin1Char(kDigits[b >> 4]);
      line += QLatin1Char(kDigits[b & 15]);
      line += QLatin1Char(' ');
    } else {
      line += QStringLiteral("   ");
    }
  }
  line += QLatin1Char(' ');
  // Stops at the last byte; the padding above already keeps a short line's text in its column.
  for (int i = 0; i < count && start + i < size; ++i) {
    const auto b = static_cast<unsigned char>(bytes[start + i]);
    line += (b >= 32 && b <= 126) ? QLatin1Char(char(b)) : QLatin1Char('.');
  }
  return line;
}

}  // namespace veldra
