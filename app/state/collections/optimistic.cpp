#include "state/collections/optimistic.h"

namespace veldra::state {

namespace {
std::function<void()>& banner() {
  static std::function<void()> show;
  return show;
}
}  // namespace

void setOptimisticFailureBanner(std::function<void()> show) { banner() = std::move(show); }

void reportOptimisticFailure(std::exception_ptr error) {
  logWarning("Optimistic database write failed: " + compactError(error));
  if (banner()) banner()();
}

void reportReread(std::exception_ptr error) { logWarning("Database read-back failed: " + compactError(error)); }

}  // namespace veldra::state
