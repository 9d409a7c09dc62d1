// The panel store's figures. The shop with 50 plans: from the panel's answer in hand to the
// page painted (the data page renders its 50 cards and footer, and the window paints them).
// The shop with 10,000 plans: the same, with the heap the painted page holds and its widgets.
// The order page's status watch: the CPU time one poll of a pending order costs, against the
// 5 s between polls (the share of one core it keeps while the page is shown).
// The shop of one plan with a great many features, and of 10,000 plans: from the page opened
// (the request sent) to its first paint with the plan shown, the same answer asked alone (the
// test panel's and the transfer's part), and the longest turn the UI thread took meanwhile
// (a 1 ms timer's longest gap).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <vector>

#include "base/completion.h"
#include "bench/offscreen_screens.h"
#include "orvia_ui/lists/widget_list_view.h"
#include "panel/zavedo_app_update.h"
#include "panel/zavedo_commerce.h"
#include "panel/zavedo_controller.h"
#include "panel_ui/panel_ui_rig.h"
#include "support/test_support.h"
#include "views/zavedo/zavedo_data_page.h"
#include "views/zavedo/zavedo_store_pages.h"
#include "views/zavedo/zavedo_store_views.h"

using namespace veldra;

namespace {

using veldra::bench::median;

double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The controller as the provider's value; a coroutine over its own copy (a capturing coroutine
// lambda would read its capture after the lambda is gone).
inline QCoro::Task<std::shared_ptr<ZAvedoController>> readyStoreController(std::shared_ptr<ZAvedoController> c) { co_return c; }

struct StoreBench {
  test::TestPanel panel{1};
  test::PanelUiRig rig{panel};
  std::shared_ptr<ZAvedoController> controller;
  std::unique_ptr<state::Container> container;
  explicit StoreBench(int count = 50) {
    Json plans = Json::array();
    for (int i = 1; i <= count; ++i) {
      plans.push_back(Json{{"id", i}, {"name", "Plan " + std::to_string(i)}, {"month_price", 1000 + i}, {"year_price", 10000 + i},
                           {"content", R"([{"feature":"100 GB a month","support":1},{"feature":"Streaming","support":0},{"feature":"Five devices"}])"}});
    }
    panel.setPlans(plans);
    panel.setPaymentMethods(Json::array({Json{{"id", 1}, {"name", "Alipay"}, {"payment", "alipay"}, {"handling_fee_percent", 1}}}));
    panel.setOrders(Json::array({Json{{"trade_no", "P1"}, {"status", 0}, {"period", "month_price"}, {"total_amount", 1200}}}));
    controller = rig.make();
    test::runSync(controller->login(QStringLiteral("user@example.com"), QStringLiteral("secret"), false));
    container = std::make_unique<state::Container>(std::vector<state::Override>{zavedoControllerProvider.overrideWith(
        [c = controller](state::Ref&) { return readyStoreController(c); })});
  }
};

void BM_ShopFiftyPlansFirstPaintAfterAnswer(benchmark::State& state) {
  StoreBench b(int(state.range(0)));
  std::vector<double> times;
  for (auto _ : state) {
    test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
    auto* shop = new ZAvedoShopPage(*b.container, host.theme);
    host.theme->setChild(shop);
    host.theme->show();
    if (!test::spinUntil([&] { return shop->dataPage()->data() && !shop->dataPage()->loading(); }, 10000)) {
      const auto error = shop->dataPage()->errorText();
      const std::string why = "the shop did not load: " + (error ? error->toStdString() : std::string("no answer")) + " (plans asked " +
                              std::to_string(b.panel.hits(0, "/api/v1/user/plan/fetch")) + ", settings asked " +
                              std::to_string(b.panel.hits(0, "/api/v1/user/comm/config")) + ")";
      state.SkipWithError(why.c_str());
      return;
    }
    // The answer is in hand: render its cards and paint the window.
    QElapsedTimer t;
    t.start();
    shop->dataPage()->render();
    const QImage painted = host.theme->grab().toImage();
    const double ms = t.nsecsElapsed() / 1e6;
    // The cards in view are built; the list holds every plan (the bodies rendered before gone).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* list = shop->findChild<orvia::WidgetListView*>(QStringLiteral("zavedo-data-list"));
    if (painted.isNull() || !shop->findChild<QWidget*>(QStringLiteral("zavedo-shop-plan-1")) || !list ||
        list->rowCount() != std::size_t(state.range(0))) {
      state.SkipWithError("nothing painted");
      return;
    }
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["median_ms"] = median(times);
}

void BM_ShopTenThousandPlansPaintAndHeap(benchmark::State& state) {
  StoreBench b(10000);
  std::vector<double> times, heap;
  double widgets = 0;
  for (auto _ : state) {
    test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
    auto* shop = new ZAvedoShopPage(*b.container, host.theme);
    host.theme->setChild(shop);
    host.theme->show();
    // The first render with no data, before the answer.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::size_t before = mallinfo2().uordblks;
    const int widgetsBefore = int(QApplication::allWidgets().size());
    if (!test::spinUntil([&] { return shop->dataPage()->data() && !shop->dataPage()->loading(); }, 120000)) {
      state.SkipWithError("the shop did not load");
      return;
    }
    const QImage painted = host.theme->grab().toImage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* list = shop->findChild<orvia::WidgetListView*>(QStringLiteral("zavedo-data-list"));
    if (painted.isNull() || !shop->findChild<QWidget*>(QStringLiteral("zavedo-shop-plan-1")) || !list || list->rowCount() != 10000) {
      state.SkipWithError("nothing painted, or plans missing from the list");
      return;
    }
    heap.push_back((double(mallinfo2().uordblks) - double(before)) / (1024.0 * 1024.0));
    widgets = double(QApplication::allWidgets().size() - widgetsBefore);
    // The load's last step renders; time a render and paint again from the answer in hand.
    QElapsedTimer t;
    t.start();
    shop->dataPage()->render();
    (void)host.theme->grab();
    times.push_back(t.nsecsElapsed() / 1e6);
    state.SetIterationTime(times.back() / 1000.0);
  }
  state.counters["median_ms"] = median(times);
  state.counters["heap_mb"] = median(heap);
  state.counters["widgets"] = widgets;
}

// One plan of `features` features of three letters, its description the text of a JSON list
// (as panels send it: 8 bytes a feature in the answer, so 2,000,000 of them fill the 16 MB
// answer; letters drawn at random, since Qt refuses to inflate an answer that deflated more than
// 40 times, as one letter over and over does), or `plans` plans of three features.
Json manyFeaturesPlans(int plans, int features) {
  Json out = Json::array();
  if (plans == 1) {
    std::string list = "[";
    list.reserve(std::size_t(features) * 6 + 2);
    std::uint32_t seed = 12345;
    const auto letter = [&] {
      seed = seed * 1664525u + 1013904223u;
      return char('a' + (seed >> 16) % 26);
    };
    for (int i = 0; i < features; ++i) {
      if (i) list += ',';
      list += '"';
      list += letter();
      list += letter();
      list += letter();
      list += '"';
    }
    list += ']';
    out.push_back(Json{{"id", 1}, {"name", "Many features"}, {"month_price", 990}, {"content", std::move(list)}});
    return out;
  }
  for (int i = 1; i <= plans; ++i) {
    out.push_back(Json{{"id", i}, {"name", "Plan " + std::to_string(i)}, {"month_price", 1000 + i},
                       {"content", R"([{"feature":"100 GB a month","support":1},{"feature":"Streaming","support":0},{"feature":"Five devices"}])"}});
  }
  return out;
}

void BM_ShopLoadToFirstPaint(benchmark::State& state) {
  const int plans = int(state.range(0)), features = int(state.range(1));
  StoreBench b(1);
  b.panel.setPlans(manyFeaturesPlans(plans, features));
  b.panel.setUncompressedAnswers(true);
  std::vector<double> loads, turns, answers;
  for (auto _ : state) {
    // The answer alone, as the shop will ask it: the test panel's part and the transfer,
    // outside the program's.
    QElapsedTimer asked;
    asked.start();
    (void)test::runSync(b.controller->request(QStringLiteral("user/plan/fetch"), std::nullopt, std::nullopt, true));
    answers.push_back(asked.nsecsElapsed() / 1e6);
    test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
    QElapsedTimer clock;
    double longest = 0, last = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
      const double now = clock.nsecsElapsed() / 1e6;
      longest = std::max(longest, now - last);
      last = now;
    });
    clock.start();
    beat.start();
    auto* shop = new ZAvedoShopPage(*b.container, host.theme);
    host.theme->setChild(shop);
    host.theme->show();
    bool painted = false;
    if (!test::spinUntil([&] {
          if (!shop->dataPage()->data() || shop->dataPage()->loading()) return false;
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          painted = !host.theme->grab().isNull() && shop->findChild<QWidget*>(QStringLiteral("zavedo-shop-plan-1"));
          return painted;
        }, 600000)) {
      state.SkipWithError("the shop did not show the plan");
      return;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    // The last stretch (the paint that ended the wait) counts as a turn too.
    longest = std::max(longest, ms - last);
    beat.stop();
    loads.push_back(ms);
    turns.push_back(longest);
    state.SetIterationTime(ms / 1000.0);
    delete shop;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["median_ms"] = median(loads);
  state.counters["answer_ms"] = median(answers);
  // From the answer in hand to the shop painted: the program's own part of the wait.
  state.counters["program_ms"] = median(loads) - median(answers);
  state.counters["longest_turn_ms"] = *std::max_element(turns.begin(), turns.end());
}

void BM_OrderStatusPollCoreShare(benchmark::State& state) {
  StoreBench b;
  test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
  auto* order = new ZAvedoOrderPage(*b.container, QStringLiteral("P1"), QStringLiteral("CNY"), true, host.theme);
  host.theme->setChild(order);
  host.theme->show();
  if (!test::spinUntil([&] { return order->dataPage()->data() && !order->dataPage()->loading(); }, 10000)) {
    state.SkipWithError("the order did not load");
    return;
  }
  std::vector<double> shares;
  for (auto _ : state) {
    const double before = processCpuMs();
    test::runSync(order->poll([] { return true; }));
    const double cpu = processCpuMs() - before;
    // One poll per 5 s while the page is shown (the panel's side, in this process, included).
    shares.push_back(cpu / 5000.0 * 100.0);
    state.SetIterationTime(cpu / 1000.0);
  }
  state.counters["core_percent"] = median(shares);
}

}  // namespace

BENCHMARK(BM_ShopFiftyPlansFirstPaintAfterAnswer)->Arg(5)->Arg(50)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShopTenThousandPlansPaintAndHeap)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// {plans, features}: 40,000 features (a 1.7 MB answer in the report that found it), the 16 MB
// answer's 2,000,000, and 10,000 plans of three.
BENCHMARK(BM_ShopLoadToFirstPaint)->Args({1, 40000})->Args({1, 2000000})->Args({10000, 3})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderStatusPollCoreShare)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return veldra::bench::runOffscreenBenchmarks(argc, argv, QStringLiteral("store"), veldra::bench::kDpr2Screen); }
