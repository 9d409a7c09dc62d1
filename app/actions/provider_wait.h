#pragma once
// Awaiting the first settled value of an asynchronous provider from an action.

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "lifetime/lifetime.h"
#include "state/container/provider.h"

namespace veldra::actions {

// The value is handed over from the event loop, never from inside the container's flush:
// the awaiting action may drop the last listener and so dispose the element that is still
// settling. The queued hand-over holds the wait only weakly: one left in the queue (a wait
// abandoned, or the application quitting first) must not keep the value alive, or the value
// is destroyed at application exit under Qt's event-queue lock, and a value that ends a
// thread there (a network manager) deadlocks the exit.
template <typename T>
QCoro::Task<T> settledValueOf(state::Container& c, const state::AsyncProvider<T>& provider) {
  struct Wait {
    Completion<T> done;
    std::optional<state::AsyncValue<T>> settled;  // the newest settled value not yet handed over
  };
  auto wait = std::make_shared<Wait>();
  Subscription sub = c.listen(
      provider,
      [weak = std::weak_ptr<Wait>(wait)](const auto&, const state::AsyncValue<T>& v) {
        if (v.kind() == state::AsyncValue<T>::Kind::loading) return;
        const auto w = weak.lock();
        if (!w || w->done.isDone()) return;
        const bool queued = w->settled.has_value();
        w->settled = v;
        if (queued) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
              const auto w = weak.lock();
              if (!w || !w->settled) return;
              const state::AsyncValue<T> settled = std::move(*w->settled);
              w->settled.reset();
              if (settled.kind() == state::AsyncValue<T>::Kind::data) {
                w->done.complete(*settled.valueOrNull());
              } else {
                w->done.fail(settled.errorPtr());
              }
            },
            Qt::QueuedConnection);
      },
      true);
  T value = co_await wait->done.wait();
  co_return value;
}

}  // namespace veldra::actions
