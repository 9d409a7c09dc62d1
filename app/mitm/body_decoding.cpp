#include "mitm/body_decoding.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "base/json.h"
#include "base/text_form.h"
#include "mitm/protobuf_text.h"

namespace veldra {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kPreviewUnits = 3000;
constexpr int kPreviewLines = 30;
constexpr qsizetype kMarkupWindow = 1024;

bool isControl(char16_t c) { return c < 32 && c != 9 && c != 10 && c != 13; }

std::optional<QString> utf8Text(const QByteArray& bytes, bool truncated) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError() && !truncated) return std::nullopt;
  return text;
}

// None with a NUL or with control characters above 1 % of the text; fewer become U+FFFD.
std::optional<QString> readableText(QString text) {
  qsizetype controls = 0;
  for (const QChar c : std::as_const(text)) {
    if (c.unicode() == 0) return std::nullopt;
    if (isControl(c.unicode())) ++controls;
  }
  if (controls == 0) return text;
  if (controls * 100 > text.size()) return std::nullopt;
  for (QChar& c : text) {
    if (isControl(c.unicode())) c = QChar(0xFFFD);
  }
  return text;
}

Language languageOf(const QString& mime, const QString& text) {
  if (mime.contains(u"json"_s)) return Language::json;
  if (mime.contains(u"javascript"_s) || mime.contains(u"ecmascript"_s)) return Language::javaScript;
  if (mime.contains(u"xml"_s) || mime.contains(u"html"_s)) return Language::xml;
  if (!mime.isEmpty()) return Language::text;
  for (const QChar c : text) {
    if (c.isSpace()) continue;
    return c == u'{' || c == u'[' ? Language::json : Language::text;
  }
  return Language::text;
}

// The indented text may grow this much over the body (plus a fixed allowance) before the
// body is shown as received: a few kilobytes of nested lists would otherwise indent to
// hundreds of megabytes.
constexpr qsizetype kIndentedGrowth = 8;
constexpr qsizetype kIndentedAllowance = 64 * 1024;

// Writes `value` as dump(2) would, giving up once `out` passes `limit` bytes. The reader's
// depth limit bounds the recursion.
bool appendIndented(std::string& out, const Json& value, int depth, std::size_t limit) {
  const auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
  };
  if (value.is_object() && !value.empty()) {
    out += '{';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ',';
      first = false;
      newline(depth + 1);
      out += Json(it.key()).dump();
      out += ": ";
      if (out.size() > limit || !appendIndented(out, it.value(), depth + 1, limit)) return false;
    }
    newline(depth);
    out += '}';
  } else if (value.is_array() && !value.empty()) {
    out += '[';
    bool first = true;
    for (const Json& item : value) {
      if (!first) out += ',';
      first = false;
      newline(depth + 1);
      if (out.size() > limit || !appendIndented(out, item, depth + 1, limit)) return false;
    }
    newline(depth);
    out += ']';
  } else {
    out += value.dump();
  }
  return out.size() <= limit;
}

// A text that does not read back as JSON stays as it is; so does valid JSON that cannot be
// written again, such as a number beyond the range of a double ("1e400"), text nested deeper
// than the reader takes, and text whose indented form would be far larger than itself.
QString indented(const QString& text) {
  try {
    const Json value = parseJson(text);
    const auto limit = static_cast<std::size_t>(text.size() * kIndentedGrowth + kIndentedAllowance);
    std::string out;
    if (!appendIndented(out, value, 0, limit)) return text;
    return QString::fromStdString(out);
  } catch (const JsonError&) {
    return text;
  } catch (const Json::exception&) {
    return text;
  }
}

QString previewOf(const QString& text) {
  const qsizetype limit = std::min(text.size(), kPreviewUnits);
  int feeds = 0;
  for (qsizetype i = 0; i < limit; ++i) {
    if (text[i] == u'\n' && ++feeds == kPreviewLines) return text.left(i);
  }
  return text.left(limit);
}

QString declaredCharset(const QByteArray& bytes, const QString& contentType, const QString& mime) {
  static const QRegularExpression inType(u"charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"_s);
  static const QRegularExpression inMarkup(
      u"<(?:meta[^>]+charset|\\?xml[^>]+encoding)\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"_s,
      QRegularExpression::CaseInsensitiveOption);
  QString name;
  if (const auto m = inType.match(contentType); m.hasMatch()) {
    name = m.captured(1);
  } else if (mime.isEmpty() || mime.contains(u"ml"_s)) {
    const QString window = QString::fromLatin1(bytes.left(kMarkupWindow));
    if (const auto mm = inMarkup.match(window); mm.hasMatch()) name = mm.captured(1);
  }
  name = name.toLower();
  if (name == u"utf-8"_s || name == u"utf8"_s || name == u"us-ascii"_s || name == u"ascii"_s) return {};
  return name;
}

MitmBodyContent textContent(const QByteArray& bytes, QString text, const QString& mime, bool truncated,
                            const QString& charset = {}) {
  MitmBodyContent c;
  c.kind = MitmBodyKind::text;
  c.bytes = bytes;
  c.language = languageOf(mime, text);
  c.text = c.language == Language::json ? indented(text) : std::move(text);
  c.preview = previewOf(c.text);
  c.truncated = truncated;
  c.charset = charset;
  return c;
}

MitmBodyContent protobufContent(const QByteArray& bytes, QString dump, bool truncated) {
  MitmBodyContent c;
  c.kind = MitmBodyKind::text;
  c.bytes = bytes;
  c.text = std::move(dump);
  c.preview = previewOf(c.text);
  c.truncated = truncated;
  c.format = MitmBodyFormat::protobuf;
  return c;
}

MitmBodyContent otherContent(MitmBodyKind kind, const QByteArray& bytes, bool truncated, const QString& encoding = {},
                             const QString& charset = {}) {
  MitmBodyContent c;
  c.kind = kind;
  c.bytes = bytes;
  c.truncated = truncated;
  c.encoding = encoding;
  c.charset = charset;
  return c;
}

}  // namespace

QString MitmBodyContent::toString() const {
  return TextForm("MitmBodyContent")
      .field("kind", kind)
      .field("bytes", bytes.size())
      .field("text", text.size())
      .field("language", language)
      .field("truncated", truncated)
      .field("encoding", encoding)
      .field("format", format)
      .field("charset", charset)
      .str();
}

QByteArray mitmBodyBytes(const MitmBody& body) {
  auto decoded = QByteArray::fromBase64Encoding(body.data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw MitmBodyDataException(u"The captured body is not valid Base64"_s);
  return *decoded;
}

QString mitmMediaType(const QString& contentType) {
  const qsizetype semi = contentType.indexOf(u';');
  return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

MitmBodyContent readMitmBody(const MitmBodyRead& read) {
  const MitmBody& body = read.body;
  const QByteArray bytes = mitmBodyBytes(body);
  const QString mime = mitmMediaType(read.contentType);
  if (!body.encoding.isEmpty()) return otherContent(MitmBodyKind::binary, bytes, body.truncated, body.encoding);
  if (mime.startsWith(u"image/"_s) && !mime.contains(u"svg"_s)) {
    return otherContent(MitmBodyKind::image, bytes, body.truncated);
  }
  if (mime.startsWith(u"application/grpc"_s)) {
    if (auto dump = mitmGrpcText(bytes, body.truncated)) return protobufContent(bytes, std::move(*dump), body.truncated);
  } else if (mime.contains(u"proto"_s)) {
    if (auto dump = mitmProtobufText(bytes, {.cut = body.truncated})) {
      return protobufContent(bytes, std::move(*dump), body.truncated);
    }
  }
  const QString charset = declaredCharset(bytes, read.contentType, mime);
  if (auto text = utf8Text(bytes, body.truncated)) {
    if (auto readable = readableText(std::move(*text))) {
      return textContent(bytes, std::move(*readable), mime, body.truncated, charset);
    }
  }
  if (!charset.isEmpty()) return otherContent(MitmBodyKind::binary, bytes, body.truncated, {}, charset);
  if (!body.truncated && (mime.isEmpty() || mime == u"application/octet-stream"_s)) {
    if (auto dump = mitmProtobufText(bytes, {.guessed = true})) return protobufContent(bytes, std::move(*dump), false);
  }
  return otherContent(MitmBodyKind::binary, bytes, body.truncated);
}

MitmBodyContent readMitmCharsetText(const MitmCharsetRead& read) {
  auto text = readableText(QString::fromUtf8(read.utf8));
  if (!text) return read.content;
  return textContent(read.content.bytes, std::move(*text), mitmMediaType(read.contentType), read.content.truncated);
}

std::optional<QString> mitmBodyText(const QByteArray& bytes, bool truncated) {
  auto text = utf8Text(bytes, truncated);
  if (!text) return std::nullopt;
  for (const QChar c : std::as_const(*text)) {
    if (isControl(c.unicode())) return std::nullopt;
  }
  return text;
}

QString mitmBodyCopyText(const MitmBody& body) {
  if (!body.encoding.isEmpty()) return body.data;
  return mitmBodyText(mitmBodyBytes(body), body.truncated).value_or(body.data);
}

QString mitmHeaderValue(const HeaderMap& headers, const QString& name) {
  const QString wanted = name.toLower();
  for (const auto& [header, values] : headers) {
    if (header.toLower() == wanted && !values.isEmpty()) return values.first();
  }
  return {};
}

}  // namespace veldra
