#pragma once
// How a proxy card and a group header look, as painters over plain inputs: the list and tab
// layouts paint thousands of cards, so a card is a painted cell of a fixed height
// (ProxiesMetrics), not a widget.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <optional>

#include "enum/delay_test_phase.h"
#include "enum/proxies_icon_style.h"
#include "enum/proxy_card_type.h"
#include "orvia_ui/theme/theme_data.h"
#include "views/proxies/proxies_metrics.h"

namespace veldra {

class TargetIconSource;

// Fonts and colours resolved once per theme.
struct ProxiesPaintStyle {
  QFont subheadline, footnote, caption2Em, calloutEm, caption1Em;
  QColor page, block, card, selectedCard, text, subText, primary, onPrimary, error, success, warning, shadow;
  bool dark = false;
  double adaptiveScale = 1;
  static ProxiesPaintStyle of(const orvia::ThemeData& theme, double textScale);
  QColor delayColor(qint64 delay) const;
};

// Where the first of a card's two name lines ends: after the last whole word that fits in
// `width`, or inside a first word that alone is wider.
qsizetype proxyNameLineEnd(const QString& text, const QFontMetricsF& fm, double width);

// The text shown for a measured delay: "Timeout" for −1, "Failed" below 1, else "N ms".
QString delayLabel(qint64 delay);

// What a card's delay face shows: the test's phase while one is queued or running, else its
// result (none: untested).
struct DelayFace {
  std::optional<DelayTestPhase> phase;
  std::optional<qint64> delay;
  bool operator==(const DelayFace&) const = default;
  static DelayFace of(std::optional<qint64> delay, std::optional<DelayTestPhase> phase) {
    return phase ? DelayFace{phase, std::nullopt} : DelayFace{std::nullopt, delay};
  }
};
// A face change cross-fades over this long.
inline constexpr int kDelayFaceFadeMs = 300;

struct ProxyCardLook {
  QString name;
  QString type;
  QString desc;  // loose cards
  bool selected = false;
  bool pinned = false;
  std::optional<qint64> delay;
  std::optional<DelayTestPhase> phase;
  bool hovered = false;
  bool pressed = false;
  bool focused = false;
  // The keyboard focus is on the delay face (its own stop inside the card).
  bool focusedDelay = false;
  // On a group's rows (one level above them) rather than on the page.
  bool onRows = true;
  // The face shown before the last change, while the new one fades in over it (`faceFade` 0..1).
  std::optional<DelayFace> previousFace;
  double faceFade = 1;
};

// The box of the delay face inside a card at `rect` (a tap there tests the delay).
QRectF delayFaceRect(const QRectF& rect, ProxyCardType type, const ProxiesMetrics& metrics, const ProxyCardLook& look,
                     const ProxiesPaintStyle& style);
// The box of the type text when it is drawn cut off (standard and compact cards), else none.
std::optional<QRectF> cutTypeRect(const QRectF& rect, ProxyCardType type, const ProxiesMetrics& metrics,
                                  const ProxyCardLook& look, const ProxiesPaintStyle& style);
// `spin` is the activity indicator's phase (0..1).
void paintProxyCard(QPainter& painter, const QRectF& rect, const ProxyCardLook& look, ProxyCardType type,
                    const ProxiesMetrics& metrics, const ProxiesPaintStyle& style, double spin);

struct GroupHeaderLook {
  QString name;
  QString selected;
  QString typeName;
  bool expanded = false;
  bool testing = false;
  bool unfoldCompleted = false;
  double floating = 0;
  double lift = 0;
  bool hoveredFold = false;
  bool focused = false;
  // A header button holding the keyboard focus (drawn with a ring).
  enum class Part { none, scrollToSelected, delayTest };
  Part focusedPart = Part::none;
  ProxiesIconStyle iconStyle = ProxiesIconStyle::filled;
};

// The parts of a header at `rect` that take a tap.
struct GroupHeaderHits {
  QRectF fold;
  std::optional<QRectF> scrollToSelected;
  std::optional<QRectF> delayTest;
};
GroupHeaderHits groupHeaderHits(const QRectF& rect, const GroupHeaderLook& look);
void paintGroupHeader(QPainter& painter, const QRectF& rect, const GroupHeaderLook& look, TargetIconSource* icon,
                      const ProxiesPaintStyle& style, double spin);

}  // namespace veldra
