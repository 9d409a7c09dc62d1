// fuzz-libs: veldra_base
// fuzz-sources: app/views/zavedo/zavedo_notice_markup.cpp
// fuzz-links: PkgConfig::GUMBO PkgConfig::CMARK_GFM CMARK_GFM_EXTENSIONS_LIB
// fuzz-options: -max_len=65536 -timeout=3 -len_control=0
// Notice markup as a panel sends it, through the bounds and both converters. The first byte
// picks the form: even, the rest is the content; odd, the rest is segments of a 3-byte count,
// a 1-byte length and that many bytes repeated count times, so that a seed of a few bytes is a
// notice of megabytes (the size and nesting faults need those, and a panel may send 16 MB).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "views/zavedo/zavedo_notice_markup.h"

namespace {

constexpr qsizetype kPanelAnswerCap = qsizetype(16) << 20;

QByteArray expanded(const uint8_t* data, size_t size) {
  QByteArray out;
  size_t i = 0;
  while (i + 4 <= size) {
    const qsizetype count = qsizetype(data[i]) << 16 | qsizetype(data[i + 1]) << 8 | qsizetype(data[i + 2]);
    const size_t length = data[i + 3];
    i += 4;
    if (i + length > size) break;
    const QByteArray unit(reinterpret_cast<const char*>(data + i), qsizetype(length));
    i += length;
    if (unit.isEmpty() || out.size() + count * unit.size() > kPanelAnswerCap) break;
    out += unit.repeated(count);
  }
  return out;
}

int depthOf(const veldra::NoticeNode& node) {
  int deepest = 0;
  for (const veldra::NoticeNode& child : node.children) deepest = std::max(deepest, depthOf(child));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldra;
  if (size == 0) return 0;
  const QByteArray bytes = data[0] & 1 ? expanded(data + 1, size - 1)
                                       : QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QString content = QString::fromUtf8(bytes);
  const NoticeContent shown = readNoticeContent(content);
  qsizetype pieces = 0;
  for (const NoticeNode& node : shown.nodes) {
    if (depthOf(node) > kNoticeMaxDepth + 2) __builtin_trap();
    if (node.isPlainPiece()) {
      if (node.plainText().size() > kNoticePlainPiece) __builtin_trap();
      pieces += node.plainText().toUtf8().size();
    } else if (shown.cut) {
      __builtin_trap();  // a cut content is only its start, as plain text
    }
    (void)noticeNodeMarkdown(node);
  }
  if (pieces > kNoticeMaxBytes) __builtin_trap();
  return 0;
}
