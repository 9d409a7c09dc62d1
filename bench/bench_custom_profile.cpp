// The custom profile editor over a profile of 300 groups and 5,000 rules at DPR 2 on the
// offscreen platform, stepped by a fake frame clock: the editor's first paint (build, lay out,
// paint the overview with the data loaded) and the frame that adds the groups after it; the
// rules page's scrolling frames; and the longest UI-thread slice while the group check of a
// changed rule runs (above the work threshold it runs in a worker). Reported: median, p99, worst.
// Give it two cores or more (taskset -c A,B): on one, the check's worker takes turns with the
// UI thread and its time shows up in the UI thread's slices.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "actions/action_env.h"
#include "bench/offscreen_screens.h"
#include "components/list_editor_page.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/runtime/fake_frame_clock.h"
#include "orvia_ui/runtime/scroll_position.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "shell/ui_texts.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/rules.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/custom_profile_view.h"
#include "views/profiles/custom_rules_view.h"

namespace {

using namespace veldra;

constexpr int kGroups = 300;
constexpr int kRules = 5000;
constexpr qint64 kProfile = 4242;

using veldra::bench::Figures;
using veldra::bench::summary;
Figures g_first, g_groups, g_scroll, g_check;

state::ProxyGroupList manyGroups() {
  state::ProxyGroupList out;
  for (int i = 0; i < kGroups; ++i) {
    ProxyGroup g;
    g.id = 100 + i;
    g.profileId = kProfile;
    g.name = QStringLiteral("Group %1").arg(i);
    // Members: later groups and the built-ins, so the check has work (groups plus members > 2000).
    QStringList members;
    for (int m = 1; m <= 8; ++m) members << (i + m < kGroups ? QStringLiteral("Group %1").arg(i + m) : QStringLiteral("DIRECT"));
    g.proxies = members;
    out << g;
  }
  return out;
}

QList<Rule> manyRules() {
  static const QStringList kinds{"DOMAIN-SUFFIX,site%1.example,Group %2", "DOMAIN,host%1.example,REJECT",
                                 "DOMAIN-KEYWORD,word%1,Group %2", "PROCESS-NAME,app%1.exe,DIRECT"};
  QList<Rule> out;
  for (int i = 0; i < kRules; ++i) {
    QString line = kinds[i % kinds.size()];
    line = line.contains("%2") ? line.arg(i).arg(i % kGroups) : line.arg(i);
    out << Rule::parse(line, 10000 + i);
  }
  return out;
}

void wait(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Rig {
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  state::Container c{{state::databaseProvider.overrideWithValue(&db)}};
  Lifetime keep;
  orvia::FakeFrameClock clock;
  orvia::FrameClockOverride override{clock};
  orvia::ScopedAnimationsDisabled animations{false};
  orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};
  Rig() {
    auto& profiles = c.notifier(state::profilesProvider);
    Profile p = Profile::custom(QStringLiteral("Bench"));
    p.id = kProfile;
    profiles.put(p);
    wait([&] { return profiles.pendingWrites() == 0; });
    auto none = [](const auto&, const auto&) {};
    keep += c.listen(state::profileRulesProvider(kProfile), none);
    keep += c.listen(state::proxyGroupsProvider(kProfile), none);
    keep += c.listen(state::customProfileDataProvider(kProfile), none);
    keep += c.listen(state::customProfileIssuesProvider(kProfile), none);
    wait([&] {
      return !c.read(state::profileRulesProvider(kProfile)).isLoading() && c.read(state::proxyGroupsProvider(kProfile)).hasValue();
    });
    auto& groups = c.notifier(state::proxyGroupsProvider(kProfile));
    groups.setAll(manyGroups());
    auto& rules = c.notifier(state::profileRulesProvider(kProfile));
    rules.setAll(manyRules());
    wait([&] { return groups.pendingWrites() == 0 && rules.pendingWrites() == 0; });
    wait([&] { return c.read(state::customProfileDataProvider(kProfile)).has_value(); });
    orvia::setUiLocalizationsOf(&window, &appUiLocalizations());
    const QSize size(1280, 800);
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), false, QSizeF()});
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screen->devicePixelRatio() == 2.0) window.move(screen->geometry().topLeft() + QPoint(20, 20));
    }
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      clock.pumpUntilIdle(orvia::milliseconds(16), 200);
    }
  }
};

void BM_CustomProfile(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig;
    std::vector<double> first, groups, scroll, check;
    for (int round = 0; round < 5; ++round) {
      QElapsedTimer t;
      t.start();
      auto* view = new CustomProfileView(rig.c, kProfile, false, &rig.window);
      rig.window.setChild(view);
      rig.window.show();
      rig.window.repaint();
      first.push_back(t.nsecsElapsed() / 1e6);
      QElapsedTimer g;
      g.start();
      wait([&] { return view->groupsShown(); });
      rig.window.repaint();
      groups.push_back(g.nsecsElapsed() / 1e6);
      rig.settle();
      delete view;
    }
    auto* rules = new CustomRulesView(rig.c, kProfile, &rig.window);
    rig.window.setChild(rules);
    rig.settle();
    auto& list = rules->page()->list()->view();
    auto& position = list.position();
    for (double y = 0; y < 40000; y += 37) {
      QElapsedTimer f;
      f.start();
      position.jumpTo(y);
      rig.window.repaint();
      scroll.push_back(f.nsecsElapsed() / 1e6);
    }
    // The group check: a rule naming a missing group becomes an issue. The change itself (the
    // list's step and the check's start) is one slice; then each slice of the event loop (and a
    // repaint) is timed until the new issues arrive and the page has drawn what they changed.
    for (int round = 0; round < 5; ++round) {
      const int before = int(rig.c.read(state::customProfileIssuesProvider(kProfile)).rules.size());
      Rule changed = Rule::parse(QStringLiteral("DOMAIN,changed%1.example,Missing %1").arg(round), 900000 + round);
      QElapsedTimer step;
      step.start();
      rig.c.notifier(state::profileRulesProvider(kProfile)).put(changed);
      check.push_back(step.nsecsElapsed() / 1e6);
      QElapsedTimer all;
      all.start();
      int after = 0;  // slices once the issues are in: the page draws what they changed
      while (after < 2 && all.elapsed() < 30000) {
        if (int(rig.c.read(state::customProfileIssuesProvider(kProfile)).rules.size()) != before) ++after;
        QElapsedTimer f;
        f.start();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        rig.window.repaint();
        check.push_back(f.nsecsElapsed() / 1e6);
      }
    }
    delete rules;
    g_first = summary(first);
    g_groups = summary(groups);
    g_scroll = summary(scroll);
    g_check = summary(check);
  }
  state.counters["first_paint_ms"] = g_first.median;
  state.counters["groups_frame_ms"] = g_groups.median;
  state.counters["scroll_median_ms"] = g_scroll.median;
  state.counters["check_worst_slice_ms"] = g_check.worst;
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("custom-profile"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  benchmark::RegisterBenchmark("CustomProfile/300groups/5000rules/1280x800/DPR2", BM_CustomProfile)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  veldra::bench::runBenchmarks(argc, argv);
  std::printf("\nCustom profile editor, %d groups and %d rules at DPR 2: first paint median %.2f ms (worst %.2f); groups frame "
              "median %.2f ms (worst %.2f); rules scroll frames median %.2f ms, p99 %.2f ms (%d); group check: worst UI slice "
              "%.2f ms, median %.2f ms (%d slices)\n",
              kGroups, kRules, g_first.median, g_first.worst, g_groups.median, g_groups.worst, g_scroll.median, g_scroll.p99,
              g_scroll.frames, g_check.worst, g_check.median, g_check.frames);
  std::printf("goal: first paint < 150 ms; rules scroll median < 8 ms; no check slice over 16 ms\n");
  return 0;
}
