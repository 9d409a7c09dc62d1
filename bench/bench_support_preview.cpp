// The reply preview card painted for a hostile reply: a sender name of one grapheme cluster
// holding `marks` combining marks, read through the preview reader as the inbox poll and the
// support page deliver it. The card lays out its texts on every paint, so the reader's bound
// on code units is what keeps a paint short whatever the cluster's length.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/offscreen_screens.h"
#include "base/json.h"
#include "components/zavedo_support_notification.h"
#include "panel/zavedo_support_inbox.h"
#include "l10n/app_localizations.h"

namespace {

void BM_HostilePreviewPaint(benchmark::State& state) {
  std::string name = "a";
  for (int64_t i = 0; i < state.range(0); ++i) name += "\xCC\x81";  // U+0301
  const auto preview = veldra::ZAvedoSupportPreview::fromMessage(
      veldra::Json{{"name", name}, {"text", name}, {"avatar", "https://pic.example/a.png"}});
  veldra::SupportPreviewCard card(*preview, [] {}, [] {});
  card.resize(static_cast<int>(veldra::kSupportCardMaxWidth), card.heightForWidth(static_cast<int>(veldra::kSupportCardMaxWidth)));
  QImage image(card.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    image.fill(Qt::transparent);
    card.render(&image);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  state.counters["name_units"] = static_cast<double>(preview->name.size());
}

// A "preview" message with a reply of about 15 MB: words (`kind` 0) or one base with millions of
// combining marks (1).
veldra::Json longMessage(int64_t kind) {
  std::string text;
  if (kind == 0) {
    while (text.size() < 15'000'000) text += "hello world  again\t";
  } else {
    text = "a";
    while (text.size() < 15'000'000) text += "\xCC\x81";  // U+0301
  }
  return veldra::Json{{"name", "Ada"}, {"text", text}};
}

// One "preview" page message with a reply of about 15 MB (first argument 0: words; 1: one base
// with millions of combining marks): the preview read from it (second argument 0), and with the
// bridge's reading of the message's JSON text before it (1).
void BM_LongPreviewMessage(benchmark::State& state) {
  const veldra::Json message = longMessage(state.range(0));
  const QString bridged = QString::fromStdString(message.dump());
  const bool parse = state.range(1) == 1;
  std::optional<veldra::ZAvedoSupportPreview> preview;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    preview = parse ? veldra::ZAvedoSupportPreview::fromMessage(veldra::parseJson(bridged))
                    : veldra::ZAvedoSupportPreview::fromMessage(message);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
  state.counters["text_units"] = static_cast<double>(preview->text.size());
  state.counters["truncated"] = preview->truncated ? 1 : 0;
}

// The same message read as the preview reader read it before it took only the text's start: the
// whole text collapsed, bounded and counted (the baseline of the figure above, in the same run).
void BM_LongPreviewMessageWholeText(benchmark::State& state) {
  const veldra::Json message = longMessage(state.range(0));
  namespace support_text = veldra::support_text;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const QString whole = QString::fromStdString(message["text"].get<std::string>());
    const QString cleaned = support_text::collapse(whole);
    const support_text::BoundedText shown = support_text::graphemesWithin(cleaned, 5, veldra::ZAvedoSupportPreview::kMaxTextUnits);
    const bool more = support_text::graphemeCount(cleaned) > 5;
    benchmark::DoNotOptimize(shown.text.size() + (more ? 1 : 0));
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto app = veldra::bench::offscreenApplication(argv[0], QStringLiteral("support-preview"), veldra::bench::kDpr2Screen);
  if (!app) return 1;
  veldra::AppLocalizations::load(veldra::Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
  benchmark::RegisterBenchmark("SupportPreviewCard/Paint/marks", BM_HostilePreviewPaint)
      ->Arg(0)->Arg(2000)->Arg(20000)->Arg(2000000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SupportPreview/Message15MB/shape/bridged", BM_LongPreviewMessage)
      ->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SupportPreview/Message15MB/shape/wholeText", BM_LongPreviewMessageWholeText)
      ->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
  return veldra::bench::runBenchmarks(argc, argv);
}
