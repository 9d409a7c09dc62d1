// fuzz-libs: veldra_mitm
// fuzz-options: -max_len=131072 -len_control=0
// Body decoding on arbitrary bytes. The first byte picks the content type and the flags
// (truncated, an undone coding); the rest is the body. Protobuf and gRPC readings are also
// run directly with every option.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "mitm/body_decoding.h"
#include "mitm/protobuf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldra;
  if (size == 0) return 0;
  static const char* types[] = {"",
                                "application/json",
                                "application/x-protobuf",
                                "application/grpc",
                                "application/octet-stream",
                                "text/html; charset=gbk",
                                "text/plain",
                                "image/png"};
  const std::uint8_t selector = data[0];
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const bool truncated = selector & 0x08;
  const MitmBody body{QString::fromLatin1(bytes.toBase64()), truncated,
                      (selector & 0x10) ? QStringLiteral("gzip") : QString()};
  const MitmBodyContent content = readMitmBody({body, QString::fromLatin1(types[selector & 0x07])});
  (void)mitmBodyCopyText(body);
  (void)readMitmCharsetText({content, bytes, QString::fromLatin1(types[selector & 0x07])});
  (void)mitmProtobufText(bytes, {.cut = truncated, .guessed = !truncated});
  (void)mitmGrpcText(bytes, truncated);
  return 0;
}
