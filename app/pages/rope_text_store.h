#pragma once
// The code editor's text store over the native rope: the editor addresses lines and UTF-16
// columns, the rope counts code points; the document keeps the fetched lines and the edit
// history that completion reads.

#include <optional>

#include "editor/rope_document.h"
#include "orvia_ui/codeedit/text_store.h"

namespace veldra {

class RopeTextStore final : public orvia::TextStore {
 public:
  explicit RopeTextStore(kelvo::RopeBridge rope) : document_(std::move(rope)) {}

  int lineCount() const override { return std::max(1, document_.lineCount()); }
  QString line(int index) const override { return document_.line(index); }
  void replace(orvia::TextPos from, orvia::TextPos to, const QString& text) override;
  QString text() const override { return document_.rope().getText(); }
  qint64 length() const override;

  const RopeDocument& document() const { return document_; }

 private:
  qint64 charIndex(orvia::TextPos pos) const;

  RopeDocument document_;
  mutable std::optional<qint64> length_;
};

}  // namespace veldra
