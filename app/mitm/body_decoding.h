#pragma once
// What a captured body is (text in a known language, an image, protobuf or gRPC text, or
// opaque bytes), the declared character set still to apply, the inline preview, and the
// small text operations on bodies and headers that the exports and views share.
// Pure functions; the decoding runs in a worker.

#include <QByteArray>
#include <QString>

#include <optional>

#include "base/exceptions.h"
#include "enum/language.h"
#include "models/mitm_exchange.h"

namespace veldra {

enum class MitmBodyKind { text, image, binary };

template <>
struct EnumNames<MitmBodyKind> {
  static constexpr std::array<std::pair<MitmBodyKind, std::string_view>, 3> table{{
      {MitmBodyKind::text, "text"},
      {MitmBodyKind::image, "image"},
      {MitmBodyKind::binary, "binary"},
  }};
};

enum class MitmBodyFormat { plain, protobuf };

template <>
struct EnumNames<MitmBodyFormat> {
  static constexpr std::array<std::pair<MitmBodyFormat, std::string_view>, 2> table{{
      {MitmBodyFormat::plain, "plain"},
      {MitmBodyFormat::protobuf, "protobuf"},
  }};
};

// The decoded form of a captured body.
struct MitmBodyContent {
  MitmBodyKind kind = MitmBodyKind::binary;
  QByteArray bytes;  // as received, also after a transcoding
  QString text;      // the whole display text; empty for images and binary content
  QString preview;   // the start of `text` shown inline
  Language language = Language::text;
  bool truncated = false;
  QString encoding;  // a content coding left undone
  MitmBodyFormat format = MitmBodyFormat::plain;
  QString charset;   // a declared character set other than UTF-8, still to apply
  bool operator==(const MitmBodyContent&) const = default;
  QString toString() const;
};

// A body `data` text that is not valid Base64.
class MitmBodyDataException : public AppException {
 public:
  using AppException::AppException;
};

struct MitmBodyRead {
  MitmBody body;
  QString contentType;  // the raw Content-Type value of the side, or empty
};
MitmBodyContent readMitmBody(const MitmBodyRead& read);

struct MitmCharsetRead {
  MitmBodyContent content;
  QByteArray utf8;  // the transcoded bytes
  QString contentType;
};
// The transcoded text reading; the given content when the bytes are not readable text.
MitmBodyContent readMitmCharsetText(const MitmCharsetRead& read);

// The bytes of a body's Base64 `data`; fails with MitmBodyDataException.
QByteArray mitmBodyBytes(const MitmBody& body);
// The media type of a content type: the part before ";", trimmed and lower-cased.
QString mitmMediaType(const QString& contentType);
// Clean UTF-8 text without control characters, or none. A truncated body may end in a cut
// character, which becomes U+FFFD.
std::optional<QString> mitmBodyText(const QByteArray& bytes, bool truncated = false);
// What a copy action puts on the clipboard: the text, or the Base64 data.
QString mitmBodyCopyText(const MitmBody& body);
// The first value of a header, its name matched without regard to case; empty when absent.
QString mitmHeaderValue(const HeaderMap& headers, const QString& name);

}  // namespace veldra
