#pragma once
// Keeps a page's bottom padding and keyboard inset steady while the page is covered or hidden,
// so a keyboard opened by another page does not make it lay out again. A covered or hidden page
// keeps the values it had and only ever takes smaller ones; once it is current and shown again
// a hold lasts until the live inset is no larger than the held one, and focus moving into the
// page ends any hold.
#include <QPointer>
#include <QWidget>
#include <optional>

#include "lifetime/lifetime.h"

namespace orvia {

class Navigator;

class KeyboardInsetHold : public QWidget {
 public:
  struct Insets {
    double padding = 0;  // bottom padding
    double inset = 0;    // bottom view inset
    bool operator==(const Insets&) const = default;
  };
  explicit KeyboardInsetHold(QWidget* child, QWidget* parent = nullptr);
  ~KeyboardInsetHold() override;

  QWidget* child() const { return child_; }
  const std::optional<Insets>& held() const { return held_; }
  // The values the child sees now.
  Insets applied() const;
  // Looks again (the page's route or activity changed).
  void refresh();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::optional<Insets> nextHeld(const Insets& current) const;
  bool hasFocusInside() const;
  void watchNavigator();

  QWidget* child_;
  Insets last_;
  std::optional<Insets> held_;
  QPointer<Navigator> navigator_;
  Subscription routes_;
  Lifetime watching_;
  QMetaObject::Connection focus_;
};

}  // namespace orvia
