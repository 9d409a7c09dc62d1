#include "components/themed_text.h"

#include <QEvent>

#include "orvia_ui/surfaces/card.h"

namespace veldra {

ThemedText::ThemedText(QString text, orvia::AppTextStyle style, bool emphasized, Ink ink, QWidget* parent)
    : QLabel(std::move(text), parent), style_(style), emphasized_(emphasized), ink_(std::move(ink)), theme_(this, [this] { apply(); }) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  apply();
}

void ThemedText::setInk(Ink ink) {
  ink_ = std::move(ink);
  apply();
}

void ThemedText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::ParentChange) apply();
}

void ThemedText::apply() {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  setFont(orvia::themeTextStyle(*theme, style_, emphasized_).toFont());
  const auto& scheme = theme->colorScheme();
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, (ink_ ? ink_(scheme) : scheme.onSurface).toQColor());
  setPalette(pal);
}

}  // namespace veldra
