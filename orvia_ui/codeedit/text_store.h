#pragma once
// The text behind the code editor: lines addressed by (line, UTF-16 column). The editor only
// reads the lines it shows, so a store may keep its text anywhere (the application keeps it in
// its native rope); `LineTextStore` keeps plain lines in memory.

#include <QString>
#include <QStringList>

#include <vector>

namespace orvia {

struct TextPos {
  int line = 0;
  int column = 0;  // UTF-16 units
  auto operator<=>(const TextPos&) const = default;
};

// The position after `text` placed at `from`.
TextPos endOfInsert(TextPos from, QStringView text);

class TextStore {
 public:
  virtual ~TextStore() = default;
  virtual int lineCount() const = 0;  // at least 1
  virtual QString line(int index) const = 0;
  // Replaces the text between two valid positions (from <= to) with `text`, which may hold "\n".
  virtual void replace(TextPos from, TextPos to, const QString& text) = 0;

  virtual QString text() const;
  virtual QString slice(TextPos from, TextPos to) const;
  // UTF-16 units, line breaks counted as one.
  virtual qint64 length() const;
};

class LineTextStore final : public TextStore {
 public:
  explicit LineTextStore(const QString& text = {});
  int lineCount() const override { return static_cast<int>(lines_.size()); }
  QString line(int index) const override;
  void replace(TextPos from, TextPos to, const QString& text) override;
  qint64 length() const override { return length_; }

 private:
  std::vector<QString> lines_;
  qint64 length_ = 0;
};

}  // namespace orvia
