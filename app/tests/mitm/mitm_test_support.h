#pragma once
// Byte builders for the MITM body tests: protobuf fields, gRPC frames, gzip and zlib streams.

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <cstdint>
#include <initializer_list>

#include "models/mitm_exchange.h"

namespace veldra::test {

inline QByteArray bytesOf(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

inline QByteArray varint(std::uint64_t v) {
  QByteArray out;
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    out.append(static_cast<char>(b));
  } while (v);
  return out;
}

inline QByteArray pbVarint(std::uint64_t field, std::uint64_t value) { return varint(field << 3) + varint(value); }
inline QByteArray pbBytes(std::uint64_t field, const QByteArray& payload) {
  return varint((field << 3) | 2) + varint(static_cast<std::uint64_t>(payload.size())) + payload;
}

inline QByteArray grpcFrame(const QByteArray& payload, std::uint8_t flag = 0) {
  QByteArray out;
  out.append(static_cast<char>(flag));
  const auto n = static_cast<std::uint32_t>(payload.size());
  for (int shift : {24, 16, 8, 0}) out.append(static_cast<char>((n >> shift) & 0xFF));
  return out + payload;
}

// windowBits 15 gives a zlib stream, 15 + 16 a gzip stream.
inline QByteArray deflated(const QByteArray& data, int windowBits) {
  z_stream s{};
  deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(static_cast<qsizetype>(deflateBound(&s, static_cast<uLong>(data.size()))) + 64, '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(static_cast<qsizetype>(s.total_out));
  deflateEnd(&s);
  return out;
}
inline QByteArray gzipped(const QByteArray& data) { return deflated(data, 15 + 16); }
inline QByteArray zlibbed(const QByteArray& data) { return deflated(data, 15); }

// A captured body holding `bytes` (Base64, as the core sends it).
inline MitmBody bodyOf(const QByteArray& bytes, bool truncated = false, const QString& encoding = {}) {
  return MitmBody{QString::fromLatin1(bytes.toBase64()), truncated, encoding};
}

}  // namespace veldra::test
