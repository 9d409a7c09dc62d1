#include "views/zavedo/zavedo_text.h"

#include <QEvent>

#include "orvia_ui/surfaces/card.h"

namespace veldra {

ZAvedoText::ZAvedoText(QString text, orvia::AppTextStyle style, bool emphasized, Ink ink, QWidget* parent)
    : QLabel(std::move(text), parent), style_(style), emphasized_(emphasized), ink_(ink), theme_(this, [this] { apply(); }) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  apply();
}

void ZAvedoText::setInk(Ink ink) {
  ink_ = ink;
  apply();
}

void ZAvedoText::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::ParentChange) apply();
}

void ZAvedoText::apply() {
  const auto theme = orvia::Theme::of(theme_);
  if (!theme) return;
  setFont(orvia::themeTextStyle(*theme, style_, emphasized_).toFont());
  const auto& scheme = theme->colorScheme();
  const QColor colour = ink_ == Ink::secondary ? scheme.onSurfaceVariant.toQColor()
                        : ink_ == Ink::primary ? scheme.primary.toQColor()
                        : ink_ == Ink::error   ? scheme.error.toQColor()
                                               : scheme.onSurface.toQColor();
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, colour);
  setPalette(pal);
}

}  // namespace veldra
