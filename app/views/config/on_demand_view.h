#pragma once
// The on-demand screen: the Wi-Fi networks (SSIDs) on which the proxy pauses by itself, and
// the location permission that reading the Wi-Fi name needs (on Linux none is needed, so the
// button reads "Authorized").
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "enum/wifi_ssid_permission.h"
#include "l10n/app_localizations.h"
#include "state/container/provider.h"

namespace orvia {
class ListHeader;
}

namespace veldra {

class Scaffold;
struct ScaffoldConfig;

inline constexpr int kSsidMaxLength = 32;

// The dialog's check of a typed SSID: empty, or already in the list (other than the edited one).
std::optional<QString> validateSsid(const QString& value, const QStringList& list, const std::optional<QString>& edited,
                                    const AppLocalizations& l10n);
// The list after the dialog returned `value`: without duplicates and without the edited SSID,
// then the value; unchanged when the value is the edited SSID itself.
QStringList ssidsAfterEdit(const QStringList& list, const std::optional<QString>& edited, const QString& value);
// "Select all": everything, or nothing once everything is selected.
QSet<QString> toggledSelectAll(const QSet<QString>& selection, const QStringList& list);
QStringList ssidsAfterDelete(const QStringList& list, const QSet<QString>& selection);

struct OnDemandHooks {
  // The add or edit dialog: title, initial value, validator; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString title, QString value,
                                                     std::function<std::optional<QString>(const QString&)> validator)>
      askSsid;
  // The settings prompt; true when the user chose "Go".
  std::function<QCoro::Task<bool>(QWidget* context)> settingsPrompt;
  std::function<void()> openLocationSettings;
};

class OnDemandView : public QWidget {
 public:
  explicit OnDemandView(state::Container& container, QWidget* parent = nullptr, OnDemandHooks hooks = {});
  ~OnDemandView() override;

  Scaffold* scaffold() const { return scaffold_; }
  QSet<QString> selection() const;
  void setSelection(QSet<QString> selection);
  QString selectionKey() const { return selectionKey_; }
  // The header's actions now shown ("Add", or "Delete" and "Select all").
  QStringList headerActions() const;
  QWidget* listArea() const { return list_; }

  void handleAddOrEdit(std::optional<QString> edited);
  void handleSelectAll();
  void handleDelete();
  void handleReorder(int from, int to);
  void handleAuthorize();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ScaffoldConfig build();
  QWidget* buildList();
  void rebuildList();
  QStringList ssids() const;

  state::Container& container_;
  OnDemandHooks hooks_;
  QString selectionKey_;
  Scaffold* scaffold_ = nullptr;
  QWidget* listSlot_ = nullptr;
  QWidget* list_ = nullptr;
  bool sortable_ = false;
  QStringList headerActions_;
  QWidget* authorizeSlot_ = nullptr;
  Lifetime lifetime_;
};

// The help sheet.
QCoro::Task<void> showOnDemandHelp(QWidget* context);

}  // namespace veldra
