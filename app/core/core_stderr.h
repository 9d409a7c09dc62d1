#pragma once
// Lines of the core's standard error. The decoder keeps its state between reads, so a
// character split across two reads comes out whole.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace veldra {

class CoreStderrLines {
 public:
  // The complete lines in this chunk (without line breaks).
  QStringList feed(const QByteArray& chunk);
  // The last unterminated line, if any.
  QStringList finish();

 private:
  QStringDecoder decoder_{QStringDecoder::Utf8};
  QString pending_;
};

}  // namespace veldra
