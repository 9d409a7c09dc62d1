#pragma once
// The proxy and rule providers the running core reports for the current profile: update all,
// and per provider preview, edit (text files), upload a replacement, sync from its source and
// its subscription figures. Everything it changes goes through the runtime actions and the core.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "models/core_messages.h"
#include "orvia_ui/lists/list_row.h"
#include "orvia_ui/popups/popup_menu.h"
#include "state/container/provider.h"

namespace orvia {
class ContextMenuRegion;
class InlineWidgetList;
}

namespace veldra {

class AppLocalizations;

enum class ProviderFileKind { binary, text, ruleSet };

// The kind of a provider's file: no path or unreadable is binary, a missing file text, the
// Zstandard magic a rule set, a zero byte in the first 512 bytes binary, else text.
ProviderFileKind probeProviderFile(const std::optional<QString>& path);
// Strict UTF-8; fails with "This external resource is not a text file".
QString decodeProviderFile(const QByteArray& bytes);

enum class ProviderMenuAction { edit, preview, upload, sync, subscriptionInfo };
std::vector<ProviderMenuAction> providerMenuActions(const ExternalProvider& provider, ProviderFileKind kind, bool hasRemote);
// "3 proxies" / "1 rule" as the row's subtitle without a usage.
QString providerCountText(const ExternalProvider& provider, const AppLocalizations& l10n);

// Checks the text and hands it to the core, then writes it over the provider's file.
QCoro::Task<void> sideLoadProvider(state::Container& container, ExternalProvider provider, QByteArray bytes);

class ProviderItem : public QWidget {
 public:
  ProviderItem(state::Container& container, ExternalProvider provider, QWidget* parent = nullptr);
  ~ProviderItem() override;
  void setProvider(const ExternalProvider& provider);
  const ExternalProvider& provider() const { return provider_; }
  // The item's place in the list's card.
  void setPosition(orvia::ItemPosition position);
  std::optional<orvia::ItemPosition> position() const { return position_; }
  ProviderFileKind fileKind() const { return kind_; }
  bool hasRemote() const { return hasRemote_; }
  bool updating() const { return updating_; }
  std::vector<orvia::PopupMenuItemPtr> menuItems() const;
  void tap();
  void preview();
  void edit();
  QCoro::Task<void> upload();
  QCoro::Task<void> sync();
  QCoro::Task<void> showSubscriptionInfo();
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QCoro::Task<void> probe();
  state::Container& container_;
  ExternalProvider provider_;
  ProviderFileKind kind_ = ProviderFileKind::binary;
  bool hasRemote_ = false;
  bool updating_ = false;
  std::optional<orvia::ItemPosition> position_;
  orvia::ContextMenuRegion* region_ = nullptr;
  Lifetime lifetime_;
  Lifetime watches_;
};

// The list with its header: "External resources" and the update-all action.
class ExternalProvidersList : public QWidget {
 public:
  ExternalProvidersList(state::Container& container, QList<ExternalProvider> providers, QWidget* parent = nullptr);
  ~ExternalProvidersList() override;
  void setProviders(QList<ExternalProvider> providers);
  // The rows built now (those near what the page shows), in order.
  std::vector<ProviderItem*> items() const;
  bool updatingAll() const { return updatingAll_; }
  QCoro::Task<void> updateAll();

 private:
  void rebuildHeader();
  void setRows();
  state::Container& container_;
  QList<ExternalProvider> providers_;
  QWidget* header_ = nullptr;
  orvia::InlineWidgetList* rows_ = nullptr;
  bool updatingAll_ = false;
  Lifetime lifetime_;
};

}  // namespace veldra
