#pragma once
// Back navigation inside pages.
// `BackLayerScope`: a temporary mode of a page (search, sort, an editor layer) that the back
// action closes first. One frame after it is attached (or after its page's activity changed)
// it adds a local history entry to its route; the back action removes the entry and calls
// `onBack`; a page that stops being shown calls `onBack` too. Scopes nest: the newest closes
// first. Destroying the scope removes its entry without calling `onBack`.
// `PopGuard`: asks before a page is left. A back action first closes the route's local history
// entries; then it awaits `shouldPop` and pops only on a true answer, then runs `onPopped`.
#include <QObject>
#include <QPointer>
#include <functional>

#include "orvia_ui/navigation/route_future.h"
#include "lifetime/lifetime.h"

class QWidget;

namespace orvia {

class Route;

class BackLayerScope : public QObject {
 public:
  BackLayerScope(QWidget* anchor, std::function<void()> onBack);
  ~BackLayerScope() override;
  bool hasEntry() const { return entry_ != 0; }
  // Re-reads the route and the page's activity (call after the anchor moved).
  void didChangeDependencies();

 private:
  void handleRemove();
  void detach();

  QPointer<QWidget> anchor_;
  std::function<void()> onBack_;
  Route* route_ = nullptr;
  int entry_ = 0;
  bool detaching_ = false;
  bool active_ = true;
  bool first_ = true;
  int generation_ = 0;
  Subscription activity_;
};

class PopGuard : public QObject {
 public:
  using ShouldPop = std::function<RouteFuture<bool>()>;
  using OnPopped = std::function<RouteFuture<bool>()>;
  // Without `shouldPop` the guard never blocks a pop.
  PopGuard(QWidget* anchor, ShouldPop shouldPop, OnPopped onPopped = {});
  ~PopGuard() override;

 private:
  void onPopInvoked(bool didPop);

  QPointer<QWidget> anchor_;
  ShouldPop shouldPop_;
  OnPopped onPopped_;
  Route* route_ = nullptr;
  Subscription scope_;
};

}  // namespace orvia
