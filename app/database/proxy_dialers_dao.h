#pragma once
// The proxy dialers table (a custom proxy's dialer per profile): its row record, access
// object and conversions.

#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "database/database.h"
#include "database/selectable.h"
#include "models/custom_proxy.h"

namespace veldra {

struct RawProxyDialer {
  std::int64_t profileId = 0;
  std::int64_t proxyId = 0;
  QString target;
  bool operator==(const RawProxyDialer&) const = default;
};

class ProxyDialersDao {
 public:
  explicit ProxyDialersDao(Database& db) : db_(db) {}
  Selectable<RawProxyDialer> query(std::int64_t profileId);
  void setProfileDialersWithBatch(std::int64_t profileId, Batch& batch,
                                  std::vector<std::pair<std::int64_t, QString>> dialers);
  QCoro::Task<void> set(std::int64_t profileId, std::int64_t proxyId, std::optional<QString> target);
  QCoro::Task<std::map<std::int64_t, QSet<QString>>> targetsNaming(QSet<QString> names);
  QCoro::Task<int> renameTarget(std::int64_t profileId, QString newName, QString oldName);
  static int renameTarget(Session& s, std::int64_t profileId, const QString& newName, const QString& oldName);

 private:
  Database& db_;
};

ProxyDialer toProxyDialer(const RawProxyDialer& row);
RawProxyDialer toCompanion(const ProxyDialer& dialer);

}  // namespace veldra
