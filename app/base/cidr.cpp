#include "base/cidr.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <vector>

#include "base/async.h"

namespace veldra {

namespace {

using U128 = unsigned __int128;
constexpr U128 kMax128 = ~U128(0);

struct Range {
  U128 start;
  U128 end;  // inclusive
};

struct Parsed {
  int width;
  Range range;
};

U128 familyMax(int width) { return width == 128 ? kMax128 : ((U128(1) << width) - 1); }

// Ones in the low `bits` bits.
U128 lowMask(int bits) { return bits >= 128 ? kMax128 : ((U128(1) << bits) - 1); }

int trailingZeros(U128 v, int width) {
  if (v == 0) return width;
  const auto low = static_cast<quint64>(v);
  if (low != 0) return std::countr_zero(low);
  return 64 + std::countr_zero(static_cast<quint64>(v >> 64));
}

int bitLength(U128 v) {
  const auto high = static_cast<quint64>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<quint64>(v));
}

std::optional<Parsed> parseCidr(const QString& text) {
  const auto slash = text.indexOf(QLatin1Char('/'));
  if (slash < 0) return std::nullopt;
  const QString addressText = text.left(slash).trimmed();
  bool ok = false;
  const int prefix = text.mid(slash + 1).trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  QHostAddress address;
  if (!address.setAddress(addressText)) return std::nullopt;
  U128 value = 0;
  int width = 0;
  if (address.protocol() == QAbstractSocket::IPv4Protocol && !addressText.contains(QLatin1Char(':'))) {
    // Dotted decimal only, as isCidr: QHostAddress also takes the inet_aton forms, which
    // read "010" as octal and "0x7f" as hexadecimal.
    const QStringList parts = addressText.split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    for (const QString& part : parts) {
      if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == u'0')) return std::nullopt;
      for (const QChar c : part) {
        if (c < u'0' || c > u'9') return std::nullopt;
      }
    }
    width = 32;
    value = address.toIPv4Address();
  } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
    width = 128;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 0; i < 16; ++i) value = (value << 8) | bytes[i];
  } else {
    return std::nullopt;
  }
  if (prefix < 0 || prefix > width) return std::nullopt;
  const U128 host = lowMask(width - prefix);
  const U128 start = value & ~host & familyMax(width);
  return Parsed{width, Range{start, start | host}};
}

std::vector<Range> mergeRanges(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  std::vector<Range> out;
  for (const auto& r : ranges) {
    // Overlapping or directly adjacent; start - 1 avoids end + 1 overflowing at the top.
    if (!out.empty() && (r.start == 0 || r.start - 1 <= out.back().end)) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<Range> subtractRanges(const std::vector<Range>& include, const std::vector<Range>& exclude) {
  std::vector<Range> out;
  std::size_t j = 0;
  for (const auto& [s, e] : include) {
    while (j < exclude.size() && exclude[j].end < s) ++j;
    U128 cur = s;
    bool exhausted = false;  // cur moved past e (possibly past the top of the family)
    for (std::size_t k = j; k < exclude.size(); ++k) {
      const auto& x = exclude[k];
      if (x.start > e) break;
      if (x.start > cur) out.push_back({cur, x.start - 1});
      if (x.end >= e) {
        exhausted = true;
        break;
      }
      cur = std::max(cur, x.end + 1);
    }
    if (!exhausted) out.push_back({cur, e});
  }
  return out;
}

QString formatAddress(int width, U128 value) {
  if (width == 32) return QHostAddress(static_cast<quint32>(value)).toString();
  Q_IPV6ADDR bytes;
  for (int i = 15; i >= 0; --i) {
    bytes[i] = static_cast<quint8>(value & 0xff);
    value >>= 8;
  }
  return QHostAddress(bytes).toString();
}

void appendBlocks(int width, const Range& range, QStringList& out) {
  U128 cur = range.start;
  while (true) {
    const U128 remainingMinusOne = range.end - cur;
    const int size = remainingMinusOne == kMax128 ? 128 : bitLength(remainingMinusOne + 1) - 1;
    const int n = std::min(trailingZeros(cur, width), size);
    out << formatAddress(width, cur) + QLatin1Char('/') + QString::number(width - n);
    const U128 blockLast = cur + lowMask(n);
    if (blockLast >= range.end) break;
    cur = blockLast + 1;
  }
}

}  // namespace

const QStringList& privateRouteRanges() {
  static const QStringList ranges{"0.0.0.0/8",      "10.0.0.0/8",     "127.0.0.0/8",        "169.254.0.0/16",
                                  "172.16.0.0/12",  "192.168.0.0/16", "224.0.0.0/4",        "255.255.255.255/32",
                                  "fc00::/7",       "fe80::/10",      "ff00::/8"};
  return ranges;
}

QStringList subtractCidrs(const QStringList& include, const QStringList& exclude) {
  auto collect = [](const QStringList& texts, int width) {
    std::vector<Range> out;
    for (const auto& t : texts) {
      if (const auto p = parseCidr(t); p && p->width == width) out.push_back(p->range);
    }
    return out;
  };
  QStringList result;
  for (const int width : {32, 128}) {
    auto included = collect(include, width);
    if (included.empty()) included.push_back({0, familyMax(width)});
    const auto remaining = subtractRanges(mergeRanges(std::move(included)), mergeRanges(collect(exclude, width)));
    for (const auto& r : remaining) appendBlocks(width, r, result);
  }
  return result;
}

QCoro::Task<QStringList> subtractCidrsTask(QStringList include, QStringList exclude) {
  auto job = [include = std::move(include), exclude = std::move(exclude)] { return subtractCidrs(include, exclude); };
  co_return co_await runInWorker(std::move(job));
}

bool isCidr(const QString& text) {
  static const QRegularExpression decimal(QStringLiteral("^(0|[1-9][0-9]{0,2})$"));
  const auto slash = text.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return false;
  const QString address = text.left(slash);
  const QString prefixText = text.mid(slash + 1);
  if (!decimal.match(prefixText).hasMatch()) return false;
  if (address.contains(QLatin1Char('%'))) return false;
  int limit = 0;
  if (address.contains(QLatin1Char(':'))) {
    QHostAddress parsed;
    if (address != address.trimmed() || !parsed.setAddress(address) ||
        parsed.protocol() != QAbstractSocket::IPv6Protocol)
      return false;
    limit = 128;
  } else {
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const auto& p : parts) {
      if (!decimal.match(p).hasMatch() || p.toInt() > 255) return false;
    }
    limit = 32;
  }
  return prefixText.toInt() <= limit;
}

}  // namespace veldra
