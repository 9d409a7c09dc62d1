// fuzz-libs: veldra_panel
// fuzz-options: -max_len=1048576 -timeout=5
// libFuzzer harness for the shop's plan list as the panel answers it: the list, each plan's
// prices (also against a subscription, read as a plan record), its id, its money texts and its
// description.
#include <cstddef>
#include <cstdint>

#include <QDateTime>

#include "panel/zavedo_commerce.h"
#include "panel/zavedo_failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldra;
  const char* text = reinterpret_cast<const char*>(data);
  try {
    const Json answer = parseJson(text, text + size);
    const Json plans = zavedoList(answer.is_object() ? answer.value("data", Json()) : Json());
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600);
    for (const Json& plan : plans) {
      (void)zavedoInt(plan.value("id", Json()));
      for (const auto& [key, price] : zavedoPrices(plan)) (void)zavedoMoney(Json(price), key);
      (void)zavedoPurchasePrices(ZAvedoPlan::fromJson(plan), std::nullopt, now);
      (void)zavedoPlanDescription(plan.value("content", Json()));
      (void)zavedoText(plan.value("name", Json()));
    }
  } catch (const JsonError&) {
  } catch (const ZAvedoException&) {
  }
  return 0;
}
