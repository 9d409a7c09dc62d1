#pragma once
// The editor's native text buffer and its whole-text analyses.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "kelvo_api/kelvo_lib.h"

namespace kelvo {

struct KelvoFoldRange {
  qint32 startLine = 0;
  qint32 endLine = 0;
  bool operator==(const KelvoFoldRange&) const = default;
};
struct GuideBlock {
  qint32 startLine = 0;
  qint32 endLine = 0;
  qint32 indentLevel = 0;
  qint32 leadingColumns = 0;
  bool operator==(const GuideBlock&) const = default;
};

class RopeBridge {
 public:
  static RopeBridge create(const QString& text);
  static QCoro::Task<RopeBridge> fromUtf8(QByteArray bytes);
  static QCoro::Task<RopeBridge> openFile(QString path);

  qint64 lenChars() const;
  qint64 lenLines() const;
  QString line(qint64 index) const;
  qint64 lineToChar(qint64 line) const;
  qint64 charToLine(qint64 index) const;
  QString slice(qint64 start, qint64 end) const;
  void insert(qint64 index, const QString& text);
  void remove(qint64 start, qint64 end);
  QString getText() const;
  QCoro::Task<QByteArray> utf8Bytes() const;
  bool sameText(const RopeBridge& other, qint64 spliceStart, qint64 spliceLength, const QString& spliceText) const;
  RopeBridge snapshot() const;
  QStringList cachedLinesRange(qint64 startLine, qint64 endLine) const;
  void dispose() { handle_.dispose(); }

  quint64 lend() const { return handle_.lend(); }
  static RopeBridge fromAnswer(const QByteArray& answer);

 private:
  explicit RopeBridge(KelvoHandle h) : handle_(std::move(h)) {}
  KelvoHandle handle_;
};

class RopeUpload {
 public:
  static RopeUpload create(qint64 totalBytes);  // the library's `new`
  QCoro::Task<void> push(QByteArray chunk);
  QCoro::Task<RopeBridge> finish();
  void dispose() { handle_.dispose(); }

 private:
  explicit RopeUpload(KelvoHandle h) : handle_(std::move(h)) {}
  KelvoHandle handle_;
};

QCoro::Task<std::vector<KelvoFoldRange>> foldsComputeAll(const RopeBridge& rope, qint64 tabSize);
std::optional<qint64> foldsFindMatchingBracket(const RopeBridge& rope, qint64 index);
std::vector<GuideBlock> guidesComputeViewport(const RopeBridge& rope, qint64 firstLine, qint64 lastLine,
                                              qint64 tabSize);
QCoro::Task<QStringList> wordsExtract(const RopeBridge& rope);

// Whether the native text buffer can be used; replaceable, defaults to the bindings' state.
extern std::function<bool()> editorNativeReady;

// Bytes loaded as a document: in one call up to one chunk, else uploaded chunk by chunk; the
// library decodes them on its own threads and fails with notUtf8 for text that is not UTF-8.
inline constexpr qsizetype kEditorLoadChunk = 256 * 1024;
QCoro::Task<RopeBridge> loadEditorBytes(QByteArray bytes);

// Opens a file as a document; a missing file gives a document holding `ifMissing`.
QCoro::Task<RopeBridge> openEditorFile(QString path, QString ifMissing = {});

}  // namespace kelvo
