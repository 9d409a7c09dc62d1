#pragma once
// Protocol Buffers messages without their schema, and gRPC message streams, as indented text:
// field numbers, wire-level values and nested messages. Pure functions of the bytes; callers
// run them in a worker. No result means the bytes are not of that form.

#include <QByteArray>
#include <QString>

#include <optional>

namespace veldra {

struct MitmProtobufOptions {
  // The bytes were cut short: a parse error keeps the fields read so far.
  bool cut = false;
  // Nothing says this is protobuf: refused when a top-level field number is above 65,536.
  bool guessed = false;
};

std::optional<QString> mitmProtobufText(const QByteArray& bytes, MitmProtobufOptions options = {});
std::optional<QString> mitmGrpcText(const QByteArray& bytes, bool truncated);

// A gzip or zlib stream inflated, or none when it is malformed or inflates beyond `limit` bytes.
std::optional<QByteArray> mitmInflate(const QByteArray& bytes, qint64 limit);

}  // namespace veldra
