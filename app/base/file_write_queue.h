#pragma once
// One serial queue per file path: replacements of one file never overlap.

#include <QString>

#include "base/async.h"

namespace veldra {

// UI thread only. Queues live for the process (one small object per written file).
SerialQueue& fileWriteQueue(const QString& path);

}  // namespace veldra
