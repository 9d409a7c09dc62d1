/*
 * Reads the support page's resource files into an indexed set and hands that reader on, uncalled,
 * beside an engine.
 */
#include "webview/support_assets.h"

#include <QFile>

#include "base/exceptions.h"

namespace veldra {

QCoro::Task<ZAvedoSupportAssets> loadSupportAssets() {
  ZAvedoSupportAssets out;
  // Order matters: the index here is the slot in the result, so client.html at 1 lands in out[1].
  const char* names[] = {":/assets/support/client.js", ":/assets/support/client.html", ":/assets/support/frame.js"};
  for (int i = 0; i < 3; ++i) {
    QFile f(QString::fromLatin1(names[i]));
    if (!f.open(QIODevice::ReadOnly))
      throw AppException(QStringLiteral("Missing support asset %1").arg(QString::fromLatin1(names[i])));
    out[i] = QString::fromUtf8(f.readAll());
  }
  co_return out;
}

ZAvedoSupportPlatform webEngineSupportPlatform(std::shared_ptr<ZAvedoSupportEngine> engine) {
  ZAvedoSupportPlatform p;
  p.engine = std::move(engine);
  // Stores the function itself, so a missing file surfaces when its task is awaited, not here.
  p.assets = loadSupportAssets;
  return p;
}

}  // namespace veldra
