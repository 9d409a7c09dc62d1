#pragma once
// The panel home page: under an app bar with the support and announcements actions, the
// header (failure notice, subscription guidance, help when no node group is usable) above the
// cards the user chose, in a column that drops the network-speed card when the window is too
// short; "Edit dashboard" edits the cards in place. Which cards show also follows the plan's
// status at the dashboard clock's time. Also: the panel's status card naming the selected node.
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "lifetime/lifetime.h"
#include "enum/dashboard_widget.h"
#include "panel/zavedo_subscription.h"
#include "views/zavedo/zavedo_guidance.h"
#include "state/container/provider.h"

namespace veldra {

class CurrentOutboundCard;
class DashboardEditor;
class Scaffold;
class ZAvedoController;
class ZAvedoDashboardColumn;
class ZAvedoNoticeFeed;
class ZAvedoSupportNotification;

// The status card with the panel's wording, naming the selected node ("No node selected"
// without one); its exit row opens the node list.
class ZAvedoCurrentOutboundCard : public QWidget {
 public:
  explicit ZAvedoCurrentOutboundCard(state::Container& container, QWidget* parent = nullptr);
  ~ZAvedoCurrentOutboundCard() override;
  CurrentOutboundCard* card() const { return card_; }
  QString nodeLabel() const { return label_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& container_;
  CurrentOutboundCard* card_ = nullptr;
  QString label_;
  Lifetime lifetime_;
};

// The support action: headset, unread dot, reply preview under it while the page is active.
class ZAvedoSupportAction : public QWidget {
 public:
  ZAvedoSupportAction(state::Container& container, std::shared_ptr<ZAvedoController> controller, QWidget* parent = nullptr);
  ~ZAvedoSupportAction() override;
  ZAvedoSupportNotification* notification() const { return notification_; }

 private:
  void refresh();
  state::Container& container_;
  std::shared_ptr<ZAvedoController> controller_;
  ZAvedoSupportNotification* notification_ = nullptr;
  QWidget* dot_ = nullptr;
  Lifetime lifetime_;
  Lifetime scopes_;
};

// The announcements action: bell, unread dot, opens the announcements page.
class ZAvedoNoticeAction : public QWidget {
 public:
  explicit ZAvedoNoticeAction(state::Container& container, QWidget* parent = nullptr);
  ~ZAvedoNoticeAction() override;
  bool unreadShown() const;

 private:
  void follow(std::shared_ptr<ZAvedoNoticeFeed> feed);
  void show(bool unread);
  state::Container& container_;
  std::shared_ptr<ZAvedoNoticeFeed> feed_;
  QWidget* button_ = nullptr;
  QWidget* dot_ = nullptr;
  Subscription unreadWatch_;
  Lifetime lifetime_;
};

// The cards shown for a chosen list under the rules of the home page.
struct ZAvedoHomeCards {
  std::vector<DashboardWidget> chosen;
  std::vector<DashboardWidget> offered;
  std::vector<DashboardWidget> shown;
  bool lapsed = false;
  bool editing = false;
};
ZAvedoHomeCards zavedoHomeCards(const std::vector<DashboardWidget>& stored, bool adaptive, bool unifiedProxyControl,
                                std::optional<ZAvedoSubscriptionStatus> status, bool editing, bool profileReady, bool running);

class ZAvedoHomePage : public QWidget {
 public:
  explicit ZAvedoHomePage(state::Container& container, QWidget* parent = nullptr);
  ~ZAvedoHomePage() override;

  bool editing() const { return editing_; }
  void setEditing(bool on);
  const std::vector<DashboardWidget>& shownCards() const { return plan_.cards.shown; }
  QWidget* cardWidget(DashboardWidget kind) const;
  ZAvedoSubscriptionGuidance* guidance() const { return guidance_; }
  DashboardEditor* editor() const { return editor_; }
  ZAvedoDashboardColumn* column() const { return column_; }
  Scaffold* scaffold() const { return scaffold_; }
  bool noUsableNodesShown() const { return plan_.noUsable; }
  bool refreshNoticeShown() const { return plan_.notice; }
  bool updateProgressShown() const { return plan_.updating && !plan_.cards.editing; }
  int builds() const { return builds_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Plan {
    ZAvedoHomeCards cards;
    bool notice = false;
    bool noUsable = false;
    bool columnMode = false;
    bool hasController = false;
    bool updating = false;  // an application update is downloading
    bool operator==(const Plan& o) const {
      return cards.shown == o.cards.shown && cards.offered == o.cards.offered && cards.lapsed == o.cards.lapsed &&
             cards.editing == o.cards.editing && notice == o.notice && noUsable == o.noUsable &&
             columnMode == o.columnMode && hasController == o.hasController && updating == o.updating;
    }
  };
  Plan currentPlan() const;
  void refresh();
  void rebuild();
  QWidget* cardOf(DashboardWidget kind);
  // The card of a kind, made on first use and kept for the life of the page (dropped with its
  // controller or texts), so a card keeps its inner state between the column and the editor.
  QWidget* cardFor(DashboardWidget kind);
  // Takes the kept cards out of the content about to go.
  void parkCards();
  void dropCards();
  QWidget* header(QWidget* clockContent);
  QWidget* guidanceFor(QWidget* clockContent);
  void save(const std::vector<DashboardWidget>& list);
  void placeColumn();

  state::Container& container_;
  std::shared_ptr<ZAvedoController> controller_;
  Scaffold* scaffold_ = nullptr;
  QPointer<QWidget> clock_;
  bool editing_ = false;
  Plan plan_;
  bool built_ = false;
  // A change seen while hidden (the gate has taken the page away): built again when shown.
  bool stale_ = false;
  int builds_ = 0;
  DashboardEditor* editor_ = nullptr;
  ZAvedoDashboardColumn* column_ = nullptr;
  QPointer<QWidget> scroll_;
  std::vector<std::pair<DashboardWidget, QPointer<QWidget>>> cards_;
  std::map<DashboardWidget, QPointer<QWidget>> cardKeys_;
  // One guidance for the page's controller, kept across rebuilds: what it already reminded of
  // lives in it.
  QPointer<ZAvedoSubscriptionGuidance> guidance_;
  QWidget* shelf_ = nullptr;  // hidden: holds the kept cards between builds
  Subscription controllerWatch_;
  Subscription statusWatch_;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra
