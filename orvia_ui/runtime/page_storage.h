#pragma once
// Values a page keeps for the views inside it (scroll offsets): a bucket published below the
// page's host, where a view built again within the same page reads back what the view before
// it left under the same key. The bucket lives as long as it is published. UI thread only.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace orvia {

class PageStorageBucket {
 public:
  void write(const QString& key, double value) { values_.insert(key, value); }
  std::optional<double> read(const QString& key) const {
    auto it = values_.constFind(key);
    return it == values_.constEnd() ? std::nullopt : std::optional<double>(*it);
  }

 private:
  QHash<QString, double> values_;
};

struct PageStorage {
  // Publishes a new bucket below `host` (a page); a bucket already there stays.
  static void provide(QWidget* host);
  // The nearest bucket above `widget`, or nullptr.
  static PageStorageBucket* of(const QWidget* widget);
};

}  // namespace orvia
