#pragma once
// What the panel controller needs of the managed subscription profile: the one ordinary URL
// profile of the proxy client that mirrors the panel's subscription.

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "base/exceptions.h"

namespace veldra {

// A failed sync; `cachedProfileUsable` tells whether the profile in use before still works.
class ZAvedoProfileSyncException : public AppException {
 public:
  ZAvedoProfileSyncException(QString message, bool cachedProfileUsable)
      : AppException(std::move(message)), cachedProfileUsable_(cachedProfileUsable) {}
  bool cachedProfileUsable() const { return cachedProfileUsable_; }

 private:
  bool cachedProfileUsable_;
};

class ZAvedoManagedProfiles {
 public:
  virtual ~ZAvedoManagedProfiles() = default;
  // A fresh id for the managed profile of a new session; nothing is stored.
  virtual qint64 reserveId() = 0;
  virtual bool exists(qint64 profileId) const = 0;
  virtual QCoro::Task<bool> canUseCached(qint64 profileId) = 0;
  // Fails with ZAvedoProfileSyncException.
  virtual QCoro::Task<void> sync(qint64 profileId, QUrl uri, QString name) = 0;
  virtual QCoro::Task<void> remove(qint64 profileId) = 0;
};

}  // namespace veldra
