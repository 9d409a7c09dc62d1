#include "mitm/protobuf_text.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace veldra {

namespace {

// Messages expand down to this depth; deeper length-delimited fields show as text or bytes.
constexpr int kMaxDepth = 16;
constexpr std::uint64_t kMaxFieldNumber = 536'870'911;
constexpr std::uint64_t kGuessedFieldLimit = 65'536;
constexpr qint64 kGrpcInflateLimit = 8'388'608;
constexpr std::size_t kHexBytes = 256;

// Varints are read with unsigned arithmetic: bits shifted past bit 63 are lost, and a varint
// longer than ten bytes fails.
bool readVarint(const std::uint8_t* p, std::size_t& pos, std::size_t end, std::uint64_t& value) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < 10; ++i) {
    if (pos >= end) return false;
    const std::uint8_t b = p[pos++];
    v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) {
      value = v;
      return true;
    }
  }
  return false;
}

// Tab, line feed, carriage return and bytes from 32 on, forming strict UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF).
bool isPrintableUtf8(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t c = p[i];
    if (c < 0x80) {
      if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return false;
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t min;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const std::uint8_t cc = p[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

void appendJsonString(std::string& out, const std::uint8_t* p, std::size_t n) {
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = p[i];
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(reinterpret_cast<const char*>(p + run), i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
  }
  out.append(reinterpret_cast<const char*>(p + run), n - run);
  out += '"';
}

void appendHex(std::string& out, const std::uint8_t* p, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  out += '<';
  const std::size_t shown = n < kHexBytes ? n : kHexBytes;
  for (std::size_t i = 0; i < shown; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 0x0F];
  }
  if (n > kHexBytes) {
    out += "\xE2\x80\xA6 ";  // U+2026 and a blank
    out += std::to_string(n);
    out += " bytes";
  }
  out += '>';
}

void appendPaddedHex(std::string& out, std::uint64_t v, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*llx", digits, static_cast<unsigned long long>(v));
  out += buf;
}

// Writes the fields of p[start, end) straight into `out`, each line indented by two blanks per
// depth. Answers the number of fields, or -1 on failure; a failed nested message leaves `out`
// as it found it (its caller truncates).
class ProtobufWriter {
 public:
  ProtobufWriter(const std::uint8_t* p, std::string& out, bool guessed) : p_(p), out_(out), guessed_(guessed) {}

  bool refused() const { return refused_; }

  long long parse(std::size_t start, std::size_t end, int depth, bool cut) {
    std::size_t pos = start;
    long long fields = 0;
    std::size_t kept = out_.size();  // output behind the last whole field
    auto fail = [&]() -> long long {
      if (cut && fields > 0) {
        out_.resize(kept);
        return fields;
      }
      return -1;
    };
    while (pos < end) {
      std::uint64_t key = 0;
      if (!readVarint(p_, pos, end, key)) return fail();
      const std::uint64_t number = key >> 3;
      if (number == 0 || number > kMaxFieldNumber) return fail();
      if (depth == 0 && guessed_ && number > kGuessedFieldLimit) {
        refused_ = true;
        return -1;
      }
      switch (key & 7) {
        case 0: {
          std::uint64_t v = 0;
          if (!readVarint(p_, pos, end, v)) return fail();
          line(depth, number);
          out_ += std::to_string(v);
          out_ += '\n';
          break;
        }
        case 1: {
          if (end - pos < 8) return fail();
          std::uint64_t v = 0;
          for (int i = 7; i >= 0; --i) v = (v << 8) | p_[pos + static_cast<std::size_t>(i)];
          pos += 8;
          line(depth, number);
          appendPaddedHex(out_, v, 16);
          out_ += '\n';
          break;
        }
        case 2: {
          std::uint64_t len = 0;
          if (!readVarint(p_, pos, end, len)) return fail();
          if (len > end - pos) return fail();
          lengthDelimited(number, pos, pos + static_cast<std::size_t>(len), depth);
          pos += static_cast<std::size_t>(len);
          break;
        }
        case 5: {
          if (end - pos < 4) return fail();
          std::uint32_t v = 0;
          for (int i = 3; i >= 0; --i) v = (v << 8) | p_[pos + static_cast<std::size_t>(i)];
          pos += 4;
          line(depth, number);
          appendPaddedHex(out_, v, 8);
          out_ += '\n';
          break;
        }
        default:  // groups and undefined wire types
          return fail();
      }
      ++fields;
      kept = out_.size();
    }
    return fields;
  }

 private:
  void indent(int depth) { out_.append(static_cast<std::size_t>(depth) * 2, ' '); }
  void line(int depth, std::uint64_t number) {
    indent(depth);
    out_ += std::to_string(number);
    out_ += ": ";
  }

  void lengthDelimited(std::uint64_t number, std::size_t start, std::size_t end, int depth) {
    const std::uint8_t* slice = p_ + start;
    const std::size_t n = end - start;
    if (isPrintableUtf8(slice, n)) {
      line(depth, number);
      appendJsonString(out_, slice, n);
      out_ += '\n';
      return;
    }
    if (depth < kMaxDepth) {
      const std::size_t mark = out_.size();
      indent(depth);
      out_ += std::to_string(number);
      out_ += " {\n";
      if (parse(start, end, depth + 1, false) > 0) {
        indent(depth);
        out_ += "}\n";
        return;
      }
      out_.resize(mark);
    }
    line(depth, number);
    appendHex(out_, slice, n);
    out_ += '\n';
  }

  const std::uint8_t* p_;
  std::string& out_;
  bool guessed_;
  bool refused_ = false;
};

void trimEnd(std::string& s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
}

// The message text appended to `out`; false when the bytes are no message.
bool appendProtobuf(std::string& out, const QByteArray& bytes, MitmProtobufOptions options) {
  if (bytes.isEmpty()) return false;
  const std::size_t mark = out.size();
  ProtobufWriter writer(reinterpret_cast<const std::uint8_t*>(bytes.constData()), out, options.guessed);
  const long long fields = writer.parse(0, static_cast<std::size_t>(bytes.size()), 0, options.cut);
  if (fields <= 0 || writer.refused()) {
    out.resize(mark);
    return false;
  }
  return true;
}

}  // namespace

std::optional<QByteArray> mitmInflate(const QByteArray& bytes, qint64 limit) {
  if (limit < 0) limit = 0;
  z_stream s{};
  if (inflateInit2(&s, 15 + 32) != Z_OK) return std::nullopt;  // gzip or zlib header
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  s.avail_in = static_cast<uInt>(bytes.size());
  QByteArray out;
  char chunk[65536];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    s.next_out = reinterpret_cast<Bytef*>(chunk);
    s.avail_out = sizeof chunk;
    rc = inflate(&s, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    const auto produced = static_cast<qsizetype>(sizeof chunk - s.avail_out);
    if (out.size() + produced > limit) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.append(chunk, produced);
    if (rc == Z_OK && produced == 0 && s.avail_in == 0) {
      rc = Z_BUF_ERROR;  // the stream ends early
      break;
    }
  }
  inflateEnd(&s);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<QString> mitmProtobufText(const QByteArray& bytes, MitmProtobufOptions options) {
  std::string out;
  out.reserve(static_cast<std::size_t>(bytes.size()) * 2 + 16);
  if (!appendProtobuf(out, bytes, options)) return std::nullopt;
  trimEnd(out);
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

std::optional<QString> mitmGrpcText(const QByteArray& bytes, bool truncated) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const auto n = static_cast<std::size_t>(bytes.size());
  std::string out;
  std::size_t pos = 0;
  int frames = 0;
  qint64 inflated = 0;
  while (n - pos >= 5) {
    const std::uint8_t flag = p[pos];
    const std::uint64_t len = (std::uint64_t(p[pos + 1]) << 24) | (std::uint64_t(p[pos + 2]) << 16) |
                              (std::uint64_t(p[pos + 3]) << 8) | std::uint64_t(p[pos + 4]);
    if (len > n - pos - 5) {
      if (truncated) break;
      return std::nullopt;
    }
    const std::size_t start = pos + 5;
    const std::size_t end = start + static_cast<std::size_t>(len);
    out += "# ";
    out += std::to_string(++frames);
    out += '\n';
    const QByteArray payload = QByteArray::fromRawData(bytes.constData() + start, static_cast<qsizetype>(len));
    if (flag & 0x80) {
      out += QString::fromLatin1(payload).trimmed().toUtf8().toStdString();
    } else {
      std::optional<QByteArray> data = payload;
      if (flag & 0x01) {
        data = mitmInflate(payload, kGrpcInflateLimit - inflated);
        if (data) inflated += data->size();
      }
      if (!data) {
        appendHex(out, p + start, end - start);
      } else if (appendProtobuf(out, *data, {})) {
        trimEnd(out);  // the message text ends in a value, never in white space
      } else {
        appendHex(out, reinterpret_cast<const std::uint8_t*>(data->constData()), static_cast<std::size_t>(data->size()));
      }
    }
    out += '\n';
    pos = end;
  }
  if (frames == 0 || (!truncated && pos != n)) return std::nullopt;
  trimEnd(out);
  return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace veldra
