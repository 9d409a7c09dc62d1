#pragma once
// The detail of a connection or request in its sheet: the overview, and for a connection the
// core intercepted its HTTP exchanges while interception and capture are on in the settings
// (the tab comes and goes with that setting while the sheet is open).
#include <QString>
#include <QWidget>

#include "lifetime/lifetime.h"
#include "models/tracker_info.h"
#include "state/container/provider.h"

namespace veldra {

class DetailTabs;
class Scaffold;

class TrackerInfoDetailView : public QWidget {
 public:
  TrackerInfoDetailView(state::Container& container, TrackerInfo record, QString title, QWidget* parent = nullptr);
  ~TrackerInfoDetailView() override;
  DetailTabs* tabs() const { return tabs_; }
  bool showsExchanges() const { return exchanges_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild(bool exchanges);
  state::Container& container_;
  TrackerInfo record_;
  Scaffold* scaffold_ = nullptr;
  DetailTabs* tabs_ = nullptr;
  bool exchanges_ = false;
  Subscription capture_;
};

void showTrackerInfoDetail(QWidget* context, state::Container& container, const TrackerInfo& record, const QString& title);

}  // namespace veldra
