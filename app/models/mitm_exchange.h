#pragma once
// HTTP exchanges that the core captured on one connection ("mitm.exchanges",
// "mitm.exchange", "mitm.body"). Read from the core only; the writers emit every key.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "base/json.h"
#include "base/text_form.h"

namespace veldra {

// A side's headers as the core reported them: each name (its case kept) with its values, in
// the core's order, which every export keeps.
using HeaderMap = QList<QPair<QString, QStringList>>;

struct MitmAction {
  QString kind;
  QString phase;
  QString detail;
  bool operator==(const MitmAction&) const = default;
  static MitmAction fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("MitmAction").field("kind", kind).field("phase", phase).field("detail", detail).str();
  }
};

struct MitmExchangeSummary {
  qint64 id = 0;
  QDateTime start;
  bool pending = false;
  qint64 duration = 0;
  QString method;
  QString url;
  qint64 status = 0;
  qint64 requestSize = 0;
  qint64 responseSize = 0;
  QString error;
  bool operator==(const MitmExchangeSummary&) const = default;
  static MitmExchangeSummary fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct MitmExchangeList {
  bool capturing = false;
  std::optional<QDateTime> since;
  std::vector<MitmExchangeSummary> exchanges;
  bool closed = false;
  bool operator==(const MitmExchangeList&) const = default;
  static MitmExchangeList fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct MitmExchange {
  qint64 id = 0;
  QDateTime start;
  bool pending = false;
  qint64 duration = 0;
  qint64 ttfb = 0;
  QString method;
  QString url;
  QString originalUrl;
  QString proto;
  qint64 status = 0;
  qint64 requestSize = 0;
  qint64 responseSize = 0;
  QString error;
  QString connection;
  HeaderMap requestHeader;
  HeaderMap responseHeader;
  std::vector<MitmAction> actions;
  bool operator==(const MitmExchange&) const = default;
  static MitmExchange fromJson(const Json& j);
  Json toJson() const;
  QString toString() const;
};

struct MitmBody {
  QString data;  // standard Base64
  bool truncated = false;
  QString encoding;
  bool operator==(const MitmBody&) const = default;
  static MitmBody fromJson(const Json& j);
  Json toJson() const;
  QString toString() const {
    return TextForm("MitmBody")
        .field("data", QStringLiteral("<%1 chars>").arg(data.size()))
        .field("truncated", truncated)
        .field("encoding", encoding)
        .str();
  }
};

}  // namespace veldra
