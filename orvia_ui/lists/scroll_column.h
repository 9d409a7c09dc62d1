#pragma once
// A vertical column of widgets that scrolls under the page's floating bar: the first entry
// starts below the app-bar inset (or a given top), the last ends `bottom` above the page's
// bottom inset. Entries are stretched across; gaps between entries are given per entry. The
// insets are followed as they change (the dock comes and goes with the window's width).
// Wheel and keyboard scrolling come from Qt's scroll area; no scroll bar is drawn by it.
#include <QScrollArea>

#include <memory>
#include <optional>

#include "lifetime/lifetime.h"

namespace orvia {

class FocusRingRule;

class ScrollColumn : public QScrollArea {
 public:
  struct Padding {
    std::optional<double> top;  // none: the app-bar inset of the context
    double bottom = 32;
    double sides = 0;
    // Off when something else keeps clear of the bottom inset (a page's footer below the column).
    bool clearsBottomInset = true;
  };
  explicit ScrollColumn(Padding padding, QWidget* parent = nullptr);
  ScrollColumn() : ScrollColumn(Padding{}) {}
  ~ScrollColumn() override;
  // Adds an entry with `gapAfter` below it.
  void add(QWidget* entry, double gapAfter = 0);
  QWidget* column() const { return column_; }
  int count() const;
  // Whether the column holds the keyboard with its ring showing (a column without controls is a
  // Tab stop of its own).
  bool ringShown() const;

 protected:
  bool event(QEvent* event) override;

 private:
  class Ring;
  void applyPadding();
  Padding padding_;
  QWidget* column_;
  Lifetime watching_;
  Ring* ring_ = nullptr;
  std::unique_ptr<FocusRingRule> rule_;  // last: it goes first
};

}  // namespace orvia
