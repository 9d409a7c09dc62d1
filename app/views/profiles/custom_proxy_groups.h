#pragma once
// The proxy groups of a custom profile below the editor's overview: one row per group in the
// user's order with icon, name, type and issues; add, edit (in a nested form sheet), duplicate,
// delete, select several, and reorder in sort mode. Every change goes through the profile's
// group collection.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "models/clash_config.h"
#include "models/proxy_group.h"
#include "state/container/provider.h"

namespace orvia {
class InlineWidgetList;
}

namespace veldra {

// ---- Rules, open for tests ----

// The copy's name: the name without a trailing "-NN…" (two digits or more), then "-01",
// "-02", … (at least two digits), the first not in `taken`.
QString duplicateGroupName(const QString& name, const QSet<QString>& taken);
// Copies (fresh ids, free numbered names) of the groups with these ids, keyed by their source.
// Names in use: the built-in policies, the profile's local proxies and every group.
QHash<qint64, ProxyGroup> proxyGroupCopies(const QList<ProxyGroup>& groups, const std::optional<CustomProfileData>& data,
                                           const QSet<qint64>& ids);

// ---- Widgets ----

class CustomProxyGroupsSection : public QWidget {
 public:
  CustomProxyGroupsSection(state::Container& container, qint64 profileId, QWidget* parent = nullptr);
  ~CustomProxyGroupsSection() override;

  // Selected ids that still belong to a group.
  QSet<qint64> selection() const;
  bool sorting() const { return sorting_; }
  int rowCount() const;
  orvia::InlineWidgetList* list() const { return list_; }

  void handleAddOrUpdate(std::optional<ProxyGroup> group = std::nullopt);
  void handleDuplicate(const QSet<qint64>& ids);
  QCoro::Task<void> handleDelete(QSet<qint64> ids, QString question);
  void handleReorder(int from, int to);
  void handleSelectAll();
  void handleToggleSelected(qint64 id);
  void toggleSorting();
  // The back action: clears selection and sort mode; false when there was nothing to clear.
  bool handleBack();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QList<ProxyGroup> groups() const;
  state::Container& container_;
  qint64 profileId_;
  QSet<qint64> selection_;
  bool sorting_ = false;
  QWidget* content_ = nullptr;
  orvia::InlineWidgetList* list_ = nullptr;
  std::unique_ptr<QObject> guard_;
  std::optional<QList<ProxyGroup>> shownGroups_;
  CustomProfileIssues shownIssues_;
  std::optional<std::pair<QSet<qint64>, bool>> shownMode_;
  Lifetime lifetime_;
};

}  // namespace veldra
