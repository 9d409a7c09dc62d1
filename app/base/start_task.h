#pragma once
// Starting a task that nobody waits for.

#include <qcoro/qcorotask.h>

#include <utility>

#include "base/completion.h"

namespace veldra {

// Starts `task` and lets it run on by itself; its completion is dropped.
inline void startTask(QCoro::Task<void> task) { (void)Completion<>::from(std::move(task)); }

}  // namespace veldra
