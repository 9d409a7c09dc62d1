#pragma once
// A screen's texts and rows at the frame's text scale: opened at 100 %, changed live to 140 %,
// compared with the same screen opened at 140 %, and changed back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/components_test_support.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/runtime/scope.h"
#include "orvia_ui/runtime/text_scale.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"

namespace veldra::test {

// Lets posted layouts, queued rebuilds and deferred deletes run.
inline void settleScreen(int ms = 80) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The height of a painted list's row as laid out now; -1 when it is not.
inline double rowHeightOf(orvia::OrviaReorderableListView* list, std::size_t index = 0) {
  const auto rect = list ? list->view().itemRect(index) : std::nullopt;
  return rect ? rect->height() : -1.0;
}

// Publishes `scale` to everything below `host`, as the frame does.
inline void publishTextScale(QWidget* host, double scale) { orvia::Scope<orvia::TextScale>::provide(host, orvia::TextScale{scale}); }

// Shown hosts opened at a text scale, gone with the set.
struct ScaledHosts {
  std::vector<std::unique_ptr<orvia::Theme>> all;
  // A host of `size` in `theme` (a light one when none) at `scale`, filled by what `make` builds in it.
  QWidget* open(double scale, QSize size, const std::function<QWidget*(QWidget* host)>& make, orvia::ThemeDataPtr theme = {}) {
    if (!theme) {
      theme = orvia::ThemeData::create(orvia::ThemeDataParams{
          .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))});
    }
    auto* host = all.emplace_back(std::make_unique<orvia::Theme>(std::move(theme))).get();
    installComponentTexts(host);
    orvia::ViewScope::provide(host, orvia::ViewFacts{QSizeF(size), orvia::isMobileWidth(size.width()), QSizeF()});
    publishTextScale(host, scale);
    host->resize(size);
    host->setChild(make(host));
    host->show();
    return host;
  }
};

struct TextScaleProbe {
  std::string name;
  // Opens the screen in a shown host of its own at `scale` (publishTextScale first) and returns
  // the host; the caller owns it.
  std::function<QWidget*(double scale)> open;
  // Sizes of the screen's texts or rows, each of which grows with the scale.
  std::function<std::vector<double>(QWidget* host)> measure;
  std::function<void()> settle = [] { settleScreen(); };
};

inline void expectFollowsTextScale(const TextScaleProbe& probe) {
  SCOPED_TRACE(probe.name);
  QWidget* host = probe.open(1.0);
  probe.settle();
  const std::vector<double> plain = probe.measure(host);
  ASSERT_FALSE(plain.empty());
  publishTextScale(host, 1.4);
  probe.settle();
  const std::vector<double> live = probe.measure(host);
  QWidget* built = probe.open(1.4);
  probe.settle();
  const std::vector<double> scaled = probe.measure(built);
  ASSERT_EQ(live.size(), plain.size());
  ASSERT_EQ(scaled.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_GT(live[i], plain[i]) << "size " << i << ": a live change lays the screen out again";
    EXPECT_NEAR(live[i], scaled[i], 1.0) << "size " << i << ": as the screen opened at 140 %";
  }
  publishTextScale(host, 1.0);
  probe.settle();
  const std::vector<double> back = probe.measure(host);
  ASSERT_EQ(back.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR(back[i], plain[i], 1.0) << "size " << i << ": back at 100 %";
}

}  // namespace veldra::test
