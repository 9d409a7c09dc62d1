#pragma once
// A link that reads as text: it wraps onto as many lines as its width needs, in the primary
// colour, underlined under the pointer, and acts on a click, Enter or Space. For links inside
// running text (terms, help) where a one-line button would be cut on a narrow window.

#include <QTextLayout>

#include <functional>

#include "orvia_ui/controls/control_base.h"
#include "orvia_ui/runtime/typography.h"

namespace orvia {

struct LinkTextConfig {
  QString text;
  std::function<void()> onPressed;  // absent: disabled, drawn faded
  AppTextStyle style = AppTextStyle::subheadline;
  bool emphasized = true;
};

class LinkText : public ControlBase {
 public:
  explicit LinkText(LinkTextConfig config, QWidget* parent = nullptr);
  void setConfig(LinkTextConfig config);
  const LinkTextConfig& config() const { return config_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  AccessibleNode accessibleNode() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dependenciesChanged() override;

 private:
  TextStyle textStyle() const;
  // Lays the text out at `width` (the ring's inset taken off); returns the text's height.
  double layOut(QTextLayout& layout, double width, bool underline = false) const;
  void press();
  LinkTextConfig config_;
  bool held_ = false;
};

}  // namespace orvia
