#pragma once
// Opening an address from the UI thread.

#include <QUrl>

namespace veldra {

// Opens `url` in the user's own application for it, through the platform launcher (so with the
// program's environment less its own variables): started, not awaited. False when the opener
// could not be started.
bool openUrlOutside(const QUrl& url);

}  // namespace veldra
