#pragma once
// The detail sheets' building blocks: a label and value line that copies its value on press,
// and a titled section of such lines; `DetailPage` hosts sections in a scrolling page.
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "orvia_ui/theme/theme.h"
#include "state/container/provider.h"

namespace orvia {
class MetaChip;
}

namespace veldra {

class Scaffold;

struct DetailRowData {
  QString label;
  QString value;                    // shown at the end; empty: the label alone
  std::optional<QString> copyText;  // none: the press does nothing
  QWidget* valueWidget = nullptr;   // in place of the value text
  bool error = false;               // the value in the error colour
  // Captured traffic asks for the private-data warning before it is copied.
  bool captured = true;
};
// `DetailRow.text`: the value shown and copied.
inline DetailRowData detailText(QString label, QString text) {
  DetailRowData s{std::move(label), text};
  s.copyText = std::move(text);
  return s;
}

QWidget* detailRow(const DetailRowData& data, QWidget* parent = nullptr);
// A titled grouped card of rows (nothing when there are none).
QWidget* detailSection(const QString& title, std::vector<QWidget*> rows);

// A value of meta chips in runs that wrap (6 apart, 4 between lines), each line at the end of
// the row; with `arrows`, a "→" between neighbours. Like a text value it takes at most its
// share of the row, so that the label stays.
class DetailChipWrap : public QWidget {
 public:
  DetailChipWrap(const QStringList& labels, bool arrows, QWidget* parent = nullptr);
  const std::vector<orvia::MetaChip*>& chips() const { return chips_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  orvia::TextStyle arrowStyle() const;
  double arrowWidth() const;
  double lineWidth() const;
  // Lays the runs out at `width` (placing the chips when `apply`); returns the height.
  double place(int width, bool apply) const;
  void watchRow();
  void bound();
  bool arrowsBetween_;
  std::vector<orvia::MetaChip*> chips_;
  mutable std::vector<QPointF> arrows_;
  QPointer<QWidget> row_;
  orvia::WidgetThemeContext theme_;
};

// A page scaffold titled `title` around a scrolling column of `sections`.
class DetailPage : public QWidget {
 public:
  DetailPage(const QString& title, std::vector<QWidget*> sections, QWidget* parent = nullptr,
             std::vector<std::function<QWidget*(QWidget*)>> actions = {});
  Scaffold* scaffold() const { return scaffold_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Scaffold* scaffold_;
};

}  // namespace veldra
