/*
 * Keeps one SerialQueue per cleaned path, so "a//b" and "a/b" are given the same queue.
 */
#include "base/file_write_queue.h"

#include <QDir>

#include <map>
#include <memory>

namespace veldra {

SerialQueue& fileWriteQueue(const QString& path) {
  static std::map<QString, std::unique_ptr<SerialQueue>> queues;
  auto& slot = queues[QDir::cleanPath(path)];
  if (!slot) slot = std::make_unique<SerialQueue>();
  return *slot;
}

}  // namespace veldra
