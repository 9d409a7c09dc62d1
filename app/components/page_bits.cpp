/*
 * Draws and styles the small pieces that pages share. Illustrations are vector glyphs assembled
 * from shapes once, on first use, and handed out afterwards by enum position, so the enum order
 * and the table size belong together. The monospace label keeps only its text and flags and
 * derives its style from the current theme whenever it is measured or painted. Delay colours and
 * filter splitting are plain functions without state.
 */
#include "components/page_bits.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <cmath>

#include <array>

#include "orvia_ui/theme/theme.h"

namespace veldra {

namespace {

// Nothing derived from the theme is cached: `sizeHint` and `paintEvent` both call `style()`, so
// the theme callback only has to ask for a new layout and a repaint.
class MonospaceValueLabel : public QWidget {
 public:
  MonospaceValueLabel(QString text, orvia::AppTextStyle textStyle, bool error, QWidget* parent)
      : QWidget(parent), text_(std::move(text)), textStyle_(textStyle), error_(error), theme_(this, [this] {
        updateGeometry();
        update();
      }) {
    setToolTip(text_);
    setAccessibleName(text_);
  }
  // The width is a fixed 120 whatever the text, so a long value cannot widen its layout. The
  // height is rounded up, since truncating a line height of 19.2 to 19 could clip the glyphs.
  QSize sizeHint() const override { return QSize(120, int(std::ceil(style().lineHeight()))); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const orvia::TextStyle s = style();
    p.setFont(s.toFont());
    p.setPen(*s.color);
    // Elided against the current width on each paint, so a resize shows more or less of the text
    // without further bookkeeping.
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(s.toFont()).elidedText(text_, Qt::ElideRight, width()));
  }

 private:
  // The family is swapped last, on top of the laid-out theme style, so size and weight still come
  // from `textStyle_`. The colour is always set here, which is what lets `paintEvent` dereference
  // `s.color` unchecked.
  orvia::TextStyle style() const {
    const auto theme = orvia::Theme::of(theme_);
    orvia::TextStyle s = toJetBrainsMono(orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, textStyle_)));
    s.color = (error_ ? theme->colorScheme().error : theme->colorScheme().tertiary).toQColor();
    return s;
  }
  QString text_;
  orvia::AppTextStyle textStyle_;
  bool error_;
  // Declared last so that the text, style and error flag are initialised before the theme context,
  // whose callback captures `this`, and outlive it on destruction.
  orvia::WidgetThemeContext theme_;
};

}  // namespace

QWidget* monospaceValueText(const QString& text, orvia::AppTextStyle style, bool error, QWidget* parent) {
  return new MonospaceValueLabel(text, style, error, parent);
}


using orvia::GlyphPtr;
using orvia::GlyphRole;
namespace g = orvia::glyph;

namespace {

GlyphPtr make(std::vector<orvia::GlyphShapePtr> shapes, bool mirror = false) {
  return std::make_shared<const orvia::Glyph>(orvia::Glyph{std::move(shapes), mirror});
}

GlyphPtr clockGlyph() {
  return make({g::circle(GlyphRole::body, 12, 12, 8.8), g::polyline(GlyphRole::detail, {{12, 7.2}, {12, 12, 0.6}, {15.2, 14}})});
}

// There is no `default` on purpose of checking: compilers can then warn when a new kind has no
// case. A value outside the enum falls through to the empty glyph at the end.
GlyphPtr buildGlyph(NullStatusIllustration kind) {
  using K = NullStatusIllustration;
  switch (kind) {
    case K::data:
      return make({g::box(GlyphRole::body, 3, 3.5, 21, 8.5, 1.8), g::box(GlyphRole::body, 4.5, 10.8, 19.5, 20.5, 2.2),
                   g::polyline(GlyphRole::detail, {{10, 14.2}, {14, 14.2}})});
    case K::proxies:
      return make({g::circle(GlyphRole::body, 12, 12, 8.8), g::oval(GlyphRole::detail, 8.2, 3.2, 15.8, 20.8),
                   g::polyline(GlyphRole::detail, {{3.2, 12}, {20.8, 12}})});
    case K::profile:
      return make({g::polyline(GlyphRole::body, {{5, 3, 2.5}, {13.5, 3, 1}, {19, 8.5, 1}, {19, 21, 2.5}, {5, 21, 2.5}}, true),
                   g::polyline(GlyphRole::detail, {{13.5, 3.2}, {13.5, 8.5, 1.5}, {18.8, 8.5}}),
                   g::polyline(GlyphRole::detail, {{8.5, 12.5}, {15.5, 12.5}}), g::polyline(GlyphRole::detail, {{8.5, 16}, {13, 16}})});
    case K::scripts:
      return make({g::polyline(GlyphRole::line, {{7.5, 7.5}, {3, 12, 0.5}, {7.5, 16.5}}),
                   g::polyline(GlyphRole::line, {{16.5, 7.5}, {21, 12, 0.5}, {16.5, 16.5}}),
                   g::polyline(GlyphRole::line, {{13.8, 5}, {10.2, 19}})});
    // The braces give `s` its own scope; without them the later case labels would jump past its
    // initialisation, which C++ rejects.
    case K::rules: {
      std::vector<orvia::GlyphShapePtr> s{g::box(GlyphRole::body, 3, 4, 21, 20, 3)};
      // Three rows, 4 units apart: at y = 8, for example, a dot at x = 7 and a line from 10.8 to
      // 17.2.
      for (double y : {8.0, 12.0, 16.0}) {
        s.push_back(g::circle(GlyphRole::detail, 7, y, 1.1, true));
        s.push_back(g::polyline(GlyphRole::detail, {{10.8, y}, {17.2, y}}));
      }
      return make(std::move(s), true);
    }
    case K::connections:
      return make({g::circle(GlyphRole::body, 12, 5.2, 2.4), g::circle(GlyphRole::body, 5.2, 17.6, 2.4),
                   g::circle(GlyphRole::body, 18.8, 17.6, 2.4), g::link(GlyphRole::line, {12, 5.2}, {5.2, 17.6}),
                   g::link(GlyphRole::line, {12, 5.2}, {18.8, 17.6}), g::link(GlyphRole::line, {5.2, 17.6}, {18.8, 17.6})});
    case K::requests:
    case K::ntp:
      return clockGlyph();
    case K::dns:
      return make({g::box(GlyphRole::body, 3.5, 3.5, 20.5, 10.5, 2.5), g::box(GlyphRole::body, 3.5, 13.5, 20.5, 20.5, 2.5),
                   g::circle(GlyphRole::detail, 7.2, 7, 1.1, true), g::circle(GlyphRole::detail, 7.2, 17, 1.1, true)});
    case K::sniffer:
      return make({g::svg(GlyphRole::body,
                          "M3.01 11.32A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68A10.08 10.08 0 0 1 3.01 "
                          "12.68A1.5 1.5 0 0 1 3.01 11.32Z"),
                   g::circle(GlyphRole::detail, 12, 12, 2.8)});
    case K::tun:
      return make({g::polyline(GlyphRole::body,
                               {{12, 2.9, 1.5}, {19.6, 5.5, 2}, {19.6, 12.5, 5}, {12, 21.1, 2.5}, {4.4, 12.5, 5}, {4.4, 5.5, 2}}, true),
                   g::circle(GlyphRole::detail, 12, 10.2, 1.6, true), g::polyline(GlyphRole::detail, {{12, 11}, {12, 14.6}})});
    case K::wifi:
      return make({g::svg(GlyphRole::line, "M3.32 9.56 A13.5 13.5 0 0 1 20.68 9.56"),
                   g::svg(GlyphRole::line, "M6.54 13.39 A8.5 8.5 0 0 1 17.46 13.39"),
                   g::circle(GlyphRole::line, 12, 18.6, 1.7, true)});
    case K::icons:
      return make({g::box(GlyphRole::body, 3, 3, 21, 21, 5),
                   g::polyline(GlyphRole::detail, {{5.6, 16.8}, {9.6, 12.8, 0.8}, {12.8, 16, 0.8}, {14.6, 14.2, 0.8}, {18.4, 18}}),
                   g::circle(GlyphRole::detail, 15.2, 8.8, 1.5, true)});
    case K::fonts:
      return make({g::polyline(GlyphRole::line, {{5.2, 19.6}, {12, 4.4, 0.6}, {18.8, 19.6}}),
                   g::polyline(GlyphRole::line, {{7.7, 14}, {16.3, 14}})});
    case K::error:
      return make({g::circle(GlyphRole::body, 12, 12, 8.8), g::polyline(GlyphRole::detail, {{12, 7.3}, {12, 12.2}}),
                   g::circle(GlyphRole::detail, 12, 16.5, 1.4, true)});
  }
  return make({});
}

}  // namespace

orvia::Illustration illustrationOf(NullStatusIllustration kind) {
  // Built once, on the first call, and shared by later ones; initialisation of a function-local
  // static is thread-safe. Slot i holds the glyph of enumerator i, from `data` at 0 to `error` at
  // 14. A new kind must raise both 15s here, or its index would run past the array.
  static const auto glyphs = [] {
    std::array<GlyphPtr, 15> all;
    for (int i = 0; i < 15; ++i) all[i] = buildGlyph(static_cast<NullStatusIllustration>(i));
    return all;
  }();
  // The NTP page shows the clock of the requests feed: the very same glyph.
  const auto shown = kind == NullStatusIllustration::ntp ? NullStatusIllustration::requests : kind;
  // With `ntp` (8) the lookup uses slot 6, that of `requests`, so both kinds return the same
  // pointer and not just equal drawings.
  return orvia::Illustration{glyphs[static_cast<int>(shown)], kind == NullStatusIllustration::error};
}

// The bounds are exact: -1 gives the error colour, 0 and 599 success, 600 warning.
orvia::Color delayColor(const orvia::ColorScheme& scheme, int delayMs) {
  if (delayMs < 0) return scheme.error;
  if (delayMs > 599) return scheme.warning();
  return scheme.success();
}

// Takes the style by value, so the caller's own copy keeps its family. The static registers the
// substitution once per process, before the first style with this family is returned.
orvia::TextStyle toJetBrainsMono(orvia::TextStyle style) {
  // Debian's fonts-jetbrains-mono names the family "JetBrains Mono".
  static const bool aliased = [] {
    QFont::insertSubstitution(QStringLiteral("JetBrainsMono"), QStringLiteral("JetBrains Mono"));
    return true;
  }();
  (void)aliased;
  style.fontFamily = QStringLiteral("JetBrainsMono");
  return style;
}

// "a`b``c" gives a, b and c. No text, an empty text or one of backticks alone gives an empty list.
// Parts are not trimmed, so spaces stay in the expressions.
QStringList filterParts(const std::optional<QString>& text) {
  return text.value_or(QString()).split(QLatin1Char('`'), Qt::SkipEmptyParts);
}

}  // namespace veldra
