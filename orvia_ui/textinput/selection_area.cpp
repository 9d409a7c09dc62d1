/*
 * Makes the labels inside one child widget selectable and gives them a copy and select all menu.
 * Adoption walks the child's tree, puts this object's event filter on each widget and styles the
 * labels; the filter then adopts widgets added later at any depth and turns a context menu event
 * on a label into the kit's menu. A theme change styles the labels again. There is no layout, so
 * size hints and geometry are passed on by hand.
 */
#include "orvia_ui/textinput/selection_area.h"

#include <QChildEvent>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>

namespace orvia {

SelectionArea::SelectionArea(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), theme_(this, [this] { restyle(); }) {
  if (child_) {
    child_->setParent(this);
    adopt(child_);
    child_->show();
  }
}

SelectionArea::~SelectionArea() = default;

// Runs more than once for the same widget. Qt keeps a given filter only once per object, and
// styling a label again sets the same values, so a repeat does not double the handling.
void SelectionArea::adopt(QWidget* widget) {
  widget->installEventFilter(this);
  if (auto* label = qobject_cast<QLabel*>(widget)) styleLabel(label);
  for (QObject* o : widget->children()) {
    if (o->isWidgetType()) adopt(static_cast<QWidget*>(o));
  }
}

void SelectionArea::styleLabel(QLabel* label) {
  // Added to the flags already set, so a label with clickable links keeps them.
  label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse);
  label->setContextMenuPolicy(Qt::DefaultContextMenu);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Highlight, textSelectionColorOf(Theme::of(theme_)->colorScheme()));
  // Selected text keeps the label's own text colour; only the background behind it changes.
  pal.setColor(QPalette::HighlightedText, pal.color(QPalette::WindowText));
  label->setPalette(pal);
}

void SelectionArea::restyle() {
  for (QLabel* label : selectableLabels()) styleLabel(label);
}

std::vector<QLabel*> SelectionArea::selectableLabels() const {
  std::vector<QLabel*> labels;
  if (!child_) return labels;
  // findChildren looks below the child only, so a child that is itself a label is added here.
  if (auto* own = qobject_cast<QLabel*>(child_)) labels.push_back(own);
  for (QLabel* label : child_->findChildren<QLabel*>()) labels.push_back(label);
  return labels;
}

std::vector<TextMenuItem> SelectionArea::menuItemsFor(QLabel* label) const {
  std::vector<TextMenuItem> items;
  // An empty label holds nothing to select (Qt may still report an old selection).
  if (!label || label->text().isEmpty()) return items;
  const UiLocalizations& texts = uiLocalizationsOrFallback(this);
  const QString selected = label->selectedText();
  if (!selected.isEmpty()) {
    // The action reads the selection when it is chosen, not when the menu is built, and the
    // QPointer turns it into a no-op if the label has been deleted by then.
    items.push_back({TextMenuAction::copy, textMenuLabel(TextMenuAction::copy, &texts), textMenuGlyph(TextMenuAction::copy),
                     true, [label = QPointer<QLabel>(label)] {
                       if (label && label->hasSelectedText()) QGuiApplication::clipboard()->setText(label->selectedText());
                     }});
  }
  // What the label shows as plain text: its selection covers all of it only at that length.
  const int length = label->textFormat() == Qt::PlainText ? int(label->text().size()) : -1;
  // For the plain text "Hello" the length is 5, so a selection from 0 of size 5 drops select all,
  // while "Hell" keeps it. Any other text format has length -1 and keeps the item.
  const bool allSelected = length >= 0 ? (label->selectionStart() == 0 && selected.size() == length) : false;
  if (!allSelected) {
    items.push_back({TextMenuAction::selectAll, textMenuLabel(TextMenuAction::selectAll, &texts),
                     textMenuGlyph(TextMenuAction::selectAll), true, [label = QPointer<QLabel>(label)] {
                       if (label) label->setSelection(0, int(label->text().size()));
                     }});
  }
  return items;
}

void SelectionArea::showSelectionMenu(QLabel* label, const QPoint& globalPos) {
  TextMenuRequest request;
  request.host = label;
  request.globalAnchor = globalPos;
  request.platform = Theme::of(theme_)->platform();
  request.items = menuItemsFor(label);
  presentTextMenu(request);
}

bool SelectionArea::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // A child is announced before it is fully built, and polished once it is: adopt it twice.
    case QEvent::ChildAdded:
    case QEvent::ChildPolished: {
      QObject* added = static_cast<QChildEvent*>(event)->child();
      // While a label's base constructor runs, qobject_cast does not yet see a QLabel, so the
      // first adoption only installs the filter and the polished event brings the styling.
      if (added && added->isWidgetType()) adopt(static_cast<QWidget*>(added));
      break;
    }
    case QEvent::ContextMenu:
      if (auto* label = qobject_cast<QLabel*>(watched)) {
        showSelectionMenu(label, static_cast<QContextMenuEvent*>(event)->globalPos());
        // Consumed here, or the label would open Qt's own menu as well.
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void SelectionArea::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
}

QSize SelectionArea::sizeHint() const { return child_ ? child_->sizeHint() : QSize(); }
bool SelectionArea::hasHeightForWidth() const { return child_ && child_->hasHeightForWidth(); }
int SelectionArea::heightForWidth(int width) const { return child_ ? child_->heightForWidth(width) : -1; }

}  // namespace orvia
