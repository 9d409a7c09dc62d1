// fuzz-libs: veldra_net
// Fuzzes an update download as the server answers it: the package's file name, the address
// and the redirects it is sent along, the answer's head and its body in pieces. Lines of the
// input: the file name, the first address, "location: ..." lines (one redirect each), header
// lines up to an empty line, then the body, cut into pieces of the first byte's size. Every
// hop is an https address with a host and no user information or fragment; a package is
// kept only when its leading bytes are its kind's and its length is the stated one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include "base/exceptions.h"
#include "base/local_config_encryption.h"  // FormatError
#include "net/request.h"
#include "net/update_package.h"

namespace {

using namespace veldra;

void require(bool condition) {
  if (!condition) std::abort();
}

void requireSecure(const QUrl& url) {
  require(url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.userInfo().isEmpty() &&
          !url.hasFragment());
}

// The next line of `bytes` from `at` (without its line end); `at` moves past it.
QByteArray nextLine(const QByteArray& bytes, qsizetype& at) {
  const qsizetype end = bytes.indexOf('\n', at);
  const QByteArray line = bytes.mid(at, end < 0 ? -1 : end - at);
  at = end < 0 ? bytes.size() : end + 1;
  return line.endsWith('\r') ? line.chopped(1) : line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const qsizetype pieceSize = 1 + data[0] % 64;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  qsizetype at = 0;
  const QString fileName = QString::fromUtf8(nextLine(bytes, at));
  const std::optional<QString> kind = panelPackageKind(fileName);
  if (kind) require(fileName.endsWith(QLatin1Char('.') + *kind) && !fileName.contains(u'/'));

  // The first address and the redirects.
  std::optional<QUrl> address;
  try {
    address = secureUri(QString::fromUtf8(nextLine(bytes, at)));
    requireSecure(*address);
  } catch (const FormatError&) {
  }
  while (at < bytes.size() && bytes.mid(at, 10).toLower() == "location: ") {
    const QString location = QString::fromUtf8(nextLine(bytes, at).mid(10));
    if (!address) continue;
    try {
      address = updateRedirectTarget(*address, location);
      requireSecure(*address);
    } catch (const FormatError&) {
      address.reset();
    }
  }

  // The answer's head, then its body.
  HttpResponse head;
  head.statusCode = 200;
  while (at < bytes.size()) {
    const QByteArray line = nextLine(bytes, at);
    if (line.isEmpty()) break;
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) head.headers.push_back({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }
  const QByteArray body = bytes.mid(at);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  UpdatePackageReceiver receiver(fileName, kind.value_or(QStringLiteral("apk")), out);
  try {
    for (qsizetype i = 0; i < body.size(); i += pieceSize) receiver.piece(head, body.mid(i, pieceSize));
    receiver.finish(head);
  } catch (const ReleaseNotVerifiedException&) {
    return 0;
  } catch (const HttpException&) {  // a header stated twice
    return 0;
  }
  // Kept: the whole stated package, beginning as its kind begins.
  require(receiver.received() == body.size() && out.data() == body && body.size() >= 4);
  require(receiver.expected() < 0 || receiver.expected() == body.size());
  require(matchesPanelPackage(kind.value_or(QStringLiteral("apk")), body.left(4)));
  require(head.values("content-range").isEmpty());
  return 0;
}
