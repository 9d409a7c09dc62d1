/*
 * Applies a theme text style and colour to a label, and does so again whenever the theme context
 * reports a change or the label moves to another parent.
 */
#include "components/themed_text.h"

#include <QEvent>

#include "orvia_ui/surfaces/card.h"

namespace veldra {

ThemeTextStyler::ThemeTextStyler(QLabel* label, orvia::AppTextStyle style, bool emphasized, Ink ink)
    : QObject(label), label_(label), style_(style), emphasized_(emphasized), ink_(std::move(ink)) {
  theme_ = std::make_unique<orvia::WidgetThemeContext>(label_, [this] { apply(); });
  label_->installEventFilter(this);
  apply();
}

bool ThemeTextStyler::eventFilter(QObject* watched, QEvent* event) {
  // A new parent may stand under a different theme. Returning false lets the label handle the
  // event too.
  if (watched == label_ && event->type() == QEvent::ParentChange) apply();
  return false;
}

void ThemeTextStyler::apply() {
  const auto theme = orvia::Theme::of(*theme_);
  // Without a theme the label keeps its present font and palette until a later call finds one.
  if (!theme) return;
  // Laid out at the frame's text scale; a change of the scale applies again.
  label_->setFont(orvia::laidOutTextStyle(*theme_, orvia::themeTextStyle(*theme, style_, emphasized_)).toFont());
  const auto& scheme = theme->colorScheme();
  // Starting from the label's own palette leaves its other roles untouched.
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, (ink_ ? ink_(scheme) : scheme.onSurface).toQColor());
  label_->setPalette(pal);
}

ThemedText::ThemedText(QString text, orvia::AppTextStyle style, bool emphasized, Ink ink, QWidget* parent)
    : QLabel(std::move(text), parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  styler_ = new ThemeTextStyler(this, style, emphasized, std::move(ink));
}

}  // namespace veldra
