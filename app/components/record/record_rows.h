#pragma once
// The painted rows of the record kit: a table row of cells at the table's widths, and the card
// of the list layout (header labels and timestamp, trailing text, title, meta lines and chips).
// Rows are plain painted items of the kit's virtualised list; a pressed label reports its
// filter through the row's hit test.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/record_kit.h"
#include "orvia_ui/lists/sliver_list.h"
#include "orvia_ui/runtime/typography.h"

namespace orvia {
class WidgetThemeContext;
}

namespace veldra {

enum class RecordTone { neutral, warning, error };

// Colours and styles every row of a list shares; taken from the theme by the list's owner.
struct RecordLook {
  QColor raised;       // striped rows, cards, neutral labels
  QColor raisedHigh;   // chips on a card
  QColor pressed;
  QColor primaryText, secondaryText, error;
  QColor warningContainer, onWarningContainer, errorContainer, onErrorContainer, warningText;
  QColor focusRing;  // the kit's ring around the row the keyboard focused
  orvia::TextStyle body, title, meta, caption, header;
  double textScale = 1;

  static RecordLook of(const QWidget* context);
  // The font of one of the look's styles, and the width of a text in it; both kept per look
  // (rows measure the same host names and figures again on every update).
  const QFont& fontOf(const orvia::TextStyle& style) const;
  double textWidth(const orvia::TextStyle& style, const QString& text) const;
  // The text cut with an ellipsis to fit `width`.
  QString elidedText(const orvia::TextStyle& style, const QString& text, double width) const;
  // Draws one line of text in a style, its left end at `leftMid.x()`, centred on `leftMid.y()`.
  void drawText(QPainter& painter, const orvia::TextStyle& style, const QString& text, QPointF leftMid) const;
  QColor labelBackground(RecordTone tone) const;
  QColor labelText(RecordTone tone) const;

 private:
  struct TextCache;
  mutable std::shared_ptr<TextCache> cache_;  // shared by copies (same styles)
};

// Keeps `look` taken from `owner`'s theme: taken now, and again whenever the theme above the
// owner changes (light to dark, a new seed colour) or its text scale does, after which
// `changed` runs so that the owner's rows and painted parts follow. The owner keeps the
// result while it keeps `look`.
std::unique_ptr<orvia::WidgetThemeContext> followRecordLook(QWidget* owner, RecordLook& look,
                                                            std::function<void()> changed);

// A run of a cell or a line: plain text (muted or in a colour), a tonal label, a chip, an arrow.
struct RecordRun {
  enum class Kind { text, label, chip, arrow };
  Kind kind = Kind::text;
  QString text;
  bool muted = false;
  std::optional<QColor> colour;
  RecordTone tone = RecordTone::neutral;
  std::optional<RecordFilter> filter;  // pressing the run adds this filter
  bool stretch = false;                // a text run that takes the remaining width
  bool joined = false;                 // follows the run before without a gap ("host:" "443")

  static RecordRun plain(QString text, bool muted = false) { return {Kind::text, std::move(text), muted}; }
  static RecordRun label(QString text, RecordTone tone = RecordTone::neutral, std::optional<RecordFilter> filter = {}) {
    RecordRun r{Kind::label, std::move(text)};
    r.tone = tone;
    r.filter = std::move(filter);
    return r;
  }
  static RecordRun chip(QString text, std::optional<RecordFilter> filter = {}) {
    RecordRun r{Kind::chip, std::move(text)};
    r.filter = std::move(filter);
    return r;
  }
  static RecordRun arrow() { return {Kind::arrow, QStringLiteral("→")}; }
  bool operator==(const RecordRun&) const = default;
};
using RecordCell = std::vector<RecordRun>;

// The text a cell shows for copying: its runs joined; "—" stands for an empty cell.
QString recordCellText(const RecordCell& cell);

class RecordRowItem : public orvia::ListItem {
 public:
  // The filter of the run under a point in row coordinates, if any.
  std::optional<RecordFilter> filterAt(QPointF point) const;

 protected:
  struct Hit {
    QRectF rect;
    RecordFilter filter;
  };
  mutable std::vector<Hit> hits_;
};

// One table row: cells at the table's widths, 8 px inside each, one line each with an ellipsis.
class RecordTableRowItem : public RecordRowItem {
 public:
  struct Data {
    std::vector<RecordCell> cells;
    std::vector<double> widths;
    std::vector<bool> alignEnd;
    double height = 36;
    bool striped = false;
    bool operator==(const Data&) const = default;
  };
  explicit RecordTableRowItem(const RecordLook* look) : look_(look) {}
  void set(Data data, bool pressed);
  const Data& data() const { return data_; }
  double layout(double crossAxisExtent) override;
  void paint(QPainter& painter, const QRectF& rect) const override;

 private:
  const RecordLook* look_;
  Data data_;
  bool pressed_ = false;
};

// One card of the list layout.
class RecordCardItem : public RecordRowItem {
 public:
  struct Data {
    RecordCell header;     // timestamp and labels
    QString trailing;      // at the far end of the header line
    RecordCell title;      // first runs in the title style, wrapping to `titleMaxLines`
    std::vector<RecordCell> lines;  // further lines in the meta style (wrapping runs)
    // At most this many lines for the title and for lines[i]; 0 or absent: as many as needed.
    int titleMaxLines = 0;
    std::vector<int> linesMaxLines;
    double spacingAbove = 8;
    bool operator==(const Data&) const = default;
  };
  explicit RecordCardItem(const RecordLook* look) : look_(look) {}
  void set(Data data, bool pressed);
  const Data& data() const { return data_; }
  double layout(double crossAxisExtent) override;
  void paint(QPainter& painter, const QRectF& rect) const override;

 private:
  // `maxLines` 0: as many as the runs need. `trailing` goes at the far end of the last line.
  double paintRuns(QPainter* painter, const RecordCell& runs, const orvia::TextStyle& style, QPointF origin,
                   double width, int maxLines = 0, const QString& trailing = {}) const;
  int lineLimit(std::size_t i) const { return i < data_.linesMaxLines.size() ? data_.linesMaxLines[i] : 0; }
  const RecordLook* look_;
  Data data_;
  bool pressed_ = false;
  double height_ = 100;
};

// Paints the runs of one table cell into `rect` (one line, end-aligned when asked). Neutral
// labels and chips take `raisedOver`, the raised colour above the surface under the cell (a
// striped row is itself the raised colour; a label in that colour would vanish).
void paintRecordCell(QPainter& painter, const RecordLook& look, const RecordCell& cell, const QRectF& rect,
                     bool alignEnd, std::vector<std::pair<QRectF, RecordFilter>>* hits = nullptr,
                     std::optional<QColor> raisedOver = std::nullopt);
// Where each run of a cell goes on its line: the start and width of each shown run.
std::vector<std::pair<double, double>> recordCellRunSpans(const RecordLook& look, const RecordCell& cell,
                                                          const QRectF& rect, bool alignEnd);

}  // namespace veldra
