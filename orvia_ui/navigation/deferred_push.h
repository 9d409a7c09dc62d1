#pragma once
// The content side of a deferred push. A page route holds its push animation (muted) through
// the frame that builds the page and then waits for the arrival holds that registered in that
// frame, 200 ms at most. `ArrivalHold` is such a hold: put one on content that needs a moment
// (a list that loads, an editor, a glyph grid); while it is not ready it holds the push of
// every route that carries the content. A hold that is ready when it first finds its route, or
// that finds it after the push's first frame, holds nothing.
#include <QObject>
#include <QPointer>
#include <optional>

#include "orvia_ui/navigation/route_future.h"

class QWidget;

namespace orvia {

class ArrivalHold : public QObject {
 public:
  // `content` owns the hold (a child QObject); it registers at once when `content` already sits
  // in a route's page, else the first time it is re-parented into one.
  ArrivalHold(QWidget* content, bool ready);
  ~ArrivalHold() override;

  void setReady(bool ready);
  bool ready() const { return ready_; }
  // Whether this hold registered with a push (and has not been released).
  bool holding() const { return hold_.has_value() && !hold_->isDone(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void registerOnce();
  void release();

  QPointer<QWidget> content_;
  bool ready_;
  bool registered_ = false;
  std::optional<RouteFuture<bool>> hold_;
};

}  // namespace orvia
