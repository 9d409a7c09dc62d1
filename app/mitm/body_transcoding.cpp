#include "mitm/body_transcoding.h"

#include "base/async.h"
#include "base/common_print.h"
#include "kelvo_api/kelvo_services.h"

namespace veldra {

QCoro::Task<MitmBodyContent> decodeMitmBody(MitmBody body, QString contentType) {
  auto read = [body, contentType] { return readMitmBody(MitmBodyRead{body, contentType}); };
  // Below normal priority: a large body's decode must leave the UI thread its turns when
  // both share a core.
  auto reading = runInBackground(std::move(read));
  MitmBodyContent first = co_await reading;
  if (first.charset.isEmpty()) co_return first;
  std::optional<QByteArray> utf8;
  try {
    auto transcoding = kelvo::transcodeCharset(first.bytes, first.charset, first.truncated);
    utf8 = co_await transcoding;
  } catch (const std::exception& e) {
    logWarning("Reading " + first.charset + " failed: " + compactError(e));
    co_return first;
  }
  if (!utf8) co_return first;
  auto again = [first, bytes = *utf8, contentType] {
    return readMitmCharsetText(MitmCharsetRead{first, bytes, contentType});
  };
  auto rereading = runInBackground(std::move(again));
  MitmBodyContent second = co_await rereading;
  co_return second;
}

}  // namespace veldra
