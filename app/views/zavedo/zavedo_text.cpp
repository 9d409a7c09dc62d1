/*
 * Looks up font and colour from the theme in one step, apply(), which runs at construction, on a
 * new ink, on a theme change and on a new parent.
 */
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
  // A new parent may bring another theme. Other changes are not answered: apply() sets font and
  // palette itself, and reacting to those events would call it again without end.
  if (event->type() == QEvent::ParentChange) apply();
}

void ZAvedoText::apply() {
  const auto theme = orvia::Theme::of(theme_);
  // Without a theme the label keeps its current look until a later call finds one.
  if (!theme) return;
  setFont(orvia::laidOutTextStyle(theme_, orvia::themeTextStyle(*theme, style_, emphasized_)).toFont());
  const auto& scheme = theme->colorScheme();
  QColor colour;
  switch (ink_) {
    case Ink::secondary: colour = scheme.onSurfaceVariant.toQColor(); break;
    case Ink::primary: colour = scheme.primary.toQColor(); break;
    case Ink::error: colour = scheme.error.toQColor(); break;
    case Ink::destructive: colour = scheme.destructive().toQColor(); break;
    case Ink::disabled: colour = scheme.onSurface.withAlpha(0.38).toQColor(); break;
    case Ink::onPrimary: colour = scheme.onPrimary.toQColor(); break;
    case Ink::normal: colour = scheme.onSurface.toQColor(); break;
  }
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, colour);
  setPalette(pal);
}

}  // namespace veldra
