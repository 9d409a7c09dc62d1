#pragma once
// A box around a navigator that is as tall as the content of the page on top (a paged sheet:
// a short page gives a short sheet) and moves between the heights of two pages along the
// route animation while a page is pushed, popped or dragged back. Each page's content height is
// its page widget's height for the box's width (heightForWidth, else its size hint). The
// navigator keeps the box's width and the tallest page's height; the box shows its top part.
#include <QWidget>
#include <memory>

#include "orvia_ui/runtime/frame_clock.h"
#include "orvia_ui/runtime/lifetime.h"

namespace orvia {

class Navigator;
class Route;

class NavigatorResizable : public QWidget {
 public:
  explicit NavigatorResizable(QWidget* parent = nullptr);
  ~NavigatorResizable() override;

  Navigator* navigator() const { return navigator_; }
  // The height the box rests on or moves through now.
  double currentHeight() const;
  QSize sizeHint() const override;
  // Measures the pages again (a page's content changed).
  void contentChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double contentHeightOf(const Route* route) const;
  void follow();

  Navigator* navigator_;
  std::unique_ptr<Ticker> ticker_;
  double height_ = 0;
  Lifetime subscriptions_;
};

}  // namespace orvia
