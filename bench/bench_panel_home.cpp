// The announcements' figures at DPR 2. Converting one 100 KB notice (HTML rewritten as Markdown,
// Markdown to HTML, parsed) and the announcements with 200 notices: from the feed's result in
// hand to the cards built and the window painted.
#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include "bench/offscreen_screens.h"
#include "orvia_ui/lists/scroll_column.h"
#include "panel_ui/panel_ui_rig.h"
#include "views/zavedo/zavedo_notice_markup.h"
#include "views/zavedo/zavedo_notices_page.h"

using namespace veldra;

namespace {

QString bigHtml(int bytes) {
  QString out;
  for (int i = 0; out.size() < bytes; ++i) {
    out += QStringLiteral("<p>Paragraph %1 with <b>bold</b>, <i>italic</i> and a <a href=\"https://panel.example/n/%1\">link</a>.</p>"
                          "<ul><li>first item</li><li>second <code>item</code></li></ul>")
               .arg(i);
  }
  return out;
}

QString bigMarkdown(int bytes) {
  QString out;
  for (int i = 0; out.size() < bytes; ++i) {
    out += QStringLiteral("## Section %1\n\nText with **bold**, *italic* and a [link](https://panel.example/%1).\n\n- one\n- two\n\n").arg(i);
  }
  return out;
}

void BM_ConvertHundredKilobyteNotice(benchmark::State& state) {
  const QString content = state.range(0) ? bigHtml(100 * 1024) : bigMarkdown(100 * 1024);
  for (auto _ : state) {
    NoticeNodes nodes = parseNoticeContent(content);
    benchmark::DoNotOptimize(nodes);
  }
}

void BM_TwoHundredNoticesFirstPaint(benchmark::State& state) {
  std::vector<Json> notices;
  for (int i = 0; i < 200; ++i) {
    notices.push_back(Json{{"id", i},
                           {"title", "Notice " + std::to_string(i)},
                           {"created_at", 1767225600 + i},
                           {"content", i % 2 ? "<p>Service <b>update</b> number " + std::to_string(i) + ".</p><ul><li>one</li><li>two</li></ul>"
                                             : "## Update " + std::to_string(i) + "\n\nSome *text* and a [link](https://panel.example)."}});
  }
  for (auto _ : state) {
    test::PanelThemedHost host(orvia::Brightness::light, QSize(1280, 800));
    QElapsedTimer t;
    t.start();
    auto* list = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 20, .sides = 16});
    for (const Json& n : notices) list->add(zavedoNoticeCard(n), 0);
    host.theme->setChild(list);
    host.theme->show();
    (void)host.theme->grab();
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
  }
}

}  // namespace

BENCHMARK(BM_ConvertHundredKilobyteNotice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoHundredNoticesFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("panel-home"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
