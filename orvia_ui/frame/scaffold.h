#pragma once
// The page layout of the kit: the body fills the whole page and scrolls under an app bar that
// floats over its top; the body learns the bar's height through `TopInset` (content starts
// below the bar). An optional header sits fixed below the bar and an optional foot item at the
// bottom, whose height the body must leave free (`BottomInset`).
// `AppBar`: leading button, title and actions in one row; it paints a scrim over what scrolls
// beneath it, strongest once the body has scrolled, and on mobile-sized views its title moves
// to the leading edge.
#include <QWidget>
#include <vector>

#include "orvia_ui/runtime/lifetime.h"

class QAbstractScrollArea;

namespace orvia {

class AppBar : public QWidget {
 public:
  static constexpr int kHeight = 56;
  explicit AppBar(QWidget* parent = nullptr);
  void setTitle(const QString& title);
  QString title() const { return title_; }
  void setLeading(QWidget* leading);
  void addAction(QWidget* action);
  // 0 at the top of the body, 1 once it has scrolled under the bar.
  void setScrolledUnder(double amount);
  double scrolledUnder() const { return scrolledUnder_; }
  bool titleCentred() const;
  QSize sizeHint() const override { return QSize(360, kHeight); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QString title_;
  QWidget* leading_ = nullptr;
  std::vector<QWidget*> actions_;
  double scrolledUnder_ = 0;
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
  // Follows a scroll area of the body so the bar knows what scrolls under it.
  void followScroll(QAbstractScrollArea* area);
  double contentTopInset() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  AppBar* bar_;
  QWidget* body_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* foot_ = nullptr;
};

}  // namespace orvia
