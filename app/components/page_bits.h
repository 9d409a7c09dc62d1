#pragma once
// Small shared pieces of the page layer: the empty-state illustrations, the colour of a
// measured delay, the monospace text style, and the split of a stored filter text.
#include <QString>
#include <QStringList>

#include <optional>

#include "orvia_ui/runtime/typography.h"
#include "orvia_ui/theme/color_scheme.h"
#include "orvia_ui/widgets/null_status.h"

class QWidget;

namespace veldra {

enum class NullStatusIllustration {
  data, proxies, profile, scripts, rules, connections, requests, dns, ntp, sniffer, tun, wifi, icons, fonts, error
};
// The kit illustration of a kind: its glyph, and the error flag (set for `error` only).
orvia::Illustration illustrationOf(NullStatusIllustration kind);

// Error colour for a negative delay (a timeout), warning above 599 ms, else success.
orvia::Color delayColor(const orvia::ColorScheme& scheme, int delayMs);

// The style in the "JetBrainsMono" family; everything else kept.
orvia::TextStyle toJetBrainsMono(orvia::TextStyle style);

// One line of monospace text in `style` and the scheme's tertiary colour (its error colour when
// `error`), ellipsised, with the whole text as its tooltip; it follows a live theme change.
QWidget* monospaceValueText(const QString& text, orvia::AppTextStyle style, bool error = false, QWidget* parent = nullptr);

// A stored proxy-group filter: expressions joined by "`", empty parts dropped.
QStringList filterParts(const std::optional<QString>& text);

}  // namespace veldra
