// The dialer proxies page of the custom profile editor over a profile whose one group lists
// 5,000 local proxies, at 1280 × 800 on the offscreen platform at DPR 2: how long the page
// takes to open (built, laid out and painted), and how long a dialer pick holds the UI thread,
// with the page open and, in the same run, with it closed (the profile's issue check runs
// either way). A pick is timed from the write until its new issues are in and the window has
// drawn them: the sum of the event loop's slices (waits for the check's worker are not counted) and
// the longest one. The page's share of a pick is the open median less the closed one.
// Give it two cores or more (taskset -c A,B).
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "bench/offscreen_screens.h"
#include "database/database.h"
#include "orvia_ui/frame/view_scope.h"
#include "orvia_ui/runtime/animation_switch.h"
#include "orvia_ui/theme/seeded_color_scheme.h"
#include "orvia_ui/theme/theme.h"
#include "orvia_ui/theme/ui_localizations.h"
#include "shell/ui_texts.h"
#include "state/collections/profiles.h"
#include "state/collections/proxy_groups.h"
#include "state/collections/resources.h"
#include "state/providers/custom_profile_providers.h"
#include "views/profiles/custom_sections.h"

namespace {

using namespace veldra;

constexpr int kProxies = 5000;
constexpr qint64 kProfile = 4343;

struct Pick {
  double total = 0;    // the slices' sum
  double longest = 0;  // the longest slice
};
std::vector<double> g_open;
std::vector<Pick> g_pickOpen, g_pickClosed;

CustomProxy proxy(int i) {
  CustomProxy p;
  p.id = 10000 + i;
  const std::string name = "node-" + std::to_string(i);
  p.definition = Json{{"name", name}, {"type", "ss"}, {"server", "s.test"}, {"port", 443}};
  return p;
}

struct Rig {
  QTemporaryDir dir;
  Database db{dir.filePath("database.sqlite")};
  state::Container c{{state::databaseProvider.overrideWithValue(&db)}};
  Lifetime keep;
  orvia::ScopedAnimationsDisabled animations{true};
  orvia::Theme window{orvia::ThemeData::create(orvia::ThemeDataParams{
      .colorScheme = orvia::seededColorScheme(orvia::Brightness::light, orvia::Color::fromArgb(0xFF007AFF))})};
  std::vector<qint64> ids;

  Rig() {
    auto& profiles = c.notifier(state::profilesProvider);
    Profile p = Profile::custom(QStringLiteral("Bench"));
    p.id = kProfile;
    profiles.put(p);
    bench::waitUntil([&] { return profiles.pendingWrites() == 0; });
    auto none = [](const auto&, const auto&) {};
    keep += c.listen(state::customProxiesProvider, none);
    keep += c.listen(state::proxyGroupsProvider(kProfile), none);
    keep += c.listen(state::proxyDialersProvider(kProfile), none);
    keep += c.listen(state::customProfileDataProvider(kProfile), none);
    keep += c.listen(state::customProfileIssuesProvider(kProfile), none);
    bench::waitUntil([&] {
      return c.read(state::customProxiesProvider).hasValue() && c.read(state::proxyGroupsProvider(kProfile)).hasValue() &&
             c.read(state::proxyDialersProvider(kProfile)).hasValue();
    });
    state::CustomProxyList proxies;
    QStringList names;
    for (int i = 0; i < kProxies; ++i) {
      proxies << proxy(i);
      names << QStringLiteral("node-%1").arg(i);
    }
    auto& local = c.notifier(state::customProxiesProvider);
    local.putAll(proxies);
    ProxyGroup g;
    g.id = 77;
    g.profileId = kProfile;
    g.name = QStringLiteral("All");
    g.proxies = names;
    auto& groups = c.notifier(state::proxyGroupsProvider(kProfile));
    groups.setAll({g});
    bench::waitUntil([&] { return local.pendingWrites() == 0 && groups.pendingWrites() == 0; });
    bench::waitUntil([&] {
      const auto data = c.read(state::customProfileDataProvider(kProfile));
      const auto all = c.read(state::customProxiesProvider).valueOrNull();
      return data && data->namedProxies().size() == kProxies && all && all->size() == kProxies;
    });
    for (const CustomProxy& cp : *c.read(state::customProxiesProvider).valueOrNull()) ids.push_back(cp.id);
    orvia::setUiLocalizationsOf(&window, &appUiLocalizations());
    const QSize size(1280, 800);
    window.resize(size);
    orvia::ViewScope::provide(&window, orvia::ViewFacts{QSizeF(size), false, QSizeF()});
    bench::placeOnDpr2Screen(window);
    window.show();
  }

  // One pick: proxy `index` dials through `dialer` (none: no dialer). The picks name a dialer
  // that does not exist and then none again, so each one changes the profile's issues.
  Pick pick(std::size_t index, const std::optional<QString>& dialer) {
    auto& dialers = c.notifier(state::proxyDialersProvider(kProfile));
    const auto issuesBefore = c.read(state::customProfileIssuesProvider(kProfile));
    Pick out;
    auto slice = [&](const std::function<void()>& work) {
      QElapsedTimer t;
      t.start();
      work();
      const double ms = t.nsecsElapsed() / 1e6;
      out.total += ms;
      out.longest = std::max(out.longest, ms);
    };
    slice([&] {
      dialers.set(ids[index], dialer);
      QApplication::processEvents();
      window.repaint();
    });
    QElapsedTimer all;
    all.start();
    int after = 0;
    while (after < 2 && all.elapsed() < 60000) {
      if (dialers.pendingWrites() == 0 && !(c.read(state::customProfileIssuesProvider(kProfile)) == issuesBefore)) ++after;
      slice([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        window.repaint();
      });
    }
    return out;
  }
  void pickPair(std::size_t index, std::vector<Pick>& into) {
    into.push_back(pick(index, QStringLiteral("missing-dialer")));
    into.push_back(pick(index, std::nullopt));
  }
};

void BM_DialerPage(benchmark::State& state) {
  for (auto _ : state) {
    Rig rig;
    // Closed page: the picks' own cost (the check, the database writes).
    for (int round = 0; round < 4; ++round) rig.pickPair(std::size_t(round * 13), g_pickClosed);
    for (int round = 0; round < 5; ++round) {
      QElapsedTimer t;
      t.start();
      QWidget* page = makeCustomDialersView(rig.c, kProfile, &rig.window);
      rig.window.setChild(page);
      page->show();
      QApplication::processEvents();
      rig.window.repaint();
      g_open.push_back(t.nsecsElapsed() / 1e6);
      if (round + 1 < 5) {
        delete page;
        QApplication::processEvents();
      }
    }
    for (int round = 0; round < 4; ++round) rig.pickPair(std::size_t(round * 13 + 1), g_pickOpen);
  }
}
BENCHMARK(BM_DialerPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int code = bench::runOffscreenBenchmarks(argc, argv, QStringLiteral("dialer-page"), bench::kDpr2Screen);
  auto totals = [](const std::vector<Pick>& v) {
    std::vector<double> out;
    for (const Pick& p : v) out.push_back(p.total);
    return out;
  };
  auto longest = [](const std::vector<Pick>& v) {
    std::vector<double> out;
    for (const Pick& p : v) out.push_back(p.longest);
    return out;
  };
  const double closed = bench::median(totals(g_pickClosed)), open = bench::median(totals(g_pickOpen));
  std::printf("dialer page, %d proxies: open median %.1f ms (%zu rounds)\n", kProxies, bench::median(g_open), g_open.size());
  std::printf("pick, page closed: UI time median %.1f ms, longest slice median %.1f ms\n", closed,
              bench::median(longest(g_pickClosed)));
  std::printf("pick, page open:   UI time median %.1f ms, longest slice median %.1f ms\n", open,
              bench::median(longest(g_pickOpen)));
  std::printf("the page's share of a pick: %.1f ms\n", open - closed);
  return code;
}
