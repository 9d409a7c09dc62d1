#pragma once
// Awaiting the first settled value of an asynchronous provider from an action.

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include "base/completion.h"
#include "base/subscription.h"
#include "state/container/provider.h"

namespace veldra::actions {

// The value is handed over from the event loop, never from inside the container's flush:
// the awaiting action may drop the last listener and so dispose the element that is still
// settling.
template <typename T>
QCoro::Task<T> settledValueOf(state::Container& c, const state::AsyncProvider<T>& provider) {
  Completion<T> done;
  Subscription sub = c.listen(
      provider,
      [done](const auto&, const state::AsyncValue<T>& v) {
        if (v.kind() == state::AsyncValue<T>::Kind::loading) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, v]() mutable {
              if (v.kind() == state::AsyncValue<T>::Kind::data) {
                done.complete(*v.valueOrNull());
              } else {
                done.fail(v.errorPtr());
              }
            },
            Qt::QueuedConnection);
      },
      true);
  T value = co_await done.wait();
  co_return value;
}

}  // namespace veldra::actions
