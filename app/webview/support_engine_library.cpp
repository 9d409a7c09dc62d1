#include "webview/support_engine_library.h"

#include <QLibrary>
#include <QTimer>

#include "base/common_print.h"
#include "base/exceptions.h"
#include "base/resting_memory.h"

namespace veldra {

LibrarySupportEngine::LibrarySupportEngine(QString library) : library_(std::move(library)) {}

bool LibrarySupportEngine::available() {
  if (!tried_) {
    tried_ = true;
    // Never unloaded: the engine's objects and their code stay until the process ends.
    QLibrary library(library_);
    const auto entry = reinterpret_cast<SupportEngineEntry>(library.resolve(kSupportEngineEntry));
    if (entry) {
      engine_.reset(entry());
      // The engine's start runs much of the program's code again (the first page load comes
      // with it): given back once that has settled, as after the program's start.
      QTimer::singleShot(kRestAfterEngineStartMs, [] { platform::giveBackRestingMemory(); });
    } else
      logWarning(QStringLiteral("The support web engine cannot be loaded: ") + library.errorString());
  }
  return engine_ && engine_->available();
}

std::shared_ptr<ZAvedoSupportView> LibrarySupportEngine::createView(ZAvedoSupportPageSetup setup,
                                                                    ZAvedoSupportViewEvents events) {
  if (!available()) throw AppException(QStringLiteral("The support web engine is not available"));
  return engine_->createView(std::move(setup), std::move(events));
}

void LibrarySupportEngine::shutdown() {
  if (engine_) engine_->shutdown();
}

}  // namespace veldra
