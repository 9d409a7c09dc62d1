#pragma once
// The page layout of the kit: the body fills the whole page and scrolls under an app bar that
// floats over its top; the body learns the bar's height through `TopInset` (content starts
// below the bar). An optional header sits fixed below the bar and an optional foot item at the
// bottom, whose height the body must leave free (`BottomInset`). When keyboard focus lands on a
// control hidden under the bar, the nearest vertical scroll area jumps (after the frame) so the
// control shows just below the bar.
// `AppBar`: a leading button in a fixed-width slot, a title and a row of actions in a toolbar
// 72 px high (48 in a compact sheet), 16 px from the edges on mobile-sized views and 20 px
// elsewhere. Over a scrolling page it paints a scrim that holds 0.9 alpha at its top and fades
// out across the bar and 16 px below it.
#include <QWidget>
#include <vector>

#include "orvia_ui/runtime/lifetime.h"


namespace orvia {

class AppBar : public QWidget {
 public:
  static constexpr int kHeight = 72;
  static constexpr int kCompactHeight = 48;
  static constexpr int kScrimExtension = 16;
  explicit AppBar(QWidget* parent = nullptr);
  void setCenterTitle(bool centre);
  void setCompact(bool compact);
  int toolbarHeight() const { return compact_ ? kCompactHeight : kHeight; }
  // 16 on mobile-sized views (and in sheets), else 20.
  int edgeSpace() const;
  int leadingWidth() const { return 40 + 2 * edgeSpace(); }
  void setTitle(const QString& title);
  QString title() const { return title_; }
  void setLeading(QWidget* leading);
  void addAction(QWidget* action);
  bool titleCentred() const { return centerTitle_; }
  QRect titleRect() const;
  QSize sizeHint() const override { return QSize(360, toolbarHeight() + kScrimExtension); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QString title_;
  QWidget* leading_ = nullptr;
  std::vector<QWidget*> actions_;
  bool centerTitle_ = false;
  bool compact_ = false;
  Subscription view_;
};

class OrviaScaffold : public QWidget {
 public:
  explicit OrviaScaffold(QWidget* parent = nullptr);
  AppBar* appBar() const { return bar_; }
  // The body is laid out over the whole page, behind the bar.
  void setBody(QWidget* body);
  QWidget* body() const { return body_; }
  void setHeader(QWidget* header);
  void setFoot(QWidget* foot);
  double contentTopInset() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void handleFocusChange(QWidget* now);
  void reveal(QWidget* target);
  AppBar* bar_;
  QWidget* body_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* foot_ = nullptr;
};

}  // namespace orvia
