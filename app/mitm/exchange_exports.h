#pragma once
// A captured exchange in the forms it leaves the application in: a HAR 1.2 document, a curl
// command line, and the raw request and response texts. Pure functions; callers run them in
// a worker. A body `data` text that is not valid Base64 fails the formatter.
//
// Cookies and authorisation headers ("Cookie", "Set-Cookie", "Authorization",
// "Proxy-Authorization") are written as "<redacted>" unless the caller includes them on the
// user's explicit choice.

#include <QString>

#include <optional>

#include "models/mitm_exchange.h"

namespace veldra {

struct MitmExportOptions {
  bool includeSecrets = false;
};

struct MitmHarExport {
  MitmExchange exchange;
  std::optional<MitmBody> requestBody;
  std::optional<MitmBody> responseBody;
  QString version;  // the application's version text
  MitmExportOptions options;
};
QString mitmHar(const MitmHarExport& e);

QString mitmCurl(const MitmExchange& exchange, const std::optional<MitmBody>& requestBody,
                 MitmExportOptions options = {});

struct MitmRawExport {
  MitmExchange exchange;
  std::optional<MitmBody> body;
  MitmExportOptions options;
};
QString mitmRawRequest(const MitmRawExport& e);
QString mitmRawResponse(const MitmRawExport& e);

// The HAR file name: the host of the address (or "VELDRA"), "-", the exchange id and ".har",
// with every character a file name may not hold on some platform (":" of an IPv6 host, for
// one) made "_".
QString mitmHarFileName(const QString& url, qint64 id);

// The header value an export writes: redacted for secret headers unless included.
QString mitmExportHeaderValue(const QString& name, const QString& value, MitmExportOptions options);

}  // namespace veldra
