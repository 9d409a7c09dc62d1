#pragma once
// English kit texts for widgets built outside the application's frame.
#include <QImage>
#include <QWidget>

#include <cstdlib>

#include <vector>

#include "orvia_ui/navigation/card_transition.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"

namespace veldra::test {

class ComponentTexts : public orvia::UiLocalizations {
 public:
  QString back() const override { return QStringLiteral("Back"); }
  QString cancel() const override { return QStringLiteral("Cancel"); }
  QString clearSearch() const override { return QStringLiteral("Clear search"); }
  QString close() const override { return QStringLiteral("Close"); }
  QString copy() const override { return QStringLiteral("Copy"); }
  QString cut() const override { return QStringLiteral("Cut"); }
  QString dialog() const override { return QStringLiteral("Dialog"); }
  QString hidePassword() const override { return QStringLiteral("Hide password"); }
  QString more() const override { return QStringLiteral("More"); }
  QString noSearchResults() const override { return QStringLiteral("No results"); }
  QString paste() const override { return QStringLiteral("Paste"); }
  QString reset() const override { return QStringLiteral("Reset"); }
  QString search() const override { return QStringLiteral("Search"); }
  QString select() const override { return QStringLiteral("Select"); }
  QString selectAll() const override { return QStringLiteral("Select all"); }
  QString showLess() const override { return QStringLiteral("Show less"); }
  QString showMore() const override { return QStringLiteral("Show more"); }
  QString showPassword() const override { return QStringLiteral("Show password"); }
  QString sort() const override { return QStringLiteral("Sort"); }
  QString submit() const override { return QStringLiteral("Submit"); }
};

// The widgets of type W under `root`, in tree order. The kit's and the screens' widgets have no
// meta-object of their own, so `findChild<W*>` cannot tell them from any other widget.
template <typename W>
std::vector<W*> childrenOf(const QWidget* root) {
  std::vector<W*> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<W*>(w)) out.push_back(t);
  return out;
}
template <typename W>
W* childOf(const QWidget* root) {
  const std::vector<W*> all = childrenOf<W>(root);
  return all.empty() ? nullptr : all.front();
}

// How many pixels of `image` inside `rect` are `colour`, within a few levels per channel (a
// ring drawn on whole pixels, its edges smoothed).
inline int pixelsOfColour(const QImage& image, const QRect& rect, const QColor& colour) {
  int n = 0;
  const QRect inside = rect & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += std::abs(c.red() - colour.red()) <= 6 && std::abs(c.green() - colour.green()) <= 6 &&
           std::abs(c.blue() - colour.blue()) <= 6;
    }
  }
  return n;
}

inline void installComponentTexts(QWidget* host) {
  static ComponentTexts texts;
  orvia::setUiLocalizationsOf(host, &texts);
}

// A hidden themed window of `size` on a fake frame clock, animations on, with a navigator over
// it showing a first page: a page pushed on it moves as the clock is pumped.
struct NavigatorRig {
  explicit NavigatorRig(QSize size, orvia::ThemeDataPtr theme = orvia::ThemeData::create({})) : host(std::move(theme)) {
    orvia::setFrameClockOf(&host, &clock);
    installComponentTexts(&host);
    host.resize(size);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    navigator = new orvia::Navigator(&host);
    navigator->setGeometry(host.rect());
    host.show();
    navigator->push(std::make_unique<orvia::CardPageRoute>([](QWidget* parent) { return new QWidget(parent); }));
    clock.pumpUntilIdle();
  }
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override_{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme host;
  orvia::Navigator* navigator = nullptr;
};

}  // namespace veldra::test
