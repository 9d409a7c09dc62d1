#include "state/collections/optimistic.h"

#include "base/completion.h"
#include "l10n/app_localizations.h"
#include "system/error_texts.h"
#include "state/global_state.h"

namespace veldra::state {

namespace {
std::function<void()>& banner() {
  static std::function<void()> show;
  return show;
}

struct InFlight {
  int count = 0;
  Completion<> idle = Completion<>::ready();
};
InFlight& inFlight() {
  static InFlight state;
  return state;
}
}  // namespace

void writeStarted() {
  InFlight& f = inFlight();
  if (f.count++ == 0) f.idle = Completion<>();
}

void writeEnded() {
  InFlight& f = inFlight();
  if (f.count > 0 && --f.count == 0) f.idle.complete();
}

QCoro::Task<void> allWritesSettled() {
  // A write may start while an earlier one ends; wait until none is left.
  while (inFlight().count > 0) {
    Completion<> idle = inFlight().idle;
    co_await idle.wait();
  }
}

void setOptimisticFailureBanner(std::function<void()> show) { banner() = std::move(show); }

void reportOptimisticFailure(std::exception_ptr error) {
  logWarning("Optimistic database write failed: " + compactError(error));
  if (banner()) {
    banner()();
    return;
  }
  // Shown whether or not the value went back: the user's edit may have vanished.
  GlobalState::instance().showBanner(currentAppLocalizations().databaseWriteFailedTip(), true);
}

void reportReread(std::exception_ptr error) { logWarning("Database read-back failed: " + compactError(error)); }

}  // namespace veldra::state
