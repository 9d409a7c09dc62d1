#include "system/url_launch.h"

#include "system/url_launch_platform.h"

namespace veldra {

bool openUrlOutside(const QUrl& url) {
  // No settling time: nothing waits on the UI thread.
  return platform::launchUrl(url.toString(QUrl::FullyEncoded).toStdString(), 0).launched;
}

}  // namespace veldra
