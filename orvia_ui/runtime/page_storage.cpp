/*
 * Publishes one shared bucket per host through the scope mechanism and finds it again from a
 * widget; of() lends a raw pointer, so callers must not delete it.
 */
#include "orvia_ui/runtime/page_storage.h"

#include "orvia_ui/runtime/scope.h"

namespace orvia {

using BucketScope = Scope<std::shared_ptr<PageStorageBucket>>;

void PageStorage::provide(QWidget* host) {
  if (BucketScope::at(host)) return;
  BucketScope::provide(host, std::make_shared<PageStorageBucket>());
}

PageStorageBucket* PageStorage::of(const QWidget* widget) {
  const std::shared_ptr<PageStorageBucket>* bucket = BucketScope::find(widget);
  return bucket ? bucket->get() : nullptr;
}

}  // namespace orvia
