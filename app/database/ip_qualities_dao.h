#pragma once
// Access object of the IP-quality cache: one lookup result per address with its time.

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

#include "database/database.h"
#include "models/network_probe.h"

namespace veldra {

struct IpQualityRecord {
  QString ip;
  IpQuality quality;
  QDateTime checkedAt;
  bool operator==(const IpQualityRecord&) const = default;
};

QString writeIpQuality(const IpQuality& quality);
IpQuality readIpQuality(const QString& text);  // throws on anything but a readable result

class IpQualitiesDao {
 public:
  explicit IpQualitiesDao(Database& db) : db_(db) {}
  // Stores the result and drops every one that is no longer fresh, in one transaction.
  QCoro::Task<void> put(IpQuality quality, QDateTime checkedAt, std::chrono::seconds maxAge);
  QCoro::Task<std::optional<IpQualityRecord>> fresh(QString ip, std::chrono::seconds maxAge);
  // Whole-second bounds of a fresh check_at, both included: now minus maxAge to now.
  static std::pair<std::int64_t, std::int64_t> checkedWithin(std::chrono::seconds maxAge);

 private:
  Database& db_;
};

}  // namespace veldra
