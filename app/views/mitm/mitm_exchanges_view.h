#pragma once
// The captured exchanges of one intercepted connection (the "HTTP requests" tab of the
// connection detail) and the page of one exchange: its overview, request and response. The
// views show what their providers give (polled every 2 s while something is in progress);
// every row and page offers the exchange menu.
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

#include "lifetime/lifetime.h"
#include "models/mitm_exchange.h"
#include "models/mitm_module.h"
#include "models/tracker_info.h"
#include "state/container/provider.h"

namespace orvia {
class ActivityIndicator;
class NullStatus;
}  // namespace orvia

namespace veldra {

class DetailTabs;
class Scaffold;

enum class MitmViewSlot { loading, empty, content };

class MitmExchangesView : public QWidget {
 public:
  MitmExchangesView(state::Container& container, TrackerInfo connection, QWidget* parent = nullptr);
  ~MitmExchangesView() override;
  MitmViewSlot slot() const { return slot_; }
  QString emptyText() const { return emptyText_; }
  bool missing() const { return missing_; }
  const std::vector<MitmExchangeSummary>& exchanges() const { return shown_; }
  // The row of an exchange (tests tap it and open its menu).
  QWidget* rowOf(qint64 id) const;
  void openExchange(qint64 id);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void rebuildList();
  state::Container& container_;
  TrackerInfo connection_;
  MitmViewSlot slot_ = MitmViewSlot::loading;
  QString emptyText_;
  bool missing_ = false;
  bool warming_ = false;  // the exchange page's text styles, once the rows have shown
  std::vector<MitmExchangeSummary> shown_;
  std::vector<std::pair<qint64, QWidget*>> rows_;
  QWidget* list_ = nullptr;
  orvia::NullStatus* empty_ = nullptr;
  orvia::ActivityIndicator* spinner_ = nullptr;
  Subscription exchanges_;
  Subscription modules_;
  Lifetime lifetime_;
};

class MitmExchangeView : public QWidget {
 public:
  MitmExchangeView(state::Container& container, qint64 id, QWidget* parent = nullptr);
  ~MitmExchangeView() override;
  MitmViewSlot slot() const { return slot_; }
  const std::optional<MitmExchange>& exchange() const { return exchange_; }
  DetailTabs* tabs() const { return tabs_; }
  Scaffold* scaffold() const { return scaffold_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void rebuildMenu();
  state::Container& container_;
  qint64 id_;
  MitmViewSlot slot_ = MitmViewSlot::loading;
  std::optional<MitmExchange> exchange_;
  bool modulesRead_ = false;
  // What the menu was built from: the bar is built again only when either changes.
  std::optional<std::pair<std::optional<MitmExchange>, std::vector<MitmModule>>> menuOf_;
  Scaffold* scaffold_ = nullptr;
  QWidget* body_ = nullptr;
  DetailTabs* tabs_ = nullptr;
  orvia::NullStatus* empty_ = nullptr;
  orvia::ActivityIndicator* spinner_ = nullptr;
  Subscription exchangeSub_;
  Subscription modules_;
};

// The overview of an exchange: basic info and the matched rules.
QWidget* mitmExchangeOverview(const MitmExchange& exchange);

// One side of an exchange: its headers, then its body (in progress, decoded, or the error).
// The headers are built once; only the body's part changes as the body is read.
class MitmSideView : public QWidget {
 public:
  MitmSideView(state::Container& container, MitmExchange exchange, bool response, QWidget* parent = nullptr);
  MitmViewSlot slot() const { return slot_; }
  QWidget* content() const { return content_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void watchBody();
  void refresh();
  bool readsBody() const;
  state::Container& container_;
  MitmExchange exchange_;
  bool response_;
  MitmViewSlot slot_ = MitmViewSlot::loading;
  bool hasHeaders_ = false;
  bool inProgress_ = false;
  bool watching_ = false;  // the body's read has started
  int generation_ = 0;     // of the body's part; a body section meant for an older one is dropped
  QWidget* content_ = nullptr;
  QWidget* bodyPart_ = nullptr;  // the column's last entry: the body's rows, or nothing
  orvia::NullStatus* empty_ = nullptr;
  orvia::ActivityIndicator* spinner_ = nullptr;
  Subscription body_;
};

// Opens the exchange page in a sheet.
void showMitmExchange(QWidget* context, state::Container& container, qint64 id);

}  // namespace veldra
