#pragma once
// The forms kit's page for picking one option out of sections: a title, a search once there
// are ten options or more, a check mark on the current choice, which is scrolled into view on
// opening. The page does not close itself: it calls `onSelected` and the caller decides.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "base/search.h"

namespace orvia {
class ScrollColumn;
}

namespace veldra {

class Scaffold;

struct SelectionSection {
  std::optional<QString> title;
  std::vector<QString> items;
  std::function<std::optional<QString>(const QString&)> subtitleOf;
};

struct SelectionSheetConfig {
  QString title;
  std::vector<SelectionSection> sections;
  std::function<QString(const QString&)> labelOf;  // none: the value itself
  std::function<std::optional<QString>()> selected;
  std::function<void(const QString&)> onSelected;
  std::optional<QString> emptyText;
};

// The sections left after the search: options whose label (and subtitle) hold every term;
// sections without options are dropped.
std::vector<SelectionSection> matchingSections(const std::vector<SelectionSection>& sections, const SearchQuery& query,
                                               const std::function<QString(const QString&)>& labelOf);

class SelectionSheet : public QWidget {
 public:
  explicit SelectionSheet(SelectionSheetConfig config, QWidget* parent = nullptr);
  void handleSearch(const QString& text);
  bool offersSearch() const;
  Scaffold* scaffold() const { return scaffold_; }
  // The rows shown now, in order (each row's accessible name is its label).
  std::vector<QWidget*> rows() const { return rows_; }
  QSize sizeHint() const override { return QSize(440, 560); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildBody();
  void rebuild();
  SelectionSheetConfig config_;
  SearchQuery query_;
  Scaffold* scaffold_ = nullptr;
  std::vector<QWidget*> rows_;
  bool revealed_ = false;
};

}  // namespace veldra
