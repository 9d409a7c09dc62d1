#pragma once
// An entry of a long scrolling column that is built only when it comes near what is shown:
// until then it holds an estimated height and nothing else. Inside a scroll area whose widget
// lays its entries out in a vertical box (a `ScrollColumn`), the area's reveal watcher builds
// every entry within a viewport's height of the visible part, on showing, resizing, scrolling
// and layout changes, and keeps the shown content in place when entries above it grow.
// Elsewhere an entry builds when it is first shown.
#include <QWidget>

#include <functional>

namespace orvia {

class LazyEntry : public QWidget {
 public:
  LazyEntry(std::function<QWidget*()> build, int estimate, QWidget* parent = nullptr);
  bool built() const { return content_ != nullptr; }
  QWidget* content() const { return content_; }
  void build();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;

 private:
  void attach();
  std::function<QWidget*()> build_;
  int estimate_;
  QWidget* content_ = nullptr;
  bool watched_ = false;  // a scroll area's reveal watcher decides when it builds
};

}  // namespace orvia
