#pragma once
// Pages of a detail sheet switched by a segmented control. The selected page is built afresh
// whenever the selection changes; with one tab only its page shows, without the control.
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace orvia {
class SegmentedControlBase;
}

namespace veldra {

struct DetailTab {
  QString label;
  std::function<QWidget*(QWidget* parent)> build;
};

class DetailTabs : public QWidget {
 public:
  explicit DetailTabs(std::vector<DetailTab> tabs, QWidget* parent = nullptr);
  // New tabs keep the selected index (the last tab when it is now beyond them).
  void setTabs(std::vector<DetailTab> tabs);
  void select(int index);
  int selectedIndex() const { return selected_; }
  int tabCount() const { return int(tabs_.size()); }
  QWidget* page() const { return page_; }
  orvia::SegmentedControlBase* control() const { return control_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void place();
  std::vector<DetailTab> tabs_;
  std::vector<QString> labels_;
  int selected_ = 0;
  QWidget* clearance_ = nullptr;
  QWidget* inner_ = nullptr;
  QWidget* below_ = nullptr;  // the page's clip below the control
  orvia::SegmentedControlBase* control_ = nullptr;
  QWidget* page_ = nullptr;
};

}  // namespace veldra
