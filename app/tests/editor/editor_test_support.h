#pragma once
// Documents with a caret mark for completion tests, and the native library for tests that
// use the text buffer.

#include <QString>
#include <QStringList>

#include <optional>

#include "editor/completion_matcher.h"
#include "kelvo_api/kelvo_lib.h"
#include "support/test_support.h"

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace veldra::test {

class TextLines final : public DocumentLines {
 public:
  explicit TextLines(const QString& text) : lines_(text.split(u'\n')) {}
  int lineCount() const override { return static_cast<int>(lines_.size()); }
  QString line(int index) const override { return index >= 0 && index < lines_.size() ? lines_[index] : QString(); }

 private:
  QStringList lines_;
};

// The caret mark in test documents.
inline constexpr char16_t kCaret = u'\u2038';

// A document written with one caret mark, and a request at that mark.
class CaretDocument {
 public:
  explicit CaretDocument(const QString& marked, QStringList words = {}) : words_(std::move(words)) {
    const qsizetype at = marked.indexOf(kCaret);
    const QString before = marked.left(at);
    line_ = static_cast<int>(before.count(u'\n'));
    column_ = static_cast<int>(at - (before.lastIndexOf(u'\n') + 1));
    lines_.emplace(QString(marked).remove(at, 1));
  }
  CompletionRequest request(qint64 revision = 0) const {
    return CompletionRequest{*lines_, revision, nullptr, line_, lines_->line(line_), column_, words_};
  }

 private:
  std::optional<TextLines> lines_;
  QStringList words_;
  int line_ = 0;
  int column_ = 0;
};

inline QStringList labelsOf(const std::optional<Completion>& c) {
  QStringList out;
  if (c) {
    for (const auto& s : c->suggestions) out.push_back(s.label);
  }
  return out;
}

inline void ensureKelvo() {
  if (!kelvo::KelvoLib::isInitialized()) runSync(kelvo::KelvoLib::initFrom(QStringLiteral(VELDRA_OUT_DIR "/libkelvo.so")));
}

}  // namespace veldra::test
