#include "kelvo_api/kelvo_editor.h"

namespace kelvo {

namespace {
std::exception_ptr openError(KelvoReader& r) {
  const auto kind = static_cast<EditorOpenErrorKind>(r.i32());
  return std::make_exception_ptr(EditorOpenError(kind, r.text()));
}
KelvoWriter withRope(const RopeBridge& rope) {
  KelvoWriter w;
  w.handle(rope.lend());
  return w;
}
}  // namespace

std::function<bool()> editorNativeReady = [] { return isKelvoLibInitialized(); };

RopeBridge RopeBridge::fromAnswer(const QByteArray& answer) {
  KelvoReader r(answer);
  const quint64 a = r.handle();
  const qint32 hint = r.i32();
  return RopeBridge(KelvoHandle(KelvoHandleType::ropeBridge, a, hint));
}

RopeBridge RopeBridge::create(const QString& text) {
  KelvoWriter w;
  w.text(text);
  return fromAnswer(KelvoLib::callSync(abi::Function::ropeBridgeCreate, w.out));
}

QCoro::Task<RopeBridge> RopeBridge::fromUtf8(QByteArray bytes) {
  KelvoWriter w;
  w.bytes(bytes);
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::ropeBridgeFromUtf8, w.out, openError);
  co_return fromAnswer(answer);
}

QCoro::Task<RopeBridge> RopeBridge::openFile(QString path) {
  KelvoWriter w;
  w.text(path);
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::ropeBridgeOpenFile, w.out, openError);
  co_return fromAnswer(answer);
}

qint64 RopeBridge::lenChars() const {
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeLenChars, withRope(*this).out));
  return r.position();
}
qint64 RopeBridge::lenLines() const {
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeLenLines, withRope(*this).out));
  return r.position();
}

QString RopeBridge::line(qint64 index) const {
  auto w = withRope(*this);
  w.position(index);
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeLine, w.out));
  return r.text();
}
qint64 RopeBridge::lineToChar(qint64 line) const {
  auto w = withRope(*this);
  w.position(line);
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeLineToChar, w.out));
  return r.position();
}
qint64 RopeBridge::charToLine(qint64 index) const {
  auto w = withRope(*this);
  w.position(index);
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeCharToLine, w.out));
  return r.position();
}
QString RopeBridge::slice(qint64 start, qint64 end) const {
  auto w = withRope(*this);
  w.position(start);
  w.position(end);
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeSlice, w.out));
  return r.text();
}
void RopeBridge::insert(qint64 index, const QString& text) {
  auto w = withRope(*this);
  w.position(index);
  w.text(text);
  KelvoLib::callSync(abi::Function::ropeBridgeInsert, w.out);
}
void RopeBridge::remove(qint64 start, qint64 end) {
  auto w = withRope(*this);
  w.position(start);
  w.position(end);
  KelvoLib::callSync(abi::Function::ropeBridgeRemove, w.out);
}
QString RopeBridge::getText() const {
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeGetText, withRope(*this).out));
  return r.text();
}
QCoro::Task<QByteArray> RopeBridge::utf8Bytes() const {
  const QByteArray req = withRope(*this).out;
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::ropeBridgeUtf8Bytes, req);
  KelvoReader r(answer);
  co_return r.bytes();
}
bool RopeBridge::sameText(const RopeBridge& other, qint64 spliceStart, qint64 spliceLength,
                          const QString& spliceText) const {
  auto w = withRope(*this);
  w.handle(other.lend());
  w.position(spliceStart);
  w.position(spliceLength);
  w.text(spliceText);
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeSameText, w.out));
  return r.boolean();
}
RopeBridge RopeBridge::snapshot() const {
  return fromAnswer(KelvoLib::callSync(abi::Function::ropeBridgeSnapshot, withRope(*this).out));
}
QStringList RopeBridge::cachedLinesRange(qint64 startLine, qint64 endLine) const {
  auto w = withRope(*this);
  w.position(startLine);
  w.position(endLine);
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeBridgeCachedLinesRange, w.out));
  QStringList out;
  const qint32 n = r.i32();
  for (qint32 i = 0; i < n; ++i) out << r.text();
  return out;
}

RopeUpload RopeUpload::create(qint64 totalBytes) {
  KelvoWriter w;
  w.position(totalBytes);
  KelvoReader r(KelvoLib::callSync(abi::Function::ropeUploadNew, w.out));
  const quint64 a = r.handle();
  const qint32 hint = r.i32();
  return RopeUpload(KelvoHandle(KelvoHandleType::ropeUpload, a, hint));
}
QCoro::Task<void> RopeUpload::push(QByteArray chunk) {
  KelvoWriter w;
  w.handle(handle_.lend());
  w.bytes(chunk);
  co_await KelvoLib::callAsync(abi::Function::ropeUploadPush, w.out);
}
QCoro::Task<RopeBridge> RopeUpload::finish() {
  KelvoWriter w;
  w.handle(handle_.lend());
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::ropeUploadFinish, w.out, openError);
  co_return RopeBridge::fromAnswer(answer);
}

QCoro::Task<std::vector<KelvoFoldRange>> foldsComputeAll(const RopeBridge& rope, qint64 tabSize) {
  auto w = withRope(rope);
  w.position(tabSize);
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::foldsComputeAll, w.out);
  KelvoReader r(answer);
  std::vector<KelvoFoldRange> out;
  const qint32 n = r.i32();
  for (qint32 i = 0; i < n; ++i) {
    KelvoFoldRange f;
    f.startLine = r.i32();
    f.endLine = r.i32();
    out.push_back(f);
  }
  co_return out;
}

std::optional<qint64> foldsFindMatchingBracket(const RopeBridge& rope, qint64 index) {
  auto w = withRope(rope);
  w.position(index);
  KelvoReader r(KelvoLib::callSync(abi::Function::foldsFindMatchingBracket, w.out));
  if (!r.boolean()) return std::nullopt;
  return r.position();
}

std::vector<GuideBlock> guidesComputeViewport(const RopeBridge& rope, qint64 firstLine, qint64 lastLine,
                                              qint64 tabSize) {
  auto w = withRope(rope);
  w.position(firstLine);
  w.position(lastLine);
  w.position(tabSize);
  KelvoReader r(KelvoLib::callSync(abi::Function::guidesComputeViewport, w.out));
  std::vector<GuideBlock> out;
  const qint32 n = r.i32();
  for (qint32 i = 0; i < n; ++i) {
    GuideBlock g;
    g.startLine = r.i32();
    g.endLine = r.i32();
    g.indentLevel = r.i32();
    g.leadingColumns = r.i32();
    out.push_back(g);
  }
  return out;
}

QCoro::Task<QStringList> wordsExtract(const RopeBridge& rope) {
  const QByteArray req = withRope(rope).out;
  const QByteArray answer = co_await KelvoLib::callAsync(abi::Function::wordsExtract, req);
  KelvoReader r(answer);
  QStringList out;
  const qint32 n = r.i32();
  for (qint32 i = 0; i < n; ++i) out << r.text();
  co_return out;
}

QCoro::Task<RopeBridge> loadEditorBytes(QByteArray bytes) {
  if (bytes.size() <= kEditorLoadChunk) co_return co_await RopeBridge::fromUtf8(std::move(bytes));
  RopeUpload upload = RopeUpload::create(bytes.size());
  std::exception_ptr failure;
  std::optional<RopeBridge> rope;
  try {
    // Cut at fixed offsets: a character split between two chunks is judged on the whole.
    for (qsizetype at = 0; at < bytes.size(); at += kEditorLoadChunk) co_await upload.push(bytes.mid(at, kEditorLoadChunk));
    rope = co_await upload.finish();
  } catch (...) {
    failure = std::current_exception();
  }
  upload.dispose();
  if (failure) std::rethrow_exception(failure);
  co_return *rope;
}

QCoro::Task<RopeBridge> openEditorFile(QString path, QString ifMissing) {
  std::optional<RopeBridge> opened;
  try {
    opened = co_await RopeBridge::openFile(path);
  } catch (const EditorOpenError& e) {
    if (e.kind() != EditorOpenErrorKind::notFound) throw;
  }
  if (opened) co_return *opened;
  co_return RopeBridge::create(ifMissing);
}

}  // namespace kelvo
