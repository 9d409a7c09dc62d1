#include <gtest/gtest.h>

#include <QDir>

#include "base/exceptions.h"
#include "webview/support_engine_library.h"

namespace veldra {
namespace {

// A program whose web engine library is missing says so once and reports the engine as
// unavailable (the page then offers the runtime's download); a page load still asking for a
// view gets an error, not a crash.
TEST(LibrarySupportEngine, AMissingLibraryLeavesTheEngineUnavailable) {
  LibrarySupportEngine engine(QDir::temp().filePath(QStringLiteral("no-such-veldra-web-engine")));
  EXPECT_FALSE(engine.available());
  EXPECT_FALSE(engine.available());
  EXPECT_FALSE(engine.loaded());
  EXPECT_THROW(engine.createView({}, {}), AppException);
  engine.shutdown();
}

}  // namespace
}  // namespace veldra
